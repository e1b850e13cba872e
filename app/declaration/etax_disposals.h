#pragma once

#include <vector>

#include "app/assets/asset_report.h"
#include "app/assets/depreciation.h"
#include "app/declaration/engine_issue.h"
#include "core/json.h"

namespace app {

// The report's rows whose asset was disposed of in year, in report order;
// a row's position here is its disposal index on the declaration page.
std::vector<const AssetYear*> yearDisposalRows(const AssetInventoryReport& report, int year);

// The disposal row of one asset of the year: a copy of the user's disposal
// facts with the keys the books know set over them (asset_id, name,
// asset_kind, cost, acquired, sold, business_percent, unamortized_basis,
// proceeds, ordinary_tangible_scope). facts must be a map or null.
core::Json disposalInput(const AssetYear& row, const core::Json& facts);

// The year input of the disposal calculator: year 2026, all_year_reviewed
// (every row's facts say so) and one row per asset row, in order.
// dispositions maps asset ids to facts; an asset without facts gets none.
core::Json disposalYearInput(const std::vector<const AssetYear*>& rows, const core::Json& dispositions);

// The calculator's assessment of that year input; coded, when given,
// receives its "issues" and then its "document_issues" with their codes.
core::Json assessLedgerDisposals(const std::vector<const AssetYear*>& rows, const core::Json& dispositions,
                                 std::vector<EngineIssue>* coded = nullptr);

// The assessment of one asset's disposal answer on its own, as the review
// dialog shows it: the calculator's result for a year of that one row, with
// the keys of its first detail (the detail winning), so a sale or exchange
// that reached the document step lists its missing items under
// "document_issues". Callers read "issues", "document_issues" and
// "fiscal_complete".
core::Json reviewAssetDisposal(const AssetYear& row, const core::Json& answer);

} // namespace app
