#pragma once

#include "core/json.h"

namespace etax {

// The stock disaster rows turned into the two adjustments of the business
// figures (closing inventory reduction, indemnity added to other revenue),
// with one detail map per row. Refuses with a FormatException at the first
// row that does not fit.
core::Json assessInventoryDisasters2026(const core::Json& rows);

// Checks the inventory review of extra's `extensions2026` against the
// business summary, whose figures already carry the disaster adjustments.
void validateInventoryReview2026(const core::Json& businessSummary, const core::Json& extra);

} // namespace etax
