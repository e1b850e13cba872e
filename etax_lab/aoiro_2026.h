#pragma once

#include <cstdint>
#include <optional>

#include "core/json.h"

namespace etax {

// The blue-return section (the `aoiro` map) checked and applied to the
// business and rental incomes. rentalIncome absent means there is no rental
// statement; rentalFallback then stands in for it. personalClaims lists the
// dependents and spouses claimed for personal deductions (maps with id, name
// and birth). Refuses with a FormatException at the first check that fails.
core::Json aoiro2026(const core::Json& section, std::int64_t businessIncome,
                     std::optional<std::int64_t> rentalIncome, std::int64_t rentalFallback,
                     std::int64_t landInterest, std::int64_t rentalWages,
                     const core::Json& personalClaims = core::Json::array());

// The loss rows for the carry-forward: the `carryforward` rows of the
// extensions map, then the blue-return prior losses marked as "blue_net".
core::Json aoiroCarryRows2026(const core::Json& extensions2026);

} // namespace etax
