#include "app/shell/text_editing.h"

namespace app {

EditingValue applyFormatters(const Formatters& formatters, const EditingValue& oldValue, EditingValue value) {
    for (const auto& formatter : formatters) {
        value = formatter->formatEditUpdate(oldValue, value);
    }
    return value;
}

EditingValue DigitsOnlyFormatter::formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const {
    if (newValue.text.size() > maxDigits_) return oldValue;
    for (char16_t c : newValue.text) {
        if (c < u'0' || c > u'9') return oldValue;
    }
    return newValue;
}

std::int64_t wholeNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 18) return 0;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace app
