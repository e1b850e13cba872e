#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// UTF-8 helpers. Texts are held as UTF-8 std::string everywhere outside Qt.

bool isValidUtf8(std::string_view text) noexcept;

// Decodes UTF-8 into code points (invalid bytes become U+FFFD).
std::vector<char32_t> codePoints(std::string_view text);
std::string fromCodePoints(const std::vector<char32_t>& points);
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-16 code units of a text: what "length" means for user texts.
std::size_t utf16Length(std::string_view text) noexcept;

// The longest prefix holding at most maxUnits UTF-16 code units; a surrogate
// pair is never split.
std::string cutUtf16(std::string_view text, std::size_t maxUnits);

// UTF-16 conversion (for formats and hashes defined over UTF-16 units).
std::u16string toUtf16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view text);

// White space as trimming user texts understands it: ASCII 9-13 and 32, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
bool isTrimSpace(char32_t c) noexcept;
std::string trim(std::string_view text);
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);

// Unicode case mapping (ICU, root locale).
std::string toLowerUnicode(std::string_view text);
std::string toUpperUnicode(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix) noexcept;
bool endsWith(std::string_view text, std::string_view suffix) noexcept;
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Lowercase hex of bytes.
std::string toHex(const std::uint8_t* data, std::size_t size);
std::string toHex(std::string_view bytes);

bool isAsciiDigits(std::string_view text) noexcept;
bool isLowerHex(std::string_view text) noexcept;

} // namespace core
