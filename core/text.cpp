/*
 * Handles UTF-8 text, with one strict decoder, decodeOne, beneath validation, code points, UTF-16
 * lengths and cuts, and trimming. Where isValidUtf8 refuses malformed input, the others go on with
 * it: a bad byte counts as one unit of its own or as content that ends the trimming. Case mapping
 * is left to ICU, while splitting, joining, replacing and the hex and digit checks work on plain
 * bytes.
 */
#include "core/text.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

namespace core {

namespace {

// Decodes one code point at i; returns its length in bytes, or 0 when the
// sequence is not well-formed UTF-8 (overlong forms and surrogates refused).
std::size_t decodeOne(std::string_view s, std::size_t i, char32_t& out) noexcept {
    // The caller keeps i below s.size(), as this byte is read without a check. out is written only
    // on success.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    // The high bits of the first byte give the length, its low bits the start of the value; min is
    // the smallest value that needs that length.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) in first place, or a byte from 0xF8 up, starts no
        // sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        // Each further byte adds six bits: for C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, which is below min 0x80, so the overlong form is refused here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    out = cp;
    return len;
}

} // namespace

bool isValidUtf8(std::string_view text) noexcept {
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        // Most of any text is ASCII: eight bytes at a time while no high bit is set.
        std::uint64_t word;
        while (i + sizeof word <= text.size()) {
            // memcpy reads the word at any alignment. A word with a high bit set is left to
            // decodeOne, which moves on by one code point before words are tried again.
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += sizeof word;
        }
        // The word loop can stop exactly at the end, where decodeOne would have no byte to read.
        if (i == text.size()) break;
        const std::size_t n = decodeOne(text, i, cp);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = decodeOne(text, i, cp);
        if (n == 0) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a good sequence right after a bad byte is still found;
            // a cut-off E3 81 gives two U+FFFD.
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

// The length follows from the size of cp alone. Surrogates and values above 0x10FFFF are not
// checked, so the caller must pass a valid code point to get valid UTF-8.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string fromCodePoints(const std::vector<char32_t>& points) {
    std::string out;
    out.reserve(points.size());
    for (char32_t cp : points) {
        appendUtf8(out, cp);
    }
    return out;
}

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = decodeOne(text, i, cp);
        if (n == 0) {
            // A bad byte counts as one unit, matching the single U+FFFD that toUtf16 writes for
            // it, so both agree on the length.
            ++units;
            ++i;
            continue;
        }
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}

std::string cutUtf16(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0;
    char32_t cp;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = decodeOne(text, i, cp);
        std::size_t w = 1;
        if (n == 0) {
            // A bad byte takes one unit and is kept as it is in the result, not replaced.
            n = 1;
        } else if (cp >= 0x10000) {
            w = 2;
        }
        // The whole character must fit: with maxUnits 2, an "a" followed by U+1F600 stops at 1 + 2
        // = 3 units and gives "a".
        if (units + w > maxUnits) {
            break;
        }
        units += w;
        i += n;
    }
    return std::string(text.substr(0, i));
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t cp : codePoints(text)) {
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are shared between the two units: U+1F600
            // leaves 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        // Only a high surrogate directly followed by a low one forms a pair; the low one is then
        // skipped by the extra step of i. A surrogate left over falls to the next branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
    return out;
}

bool isTrimSpace(char32_t c) noexcept {
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

namespace {
std::size_t leadingSpaceBytes(std::string_view text) {
    std::size_t i = 0;
    char32_t cp;
    while (i < text.size()) {
        const std::size_t n = decodeOne(text, i, cp);
        if (n == 0 || !isTrimSpace(cp)) {
            break;
        }
        i += n;
    }
    return i;
}

// Scans forward, since decodeOne reads only in that direction, and remembers the end of the last
// character that is not white space. White space inside the text is passed over because later
// content moves end beyond it. A bad byte counts as content.
std::size_t contentEndBytes(std::string_view text) {
    std::size_t end = 0;
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = decodeOne(text, i, cp);
        const bool space = n != 0 && isTrimSpace(cp);
        if (n == 0) {
            n = 1;
        }
        i += n;
        if (!space) {
            end = i;
        }
    }
    return end;
}
} // namespace

std::string trimLeft(std::string_view text) {
    return std::string(text.substr(leadingSpaceBytes(text)));
}

std::string trimRight(std::string_view text) {
    return std::string(text.substr(0, contentEndBytes(text)));
}

std::string trim(std::string_view text) {
    // The end is found first and the start is sought only before it. For a text of white space
    // alone both are 0; sought in the whole text, the start would lie past the end and end - start
    // would wrap.
    const std::size_t end = contentEndBytes(text);
    const std::size_t start = leadingSpaceBytes(text.substr(0, end));
    return std::string(text.substr(start, end - start));
}

namespace {
using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Runs one of ICU's UTF-8 case functions. When ICU reports a failure the text comes back
// unchanged, so a caller cannot tell that from a text without case.
std::string mapCase(std::string_view text, CaseFn fn) {
    if (text.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    // Mapping can lengthen a text, so the first buffer has spare room and the second call below is
    // seldom needed.
    std::string out(text.size() * 3 + 4, '\0');
    status = U_ZERO_ERROR;
    int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                   static_cast<int32_t>(text.size()), &status);
    // On overflow ICU returns the full length needed, so the second buffer fits; the extra byte
    // leaves room for the terminator. The status must be reset, since ICU functions do nothing
    // when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n) + 1, '\0');
        status = U_ZERO_ERROR;
        n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
               static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}
} // namespace

std::string toLowerUnicode(std::string_view text) {
    return mapCase(text, ucasemap_utf8ToLower);
}

std::string toUpperUnicode(std::string_view text) {
    return mapCase(text, ucasemap_utf8ToUpper);
}

bool startsWith(std::string_view text, std::string_view prefix) noexcept {
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) noexcept {
    // The size check comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // An empty separator is found at every position without moving start, so the loop below would
    // not end.
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // The rest is added even when empty: "a,,b" gives "a", "", "b", a trailing separator
            // gives a last empty part, and an empty text gives one empty part.
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would match without advancing, as in split.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) {
            out += text.substr(start);
            return out;
        }
        out += text.substr(start, at - start);
        out += to;
        // The search resumes behind the match in the source, so inserted text is not searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        start = at + from.size();
    }
}

std::string toHex(const std::uint8_t* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // The high four bits come first, so 0xAF becomes "af". The bytes are unsigned, which keeps
        // both indexes within 0 to 15.
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return out;
}

std::string toHex(std::string_view bytes) {
    return toHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

bool isAsciiDigits(std::string_view text) noexcept {
    // Without this check an empty text would pass the loop and count as digits.
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool isLowerHex(std::string_view text) noexcept {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace core
