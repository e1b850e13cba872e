#pragma once

#include <QString>

namespace app {

// The style sheet of a card drawn in a fixed light colour: the card's own
// texts (labels, options) take a dark ink, so they still read when the
// system's palette is dark and its text colour light. selector names the
// card ("#home-panel", "QFrame#import-card"); rules is its own look.
QString lightCardSheet(const QString& selector, const QString& rules);

// The dark ink of those cards.
inline constexpr const char* kCardInk = "#17212B";

} // namespace app
