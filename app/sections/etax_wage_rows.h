#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/picked_text.h"
#include "core/json.h"

namespace app {

// The five number fields of a wage row, in the order they are shown.
struct WageNumberField {
    std::string_view key;
    PickedText label;
};
const std::vector<WageNumberField>& wageNumberFields();

// The name field takes at most this many signs.
inline constexpr int kWageNameLength = 30;

// A whole number as typed (an optional minus sign and ASCII digits) that a
// money field of the return holds (fifteen digits); none for anything else.
std::optional<std::int64_t> wageWholeNumber(const std::optional<std::string>& text);

// The message under the name field, or none.
std::optional<std::string> wageNameProblem(const std::optional<std::string>& text);
// The message under a number field, or none; the row gives salary and bonus
// for the withholding check.
std::optional<std::string> wageNumberProblem(std::string_view key, const std::optional<std::string>& text,
                                             const core::Json& row);
// A field of the row would show a message.
bool wageRowInvalid(const core::Json& row);

// What a row's number key starts its field with: plain digits, or empty.
std::optional<std::string> wageValueText(const core::Json& row, std::string_view key);

// Salary plus bonus over the rows (a key without a whole number counts 0);
// core::YenOverflow beyond 64 bits.
std::int64_t wageRowsTotal(const std::vector<core::Json>& rows);

// The not-family confirmation at opening: rows exist and each confirms it.
bool wagesNotFamilyAtOpening(const std::vector<core::Json>& rows);

// The rows to close with, each confirmed as not family, once the engine's
// wage-row reader takes them all: its refusal (a row of another year or a
// duplicate id, nothing paid, more rows or months than the form holds) is a
// core::FormatException with its own text, so nothing it would refuse at
// evaluation is saved.
std::vector<core::Json> wagesToSave(const std::vector<core::Json>& rows);

inline constexpr std::string_view kWagesRefusalJapanese =
    "従業員の給与明細を確認してください（年分・支払額・行数・従事月数）。";

} // namespace app
