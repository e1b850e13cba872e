#pragma once

#include <string>

#include "core/json.h"

namespace etax {

// The loss figures of the 2026 return for the fourth sheet and its annexes,
// as a map {carry, rows, current, special}: the carry-forward as applied to
// 2026 (it must give the deduction of the annual calculation, so that the
// fourth sheet never disagrees with the first), the rows of it still open in
// 2026, the current-year disaster and casualty carry, and whether a
// five-year loss is involved. section is the extensions2026 map, values the
// whole-yen values of the annual calculation.
core::Json lossSchedule2026(const core::Json& section, const core::Json& values);

// Writes the fourth sheet (KOA020-4) and its loss annexes (KOA020-5, or
// KOA020-6 to KOA020-8 with a five-year loss) into the return in place of
// earlier ones, and the carry-forward deduction into the first sheet. The
// document comes back unchanged when the values carry the capital offset,
// when nothing is lost or carried, or when the income is negative and
// lossPages is false.
std::string lossForms2026(std::string document, const core::Json& section, const core::Json& values,
                          bool lossPages);

} // namespace etax
