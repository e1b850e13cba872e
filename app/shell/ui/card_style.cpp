/*
 * Keeps text dark on fixed light surfaces, through a style sheet for cards and a palette for
 * pages, both with the same ink. Hints instead mix their colour from the palette they are given.
 */
#include "app/shell/ui/card_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace app {

QString lightCardSheet(const QString& selector, const QString& rules) {
    const QString ink = QString::fromLatin1(kCardInk);
    // The three texts go in with one arg call, so a percent mark and digit inside rules are not
    // taken for a place to fill.
    return QStringLiteral("%1 { %2; color:%3; } %1 QLabel, %1 QCheckBox, %1 QRadioButton { color:%3; }")
        .arg(selector, rules, ink);
}

QPalette lightPagePalette(const QColor& window) {
    QPalette light = QApplication::style()->standardPalette();
    const QColor ink(QString::fromLatin1(kCardInk));
    // Disabled is left out so its texts keep the style's own colours; only its window is set,
    // below.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        light.setColor(group, QPalette::Window, window);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            light.setColor(group, role, ink);
        // A selection dark enough for its white text.
        light.setColor(group, QPalette::Highlight, QColor(0x0B, 0x57, 0xD0));
        light.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    light.setColor(QPalette::Disabled, QPalette::Window, window);
    return light;
}

QColor hintInk(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText), ground = palette.color(QPalette::Window);
    // Integer arithmetic per channel: text 0 on ground 255 gives 255 / 4 = 63.
    const auto mix = [](int ink, int back) { return (3 * ink + back) / 4; };
    return QColor(mix(text.red(), ground.red()), mix(text.green(), ground.green()), mix(text.blue(), ground.blue()));
}

QString hintSheet(const QPalette& palette) { return QStringLiteral("color: %1;").arg(hintInk(palette).name()); }

} // namespace app
