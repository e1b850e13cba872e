#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace app {

// Changes of the deduction and salary rows of a draft, made on the caller's
// copy of the draft (the page saves the copy afterwards). `draft` is the
// whole draft map; its `input` must be a map.

// The salary slip at index is named as an earlier employment by another
// slip: it must not be deleted.
bool salaryIncludedElsewhere(const core::Json& draft, std::size_t index);

// Removes the row of a kind at index with its document record, places the
// family again (then runs afterFamily on the input, for the adjustment
// persons' documents) and rebuilds or clears the medical map. A remaining
// family row without a valid birth date refuses the placement
// (core::FormatException).
void deleteDeductionRow(core::Json& draft, std::string_view kind, std::size_t index,
                        const std::function<void(core::Json& input)>& afterFamily = {});

// Sets the self-medication section aside and brings the ordinary medical
// deduction back.
void restoreOrdinaryMedical(core::Json& draft);

// What a row shows in its section: the first of name, kind, provider,
// payer, issuer (else its position from 1), and the first of paid, income,
// gross (null when none). A kind chosen from a list shows its label, as the
// row's editor does, never the key it stores.
std::string deductionRowTitle(const core::Json& row, std::size_t index, std::string_view section = {});
const core::Json& deductionRowAmount(const core::Json& row);

} // namespace app
