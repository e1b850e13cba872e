#pragma once
#ifdef _WIN32

#include <string>
#include <vector>

#include <windows.h>

namespace host::win32 {

// UTF-16 to UTF-8 with strict conversion; null, empty or invalid input (a
// lone surrogate) gives the empty string; at most 32767 units are read.
std::string ToUtf8(const wchar_t* utf16);

// The process's arguments after the program name, split by the shell's
// rules and converted with ToUtf8 (an invalid one arrives empty, so
// positions are kept).
std::vector<std::string> CommandLineArguments();

// Attaches to the parent's console, or opens one under a debugger.
void AttachOrOpenConsole();
void OpenDebugConsole();

// Dark or light title bar after the user's "AppsUseLightTheme" setting.
void ApplyTitleBarTheme(HWND window);

// COM for the main thread (single-threaded apartment) for the lifetime of
// the object; the result of the initialisation is ignored.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    void release();

private:
    bool active_ = true;
};

} // namespace host::win32

#endif
