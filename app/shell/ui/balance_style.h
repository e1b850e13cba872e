#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace app {

// A text style for the screens: only what it sets; the rest is inherited
// from where it is applied.
struct ScreenTextStyle {
    std::optional<QColor> colour{};
    std::optional<QFont::Weight> weight{};
    std::optional<int> pixelSize{};

    bool operator==(const ScreenTextStyle&) const = default;
};

// The base (or a style that sets nothing) in bold dark red.
ScreenTextStyle negativeBalanceStyle(std::optional<ScreenTextStyle> base = std::nullopt);

// The style over a font and a colour, for views that paint their text.
QFont styledFont(QFont font, const ScreenTextStyle& style);
QColor styledColour(const QColor& colour, const ScreenTextStyle& style);
// The style as a label's style sheet.
QString styleSheetOf(const ScreenTextStyle& style);
// A label in the style, negative or not; the label also tells it through
// its "negative" property.
void showBalanceStyle(QLabel* label, const ScreenTextStyle& base, bool negative);

} // namespace app
