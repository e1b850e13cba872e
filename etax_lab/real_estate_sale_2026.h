#pragma once

#include <cstdint>

#include "core/json.h"

namespace etax {

// Transfer income of one sale of land or a building, taxed apart from the
// other income. Refuses with a FormatException; amounts beyond 15 digits
// throw Koa110Exception, rows that are not maps FiscalInputException.
core::Json realEstateSale2026(const core::Json& sale);

// Wear of a building not used in a business, over one and a half times its
// statutory life at the old straight-line rate.
core::Json nonBusinessBuildingDepreciation2026(const core::Json& sale);

// The year's sales joined with the current gains of the exchange and
// replacement reliefs, offset between the two holding terms.
core::Json realEstateSalesAnnual2026(const core::Json& sales, std::int64_t reliefShort = 0,
                                     std::int64_t reliefLong = 0);

} // namespace etax
