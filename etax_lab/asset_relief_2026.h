#pragma once

#include "core/checked_int.h"
#include "core/json.h"

namespace etax {

// Deferral of the gain when a business asset is exchanged ("exchange58") or
// sold and replaced ("replacement37"): the gain taxed in 2026, the gain
// deferred and the tax basis the asset received takes over. Refuses with a
// FormatException; amounts beyond 15 digits throw Koa110Exception.
core::Json assetRelief2026(const core::Json& facts);

// The year's reliefs of land, buildings and structures, with the current
// gains and taxable revenue summed by holding term.
core::Json assetReliefAnnual2026(const core::Json& reliefs);

// Percentage of a replacement's gain taxed now, by combination and zones.
int replacementTaxPercent2026(const core::Json& facts);

// An area in square metres (a number or its text, at most four decimals) as
// ten-thousandths of a square metre.
core::Int128 reliefArea(const core::Json& value);

} // namespace etax
