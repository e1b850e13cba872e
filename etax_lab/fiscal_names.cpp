#include "etax_lab/fiscal_names.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/text.h"

namespace etax {

namespace {

struct Range {
    char32_t from;
    char32_t to;
};

// The character blocks the fiscal schema admits for names.
constexpr std::array<Range, 16> admittedRanges{{
    {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0370, 0x04FF}, {0x2000, 0x206F}, {0x2150, 0x218F}, {0x2190, 0x22FF},
    {0x2460, 0x24FF}, {0x2500, 0x257F}, {0x25A0, 0x25FF}, {0x3000, 0x303F}, {0x3040, 0x30FF}, {0x3200, 0x33FF},
    {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF00, 0xFF65}, {0xFFA0, 0xFFEF},
}};

bool admitted(char32_t c) noexcept {
    for (const auto& range : admittedRanges) {
        if (c >= range.from && c <= range.to) {
            return true;
        }
    }
    return false;
}

bool isHighSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// Code points of a UTF-8 text in which surrogates may have been encoded one
// by one (as text coming from UTF-16 with unpaired halves is): a high half
// directly followed by a low half is one code point, any other half stands
// for itself. A byte that starts no sequence stands for U+FFFD.
std::vector<char32_t> namePoints(std::string_view text) {
    std::vector<char32_t> units;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool ok = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {
            units.push_back(0xFFFD);
            ++i;
            continue;
        }
        units.push_back(c);
        i += length;
    }
    std::vector<char32_t> points;
    points.reserve(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (isHighSurrogate(units[k]) && k + 1 < units.size() && isLowSurrogate(units[k + 1])) {
            points.push_back(0x10000 + ((units[k] - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else {
            points.push_back(units[k]);
        }
    }
    return points;
}

} // namespace

void validateFiscalName(const core::Json& value, const std::string& label) {
    if (!value.is_string() || core::trim(value.get_ref<const std::string&>()).empty()) {
        throw core::FormatException(label + " não informado.");
    }
    for (const char32_t c : namePoints(value.get_ref<const std::string&>())) {
        if (!admitted(c)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(c));
            throw core::FormatException(label + " contém caractere não admitido pelo esquema fiscal (U+" + hex +
                                        "). O nome original será preservado; confira a forma fiscal sem abreviação "
                                        "automática.");
        }
    }
}

} // namespace etax
