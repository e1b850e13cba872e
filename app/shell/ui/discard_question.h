#pragma once

class QWidget;

namespace app {

// Asks whether to throw away what was typed in a form that is being closed:
// true when the user chose to discard it, false to go on editing (also when
// the question is dismissed).
bool confirmDiscard(QWidget* parent);

} // namespace app
