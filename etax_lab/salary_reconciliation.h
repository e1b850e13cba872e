#pragma once

#include <string>
#include <vector>

#include "core/json.h"

namespace etax {

// The salary withholding slips to claim, in input order: a slip that a
// consolidated slip of a later employer already includes is left out, and
// every returned copy has "includes_previous_employer" false. Throws
// FormatException (or the money limit's Koa110Exception) at the first problem.
core::Json reconcileSalarySlips(const core::Json& slips);

// Throws FormatException unless the row is one of the nine social insurance
// kinds and is not already counted through a slip or another claim.
void validateSeparateSocial(const core::Json& row);

// The nine kinds of social insurance, in their fixed order.
const std::vector<std::string>& socialInsuranceKinds();

} // namespace etax
