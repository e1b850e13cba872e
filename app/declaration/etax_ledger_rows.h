#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/assets/depreciation.h"
#include "app/reports/rental_section.h"
#include "app/store/entry.h"
#include "core/json.h"

namespace app {

// The rows the projection of the books writes into the engine input. Pure
// functions over maps and one year's asset figures; none reads the store.

// The remainder row of the customers (revenue) or suppliers: what the named
// rows do not account for.
core::Json generalCounterparty(bool revenue, std::int64_t amount);

// The business asset row of one asset's figures of the year.
core::Json assetFiscalDetail(const AssetYear& row, std::int64_t year);

// The use-history row of an asset whose year has conversion periods.
core::Json assetUseHistoryRow(const AssetYear& row);

// The rental section (a copy of what the rental dialog stored) with its
// ledger totals, its expenses (only when there are rental expenses) and its
// depreciation rows set from the books; changed in place and given back.
core::Json rentalFromLedger(core::Json rental, const std::vector<Entry>& rentalEntries,
                            const std::vector<const AssetYear*>& assetRows);

// The expense accounts the rental section sums on a line of its own (the
// others go to its miscellaneous line).
bool isRentalExpenseCategory(std::string_view category) noexcept;

// Placeholder rows of the draft-forms preview, cut out of the result again.
core::Json standInWage(std::int64_t amount);
core::Json standInRent(std::int64_t amount);

// Takes a placeholder block out of an engine result: every element of the
// tag leaves result.paper_document, and the list under listKey of
// normalized_input[section] (or of [section][subsection]) becomes empty.
void blankStandIn(core::Json& result, std::string_view tag, std::string_view section,
                  std::optional<std::string_view> subsection, std::string_view listKey);

} // namespace app
