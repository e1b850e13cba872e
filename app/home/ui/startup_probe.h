#pragma once

#include <chrono>

class QWidget;

namespace app {

// For the start-up benchmark: with TOLVEK_STARTUP_PROBE set, the first paint
// of the home page after the books arrived prints one line to stdout
//   "tolvek-startup painted ui_ms=<UI-thread time since the books arrived>"
// and, when the variable is "quit", ends the program. Does nothing otherwise.
void probeFirstHomePaint(QWidget* homePage, std::chrono::steady_clock::time_point booksArrived);

} // namespace app
