/*
 * Places slot labels on a form page, formats and checks figure texts, and builds the stamp text
 * and the agency address. The functions keep no state and can be called in any order. Both text
 * checks walk the bytes of a string and refuse an empty one.
 */
#include "app/reports/mirror_field.h"

#include <algorithm>

#include <array>

#include "app/i18n/app_language.h"

namespace app {

MirrorBox mirrorSlotLabelBox(const MirrorSlot& slot, const std::vector<MirrorSlot>& page) {
    const double height = mirrorSlotLabelSize(slot);
    const MirrorBox above{slot.x, slot.y - height, slot.width, height};
    const bool crowded = std::any_of(page.begin(), page.end(), [&](const MirrorSlot& other) {
        // Overlap is strict, so a box that only touches the band's edge does not crowd it.
        return &other != &slot && above.overlaps(mirrorSlotBox(other));
    });
    if (!crowded) return above;
    // A label of a few characters, right-aligned against the box.
    const double width = 14 * height;
    // A slot of size 10 has a label size of 5, so this box is 70 wide, starts 72 left of the slot
    // and is 13 high.
    return {slot.x - width - 2, slot.y, width, mirrorSlotBox(slot).height};
}

std::string mirrorNumber(std::int64_t value) {
    const bool negative = value < 0;
    // Through unsigned so the smallest int64 has a magnitude too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 1234567 a comma goes in before i = 1 (six left) and
        // i = 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

bool isFigureText(std::string_view text) {
    if (text.empty()) return false;
    constexpr std::array<std::string_view, 3> multiByte{"¥", "￥", "−"};
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == ' ' || c == '-') {
            ++i;
            continue;
        }
        bool matched = false;
        // These signs take several bytes in UTF-8, so each is matched whole and skipped by its
        // full length; a cut-off sign matches nothing.
        for (auto sign : multiByte)
            if (text.substr(i, sign.size()) == sign) {
                i += sign.size();
                matched = true;
                break;
            }
        if (!matched) return false;
    }
    return true;
}

bool isSignedDigitsText(std::string_view text) {
    // Only one leading "-" is dropped, so "-1,234" passes while "-" alone and "--1" fail.
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == ',')) return false;
    return true;
}

std::string mirrorStamp(int year) { return tr("ESPELHO\nCONFERÊNCIA\n{0}", {std::to_string(year)}); }

std::string taxAgencyUrl(std::string_view path) { return "https://www.nta.go.jp" + std::string(path); }

} // namespace app
