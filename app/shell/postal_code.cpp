/*
 * Finds the prefecture of a Japanese postal code and tidies the prefecture at the start of an
 * address. One table of ranges serves both: the lookup compares the first three digits with it,
 * and the address functions take its names as the prefixes to recognise. addressWithPrefecture
 * builds on withoutRepeatedPrefecture, which first reduces a repeated name to one. Text is handled
 * as code points where single characters are inspected, and as UTF-8 bytes where whole names are
 * compared.
 */
#include "app/shell/postal_code.h"

#include <array>
#include <vector>

#include "core/text.h"

namespace app {

namespace {

struct PrefectureRange {
    int from;
    int to;
    const char* name;
};

// Both ends of a range are inclusive, and ranges must not overlap because the first match wins.
// Gaps are allowed: 0 and 209 belong to no range. A prefecture may own several ranges, as 北海道 does
// with 1 to 9 and 40 to 99.
constexpr std::array<PrefectureRange, 48> ranges = {{
    {1, 9, "北海道"},       {10, 19, "秋田県"},     {20, 29, "岩手県"},     {30, 39, "青森県"},
    {40, 99, "北海道"},     {100, 208, "東京都"},   {210, 259, "神奈川県"}, {260, 299, "千葉県"},
    {300, 319, "茨城県"},   {320, 329, "栃木県"},   {330, 369, "埼玉県"},   {370, 379, "群馬県"},
    {380, 399, "長野県"},   {400, 409, "山梨県"},   {410, 439, "静岡県"},   {440, 499, "愛知県"},
    {500, 509, "岐阜県"},   {510, 519, "三重県"},   {520, 529, "滋賀県"},   {530, 599, "大阪府"},
    {600, 629, "京都府"},   {630, 639, "奈良県"},   {640, 649, "和歌山県"}, {650, 679, "兵庫県"},
    {680, 689, "鳥取県"},   {690, 699, "島根県"},   {700, 719, "岡山県"},   {720, 739, "広島県"},
    {740, 759, "山口県"},   {760, 769, "香川県"},   {770, 779, "徳島県"},   {780, 789, "高知県"},
    {790, 799, "愛媛県"},   {800, 839, "福岡県"},   {840, 849, "佐賀県"},   {850, 859, "長崎県"},
    {860, 869, "熊本県"},   {870, 879, "大分県"},   {880, 889, "宮崎県"},   {890, 899, "鹿児島県"},
    {900, 909, "沖縄県"},   {910, 919, "福井県"},   {920, 929, "石川県"},   {930, 939, "富山県"},
    {940, 959, "新潟県"},   {960, 979, "福島県"},   {980, 989, "宮城県"},   {990, 999, "山形県"},
}};

// The digit value of an ASCII or full-width digit, or -1.
int digitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<int>(c - 0xFF10);
    return -1;
}

bool isBlank(char32_t c) { return c == U' ' || c == 0x3000 || c == U'\t'; }

// Length in code points of a leading postal code ("〒", blanks, 3 digits, an
// optional dash, 4 digits, blanks), or 0 when there is none.
std::size_t leadingPostalCode(const std::vector<char32_t>& cp) {
    std::size_t i = 0;
    if (i < cp.size() && cp[i] == U'〒') ++i;
    while (i < cp.size() && isBlank(cp[i])) ++i;
    for (int k = 0; k < 3; ++k, ++i) {
        if (i >= cp.size() || digitValue(cp[i]) < 0) return 0;
    }
    // Four dash characters are taken alike, so 100-0001 and 100ー0001 both count as eight code
    // points.
    if (i < cp.size() && (cp[i] == U'-' || cp[i] == U'ー' || cp[i] == U'−' || cp[i] == U'－')) ++i;
    for (int k = 0; k < 4; ++k, ++i) {
        if (i >= cp.size() || digitValue(cp[i]) < 0) return 0;
    }
    while (i < cp.size() && isBlank(cp[i])) ++i;
    return i;
}

} // namespace

std::optional<std::string> prefectureForPostalCode(std::string_view code) {
    int n = 0;
    int digits = 0;
    for (char32_t c : core::codePoints(code)) {
        const int d = digitValue(c);
        if (d < 0) continue;
        // Later digits are counted but leave n alone, so 160-0023 is looked up as 160 and gives
        // 東京都.
        if (digits < 3) n = n * 10 + d;
        ++digits;
    }
    if (digits < 3) return std::nullopt;
    for (const auto& range : ranges) {
        if (range.from <= n && n <= range.to) return std::string(range.name);
    }
    return std::nullopt;
}

std::string withoutRepeatedPrefecture(std::string_view address) {
    const std::vector<char32_t> cp = core::codePoints(core::trim(address));
    const std::size_t code = leadingPostalCode(cp);
    const std::string lead = core::fromCodePoints(std::vector<char32_t>(cp.begin(), cp.begin() + static_cast<std::ptrdiff_t>(code)));
    std::string rest = core::fromCodePoints(std::vector<char32_t>(cp.begin() + static_cast<std::ptrdiff_t>(code), cp.end()));
    // Each pass removes one copy, so a name written three times takes two passes to become one,
    // and a third pass finds no repeat and ends the loop.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const auto& range : ranges) {
            const std::string_view name = range.name;
            if (!core::startsWith(rest, name)) continue;
            std::vector<char32_t> after = core::codePoints(std::string_view(rest).substr(name.size()));
            std::size_t skip = 0;
            while (skip < after.size() && isBlank(after[skip])) ++skip;
            // Blanks between the copies go with the dropped one; without a second copy, rest keeps
            // its own blanks.
            const std::string again =
                core::fromCodePoints(std::vector<char32_t>(after.begin() + static_cast<std::ptrdiff_t>(skip), after.end()));
            if (core::startsWith(again, name)) {
                rest = again;
                dropped = true;
            }
            // No name in the table begins with a different one, so after a match the remaining
            // ranges need no look.
            break;
        }
    }
    return lead + rest;
}

std::string addressWithPrefecture(std::string_view address, std::string_view prefecture) {
    // Repeats are collapsed first because the loop below replaces a single name; otherwise
    // 東京都東京都新宿区 would keep a second 東京都 behind the new prefecture.
    std::vector<char32_t> cp = core::codePoints(withoutRepeatedPrefecture(address));
    cp.erase(cp.begin(), cp.begin() + static_cast<std::ptrdiff_t>(leadingPostalCode(cp)));
    const std::string rest = core::fromCodePoints(cp);
    for (const auto& range : ranges) {
        const std::string_view name = range.name;
        if (core::startsWith(rest, name)) {
            std::string tail = rest.substr(name.size());
            std::size_t skip = 0;
            auto tailPoints = core::codePoints(tail);
            while (skip < tailPoints.size() && isBlank(tailPoints[skip])) ++skip;
            tailPoints.erase(tailPoints.begin(), tailPoints.begin() + static_cast<std::ptrdiff_t>(skip));
            return std::string(prefecture) + core::fromCodePoints(tailPoints);
        }
    }
    return std::string(prefecture) + rest;
}

} // namespace app
