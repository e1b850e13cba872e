/*
 * Groups the digits of a mileage by three, both for display and while the user types. The typing
 * side drops whatever is not a digit, regroups the rest through the display function, and restores
 * the caret by counting digits instead of characters.
 */
#include "app/vehicles/mileage.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {

std::string formatMileage(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    const char separator = AppLanguage::selected() == "ja" ? ',' : '.';
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out.push_back(digits[i]);
        // The digits still to come decide: in 12345, three are left after the 2, which gives
        // 12.345.
        const std::size_t left = digits.size() - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(separator);
    }
    return out;
}

EditingValue MileageFormatter::formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const {
    std::string digits;
    const int caret = std::clamp(newValue.selectionExtent, 0, static_cast<int>(newValue.text.size()));
    int digitsBefore = 0;
    for (std::size_t i = 0; i < newValue.text.size(); ++i) {
        const char16_t c = newValue.text[i];
        if (c < u'0' || c > u'9') continue;
        digits.push_back(static_cast<char>(c));
        if (static_cast<int>(i) < caret) ++digitsBefore;
    }
    // A ninth digit undoes the whole edit, caret included.
    if (digits.size() > 8) return oldValue;
    const std::u16string shown = core::toUtf16(formatMileage(digits));
    int at = 0;
    // With the caret after the 3 of 1.2345, three digits precede it, so it lands at 4 in 12.345.
    for (int seen = 0; at < static_cast<int>(shown.size()) && seen < digitsBefore; ++at) {
        const char16_t c = shown[static_cast<std::size_t>(at)];
        if (c >= u'0' && c <= u'9') ++seen;
    }
    EditingValue value;
    value.text = shown;
    value.selectionBase = value.selectionExtent = at;
    return value;
}

} // namespace app
