#pragma once

#include <functional>

#include "core/json.h"

namespace etax {

// The persons of a "salary_adjustment" section as the extended-income rules
// list them (resident, name, birth, income, ... of each).
using SalaryAdjustmentPersons = std::function<core::Json(const core::Json& salaryAdjustment)>;

// Whether a 2026 return may be presented as complete: tests the profile
// against the sections of the input and raises the first failure
// (FormatException, or the FiscalInputException / Koa110Exception of the
// shared readers). identity holds the placeholder identity's values
// ("creation_date", "name"). salaryAdjustmentPersons lists the persons of a
// salary_adjustment map; by default the extended-income rules do.
void validateCompleteProfile(const core::Json& business, const core::Json& base, const core::Json& details,
                             const core::Json& extra, const core::Json& profile, const core::Json& identity,
                             bool rules18845, bool salaryReturn,
                             const SalaryAdjustmentPersons& salaryAdjustmentPersons = {});

// Proves that the detail rows of the business statement (customers,
// suppliers, depreciation sheets) agree with the business input; raises the
// first failure.
void validateBusinessDetail(const core::Json& business, const core::Json& businessDetails);

} // namespace etax
