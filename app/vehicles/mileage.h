#pragma once

#include <string>
#include <string_view>

#include "app/shell/text_editing.h"

namespace app {

// The digits of a text grouped by three from the right ("," in Japanese,
// "." otherwise).
std::string formatMileage(std::string_view text);

// The mileage field: at most 8 digits, shown grouped; the caret stays after
// the digit it followed.
class MileageFormatter : public TextInputFormatter {
public:
    Kind kind() const override { return Kind::imeSafe; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

} // namespace app
