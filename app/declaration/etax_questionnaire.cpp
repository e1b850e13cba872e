#include "app/declaration/etax_questionnaire.h"

#include <array>

#include "app/declaration/picked_text.h"
#include "core/text.h"

namespace app {
namespace {

using Points = std::vector<char32_t>;

bool isDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
bool isHyphen(char32_t c) { return c == U'-' || c == U'ー' || c == U'−' || c == U'－'; }
// Digits, hyphens and commas end a name.
bool endsName(char32_t c) { return isDigit(c) || isHyphen(c) || c == U'、' || c == U','; }

bool startsWithAt(const Points& text, std::size_t at, const Points& prefix) {
    if (at + prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[at + i] != prefix[i]) return false;
    }
    return true;
}

// The shortest name of minLength to maxLength characters from at that is
// followed by the terminator: the position just after the terminator.
std::optional<std::size_t> shortestNameBefore(const Points& text, std::size_t at, std::size_t minLength,
                                              std::size_t maxLength, char32_t terminator) {
    for (std::size_t length = 1; length <= maxLength && at + length <= text.size(); ++length) {
        if (endsName(text[at + length - 1])) return std::nullopt;
        if (length < minLength) continue;
        if (at + length < text.size() && text[at + length] == terminator) return at + length + 1;
    }
    return std::nullopt;
}

// A leading "〒123-4567" (optional mark and hyphen, either digit width).
std::size_t postalCodeLength(const Points& text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == U'〒') ++i;
    for (int n = 0; n < 3; ++n, ++i) {
        if (i >= text.size() || !isDigit(text[i])) return 0;
    }
    if (i < text.size() && isHyphen(text[i])) ++i;
    for (int n = 0; n < 4; ++n, ++i) {
        if (i >= text.size() || !isDigit(text[i])) return 0;
    }
    return i;
}

// The length of a leading prefecture, 0 without one.
std::size_t prefectureLength(const Points& text) {
    for (const char* name : {"東京都", "北海道", "京都府", "大阪府"}) {
        if (startsWithAt(text, 0, core::codePoints(name))) return 3;
    }
    // Two or three characters and 県, the longer tried first.
    for (std::size_t length : {std::size_t{3}, std::size_t{2}}) {
        if (text.size() > length && text[length] == U'県') return length + 1;
    }
    return 0;
}

// Cities whose own name holds 市 or 郡, which the patterns would cut short.
const std::array<const char*, 10> kExceptionCities = {"市川市", "市原市", "四日市市", "廿日市市", "野々市市",
                                                      "大和郡山市", "郡山市", "郡上市", "蒲郡市", "小郡市"};

std::string slice(const Points& text, std::size_t from, std::size_t to) {
    return core::fromCodePoints(Points(text.begin() + static_cast<std::ptrdiff_t>(from),
                                       text.begin() + static_cast<std::ptrdiff_t>(to)));
}

// A town or village after a district ("…郡…町", "…郡…村"), as the name
// after the district.
std::optional<std::string> townAfterDistrict(const Points& rest) {
    for (std::size_t district = 1; district <= 5 && district < rest.size(); ++district) {
        if (endsName(rest[district - 1])) return std::nullopt;
        if (rest[district] != U'郡') continue;
        const std::size_t start = district + 1;
        if (auto end = shortestNameBefore(rest, start, 1, 6, U'町')) {
            if (*end < rest.size() && rest[*end] == U'町') ++*end;
            return slice(rest, start, *end);
        }
        if (auto end = shortestNameBefore(rest, start, 1, 6, U'村')) return slice(rest, start, *end);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> municipalityOf(std::optional<std::string_view> address) {
    if (!address) return std::nullopt;
    Points text;
    for (char32_t c : core::codePoints(*address)) {
        if (!core::isTrimSpace(c)) text.push_back(c);
    }
    text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(postalCodeLength(text)));
    const std::size_t prefecture = prefectureLength(text);
    const bool tokyo = prefecture > 0 && startsWithAt(text, 0, core::codePoints("東京都"));
    const Points rest(text.begin() + static_cast<std::ptrdiff_t>(prefecture), text.end());

    for (const char* city : kExceptionCities) {
        if (startsWithAt(rest, 0, core::codePoints(city))) return std::string(city);
    }
    if (auto town = townAfterDistrict(rest)) return town;
    if (auto end = shortestNameBefore(rest, 0, 1, 6, U'市')) return slice(rest, 0, *end);
    if (tokyo) {
        if (auto end = shortestNameBefore(rest, 0, 1, 4, U'区')) return slice(rest, 0, *end);
    }
    return std::nullopt;
}

std::vector<IssuerSuggestion> socialIssuerSuggestions(std::string_view kind,
                                                       std::optional<std::string_view> taxpayerAddress) {
    const IssuerSuggestion municipal{AppLanguage::pick("Prefeitura municipal (市区町村)", "市区町村"), "市区町村"};
    const IssuerSuggestion pension{AppLanguage::pick("Serviço de Pensão do Japão (日本年金機構)", "日本年金機構"),
                                   "日本年金機構"};
    if (kind == "国民健康保険") {
        std::vector<IssuerSuggestion> out{municipal};
        if (auto name = municipalityOf(taxpayerAddress)) out.push_back({*name, *name});
        return out;
    }
    if (kind == "国民年金") return {pension};
    return {municipal, pension};
}

} // namespace app
