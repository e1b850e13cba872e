/*
 * Gives runHost() an empty settleConsole() to call outside Windows.
 */
#ifndef _WIN32
#include "host/platform_console.h"

namespace host {

void settleConsole() {}

} // namespace host
#endif
