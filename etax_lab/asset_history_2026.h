#pragma once

#include <optional>

#include "core/json.h"

namespace etax {

// Old straight-line rate per thousand for a useful life of 2 to 100 years;
// nullopt for any other life.
std::optional<int> oldStraightLineRate(int usefulLife) noexcept;

// Checks a same-kind exchange of land or a building (both sides fixed
// assets of the same use, each held a year, values reconciled with the cash
// adjustment and at most 20 % apart). Refuses with a FormatException.
core::Json assessExchange58_2026(const core::Json& facts);

// Reduction for the private years of an asset later brought into the
// business, at the old straight-line rate over one and a half times its
// statutory life, and the business opening basis that remains.
core::Json privateToBusiness2026(const core::Json& input, int throughYear = 2026);

} // namespace etax
