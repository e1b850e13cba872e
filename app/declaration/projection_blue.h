#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/reports/report_data.h"
#include "core/json.h"

// What a blue return (青色申告決算書) adds to the engine input beyond the
// white statement.
namespace app::projection {

// Any figure of the input's business map is a whole number other than 0:
// the blue return then reports the business as active.
bool businessActive(const core::Json& business);

// One side of the blue balance sheet against the asset report: each group
// typed under the side's "assets" (missing or null counts as 0) equals the
// report's total of that group (0 without one).
bool balanceSideAgrees(const core::Json& storedAssets,
                       const std::vector<std::pair<std::string, std::int64_t>>& fromReport);

// The sales and purchases of each month, January first, from the entries
// of the statement's own lines, so that the months add up to them.
core::Json monthlyFigures(const DeclarationSummary& lines);

} // namespace app::projection
