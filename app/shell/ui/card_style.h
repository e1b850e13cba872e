#pragma once

#include <QString>

class QColor;
class QPalette;

namespace app {

// The style sheet of a card drawn in a fixed light colour: the card's own
// texts (labels, options) take a dark ink, so they still read when the
// system's palette is dark and its text colour light. selector names the
// card ("#home-panel", "QFrame#import-card"); rules is its own look.
QString lightCardSheet(const QString& selector, const QString& rules);

// The dark ink of those cards.
inline constexpr const char* kCardInk = "#17212B";

// The program's light look for a page drawn on a fixed light colour: its
// texts, fields and buttons take the style's light colours whatever the
// system's palette, so no light text lands on the light page.
QPalette lightPagePalette(const QColor& window);

} // namespace app
