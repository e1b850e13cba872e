/*
 * Reads the user's theme from the registry and passes it to the window manager as a dark flag for
 * the title bar.
 */
#ifdef _WIN32
#include "host/win32/win32_host.h"

#include <dwmapi.h>

namespace host::win32 {

namespace {
constexpr DWORD immersiveDarkModeAttribute = 20;
}

void ApplyTitleBarTheme(HWND window) {
    DWORD light = 1;
    DWORD size = sizeof light;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // A missing value or one of another type leaves the title bar as it is.
    if (status != ERROR_SUCCESS) return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &dark, sizeof dark);
}

} // namespace host::win32
#endif
