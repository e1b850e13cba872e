#pragma once

#include <cstdint>

#include "core/civil_time.h"
#include "core/json.h"

namespace etax {

// Depreciation of assets acquired before 2007-04-01 (old straight-line and
// old declining-balance methods).

// The year's charge: {"charge", "basis", "rate", "five_year"} (whole numbers).
// Refuses inadmissible inputs with FormatException.
core::Json legacyAnnualCharge(std::int64_t cost, bool oldDeclining, std::int64_t life, std::int64_t months,
                              std::int64_t bookValue, std::int64_t memoValue, std::int64_t year);

// Months of use from useFrom to periodEnd (calendar dates); a started month
// counts whole; 0 when the period ends before the use starts.
int legacyUseMonths(const core::CivilDate& useFrom, const core::CivilDate& periodEnd);

// Simplified useful life (years, at least 2) of an asset bought used.
// Refuses inadmissible inputs and improvements over half the cost.
std::int64_t simplifiedUsedLife(std::int64_t cost, std::int64_t improvements, std::int64_t ageMonths,
                                std::int64_t statutoryLife);

} // namespace etax
