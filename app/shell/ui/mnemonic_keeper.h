#pragma once

class QWidget;

namespace app {

// Gives the shown buttons, labelled fields and menu items of a window keys
// that reach them with Alt (a menu's items: with their letter), no two alike,
// in the selected language's style; a field's label becomes its buddy so that
// its key moves the keyboard to the field. Texts that already carry a key
// keep it unless an earlier control holds it. Running it again over the same
// texts changes nothing.
void keepMnemonics(QWidget* window);

// Keeps every window's keys as it is shown and as its texts change (a
// translation, a busy label, a row added); once for the program, later calls
// do nothing.
void keepMnemonicsEverywhere();

} // namespace app
