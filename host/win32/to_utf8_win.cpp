/*
 * Converts in two passes: the first counts the bytes, the second fills a string of that size.
 */
#ifdef _WIN32
#include "host/win32/win32_host.h"

#include <cwchar>

namespace host::win32 {

std::string ToUtf8(const wchar_t* utf16) {
    if (utf16 == nullptr) return {};
    // Passing a length instead of -1 keeps the terminator out of the result.
    const int length = static_cast<int>(wcsnlen(utf16, 32767));
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length, nullptr, 0, nullptr, nullptr);
    if (bytes == 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length, out.data(), bytes, nullptr, nullptr) == 0) {
        return {};
    }
    return out;
}

} // namespace host::win32
#endif
