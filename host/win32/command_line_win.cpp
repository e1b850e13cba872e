/*
 * Copies the shell-split wide command line into UTF-8 strings without the program name, then frees
 * the shell's single block with LocalFree.
 */
#ifdef _WIN32
#include "host/win32/win32_host.h"

#include <shellapi.h>

namespace host::win32 {

std::vector<std::string> CommandLineArguments() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr) return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(argv[i]));
    LocalFree(argv);
    return arguments;
}

} // namespace host::win32
#endif
