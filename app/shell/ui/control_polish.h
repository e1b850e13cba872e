#pragma once

class QLabel;
class QString;
class QWidget;

namespace app {

// What the program's style adds to every control it polishes:
// - the wheel over a list choice without the keyboard scrolls the page
//   instead of changing the choice;
// - a control that took the keyboard by Tab, Backtab or a shortcut shows a
//   ring in the palette's highlight (page style sheets remove the style's
//   own focus frame), and is scrolled into view inside its scrolling areas
//   (bringFocusIntoView), as is one given the keyboard by the program;
// - a control without a name of its own gets one a screen reader can read:
//   a button drawn only as a picture or a symbol takes its tooltip, a field
//   or list choice the label over or before it (its buddy first), its
//   placeholder or tooltip otherwise; a date button keeps its date after
//   the label's name.
void polishControl(QWidget* widget);

// The name given to a control without one of its own (see above); empty
// when none can be found.
QString derivedAccessibleName(const QWidget* widget);

// Whether the control is a field a label names (a line, a list choice, a
// number or a text box; not the typing part of another control).
bool takesALabel(const QWidget* widget);
// The label that names a field: the label whose buddy it is, else the label of
// its form row or the one right before it; null when none.
QLabel* labelOfField(const QWidget* field);

} // namespace app
