#pragma once

class QWidget;

namespace app {

// Scrolls every scrolling area that holds control so that it shows it, once
// the layouts pending are done (a form drawn anew places its parts on a
// later turn). The one place a control that takes the keyboard is brought
// into view: Tab into a scrolled form, a field given the keyboard back
// after a redraw, the first field of a dialog.
void bringFocusIntoView(QWidget* control);

} // namespace app
