#pragma once

#include <cstdint>

#include "core/json.h"

namespace etax {

// The casualty rows checked and summed, with the casualty deduction against
// the total income. Refuses with a FormatException at the first row that
// does not fit.
core::Json personalCasualty2026(const core::Json& rows, std::int64_t totalIncome);

} // namespace etax
