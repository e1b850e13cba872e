#pragma once

namespace host {

// Gives the process a console where one is wanted: the parent's, or a new
// one under a debugger (Windows); a POSIX process keeps its terminal.
void settleConsole();

} // namespace host
