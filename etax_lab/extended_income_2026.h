#pragma once

#include <cstdint>
#include <string_view>

#include "core/json.h"
#include "etax_lab/calculator_checks.h"

namespace etax {

// The age at the end of 2026 of a person born on birth ("YYYY-MM-DD", years
// 1900 to 2026): 2026 minus the birth year, one more for a birth on 1 January.
int fiscalAge2026(std::string_view birth);

// a x b / c without overflow, truncated or (ceiling) rounded up; a and b must
// not be negative and c must be positive.
std::int64_t fiscalRatio(std::int64_t a, std::int64_t b, std::int64_t c, bool ceiling = false);

// The income of public pensions of gross yen for a taxpayer of age (0 to 126)
// whose other income is otherIncome.
std::int64_t publicPensionIncome2026(std::int64_t gross, std::int64_t age, std::int64_t otherIncome);

// Checks and sums the pension rows (public, private, inherited, survivor and
// disability) into the pension totals.
core::Json assessPensions2026(const core::Json& rows, std::int64_t age, std::int64_t otherIncome);

// The two adjustments of salary income: for a qualifying family with a salary
// above 8,500,000 yen, and for salary together with pension income.
core::Json salaryAdjustments2026(std::int64_t salary, std::int64_t salaryIncome, std::int64_t pensionIncome,
                                 bool qualifies);

// Whether the salary-adjustment map lists a qualifying family member; every
// person listed must qualify.
bool qualifyingSalaryFamily2026(const core::Json& salaryAdjustment);

// The family members of the salary adjustment as the return lists them
// (relation in Japanese, adjustment_only, disability), in input order.
core::Json salaryAdjustmentPersons2026(const core::Json& salaryAdjustment);

// The self-medication deduction for eligible non-prescription medicines.
core::Json selfMedication2026(const core::Json& selfMedication);

} // namespace etax
