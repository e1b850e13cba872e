#include "app/shell/link_text.h"

namespace app {
namespace {

// White space as the address pattern understands it (the ECMAScript \s set).
bool isPatternSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Length in bytes of the UTF-8 sequence that starts with this byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

char32_t decodeAt(std::string_view text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1 || at + length > text.size()) return lead;
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// End of the address body that starts at `from` (exclusive).
std::size_t addressEnd(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size()) {
        std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
        if (at + length > text.size()) length = 1;
        const char32_t c = decodeAt(text, at, length);
        if (c == '<' || c == '>' || isPatternSpace(c)) break;
        at += length;
    }
    return at;
}

// Length of "http://" or "https://" at `at` followed by at least one address
// character; 0 when there is no address here.
std::size_t schemeLength(std::string_view text, std::size_t at) {
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (text.substr(at, scheme.size()) == scheme && addressEnd(text, at + scheme.size()) > at + scheme.size()) {
            return scheme.size();
        }
    }
    return 0;
}

} // namespace

std::vector<LinkPiece> splitLinks(std::string_view text) {
    std::vector<LinkPiece> pieces;
    std::string plain;
    auto flushPlain = [&] {
        if (!plain.empty()) pieces.push_back({std::move(plain), false});
        plain.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t scheme = schemeLength(text, at);
        if (scheme == 0) {
            plain += text[at++];
            continue;
        }
        const std::size_t end = addressEnd(text, at + scheme);
        std::size_t linkEnd = end;
        while (linkEnd > at && (text[linkEnd - 1] == '.' || text[linkEnd - 1] == ',' || text[linkEnd - 1] == ';')) --linkEnd;
        flushPlain();
        pieces.push_back({std::string(text.substr(at, linkEnd - at)), true});
        plain.assign(text.substr(linkEnd, end - linkEnd));
        at = end;
    }
    flushPlain();
    return pieces;
}

} // namespace app
