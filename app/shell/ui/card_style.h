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

// The muted ink of a hint under a field: three quarters of the text colour,
// a quarter of the background, so it reads on a light or dark palette (a
// fixed grey does on neither).
QColor hintInk(const QPalette& palette);
// The style sheet that draws a label in it.
QString hintSheet(const QPalette& palette);

} // namespace app
