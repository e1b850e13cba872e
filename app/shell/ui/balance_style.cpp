/*
 * Turns a partial text style into something a screen can apply: a font and colour for painted
 * text, or a style sheet for a label. A field left empty passes the existing font, colour or
 * inherited look through unchanged.
 */
#include "app/shell/ui/balance_style.h"

#include <QLabel>

#include "app/shell/balance_style.h"

namespace app {

ScreenTextStyle negativeBalanceStyle(std::optional<ScreenTextStyle> base) {
    ScreenTextStyle style = base.value_or(ScreenTextStyle{});
    // Colour and weight replace the base's own, while its pixel size survives: a 20-pixel base
    // stays at 20.
    style.colour = QColor::fromRgba(negativeBalanceColour);
    style.weight = QFont::Bold;
    return style;
}

QFont styledFont(QFont font, const ScreenTextStyle& style) {
    if (style.weight) font.setWeight(*style.weight);
    if (style.pixelSize) font.setPixelSize(*style.pixelSize);
    return font;
}

QColor styledColour(const QColor& colour, const ScreenTextStyle& style) {
    return style.colour.value_or(colour);
}

QString styleSheetOf(const ScreenTextStyle& style) {
    QString sheet;
    if (style.weight) sheet += QStringLiteral("font-weight: %1; ").arg(static_cast<int>(*style.weight));
    if (style.pixelSize) sheet += QStringLiteral("font-size: %1px; ").arg(*style.pixelSize);
    if (style.colour) sheet += QStringLiteral("color: %1; ").arg(style.colour->name(QColor::HexRgb));
    return sheet.trimmed();
}

void showBalanceStyle(QLabel* label, const ScreenTextStyle& base, bool negative) {
    // A style that sets nothing gives an empty sheet, which clears the label's previous one.
    label->setStyleSheet(styleSheetOf(negative ? negativeBalanceStyle(base) : base));
    label->setProperty("negative", negative);
}

} // namespace app
