#pragma once

#include "core/json.h"

namespace etax {

// The 2026 sale rows of the recorded share operations (buys and sells of any
// year), each costed by the moving average of its holding: a copy of the sell
// with "unit_cost", "acquisition_cost", "acquired_first" and "acquired_last".
// Holdings are kept apart by class, NISA flag and trimmed security name.
core::Json averageCostSales2026(const core::Json& operations);

// Checks the 2026 shares-and-dividends section (specified accounts, sales
// outside them, dividends taxed separately, listed-share losses of 2023 to
// 2025) and computes its figures under separate taxation. NISA sales and
// dividends are checked and then left out of every figure.
core::Json investments2026(const core::Json& section);

// The income breakdown rows of the section: one per account and then one
// per counted dividend with national tax withheld, in list order.
core::Json investmentIncomeRows2026(const core::Json& section);

} // namespace etax
