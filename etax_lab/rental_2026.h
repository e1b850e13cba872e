#pragma once

#include "core/json.h"

namespace etax {

// Checks the 2026 rental section (let properties, rents, one-off receipts,
// expenses, depreciation and interest of the letting) and computes the
// figures of the real-estate income statement, among them the part of a
// loss that may be set against other income.
core::Json rentalIncome2026(const core::Json& section);

} // namespace etax
