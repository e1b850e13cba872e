#pragma once

class QBoxLayout;
class QWidget;

namespace app {

// The home screen's card frame: a white rounded card (its texts in a dark
// ink under every palette) with padding 20 around
// its column, called once the heading is in the column: the body starts
// 16 below it.
void frameAsPanel(QWidget* card, QBoxLayout* column);

// The card look alone, for a card laid out by its owner.
void stylePanel(QWidget* card);

} // namespace app
