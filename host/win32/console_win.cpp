#ifdef _WIN32
#include "host/platform_console.h"
#include "host/win32/win32_host.h"

#include <cstdio>
#include <io.h>
#include <iostream>

namespace host {

void settleConsole() {
    win32::AttachOrOpenConsole();
}

namespace win32 {

void AttachOrOpenConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        OpenDebugConsole();
    }
}

void OpenDebugConsole() {
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout)) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr)) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    // Qt writes through the C runtime, which now points at the console.
}

} // namespace win32
} // namespace host
#endif
