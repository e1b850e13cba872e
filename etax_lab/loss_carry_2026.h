#pragma once

#include <cstdint>

#include "core/json.h"

namespace etax {

// Applies the losses carried from 2019 to 2025 to the 2026 income buckets
// (`ordinary`, `short`, `long`; absent counts as 0), in the order of
// deduction. "blue_net" losses are admitted only with allowBlue.
core::Json lossCarry2026(const core::Json& income, const core::Json& rows, bool allowBlue = false);

// The 2026 losses that go on to later years: the stock disaster losses within
// the year's net loss and the casualty deduction the income cannot absorb.
core::Json currentLossCarry2026(std::int64_t casualtyDeduction, std::int64_t income,
                                const core::Json& casualtyRows, const core::Json& stockDisasterDetails,
                                std::int64_t totalIncome);

// The conditions of the five-year period of a specified disaster.
void requireSpecifiedDisaster2026(const core::Json& row, int lossYear);

} // namespace etax
