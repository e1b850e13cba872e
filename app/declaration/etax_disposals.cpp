/*
 * Joins what the books know of the year's disposed assets with the facts the user typed, and has
 * etax::assessDisposals2026 judge them. The rows chosen by yearDisposalRows pass through
 * disposalInput one by one; assessLedgerDisposals sends them all as one year, while
 * reviewAssetDisposal sends a single asset. The rows are pointers into the inventory report, which
 * must outlive them. Facts that are neither a map nor null raise core::TypeError.
 */
#include "app/declaration/etax_disposals.h"

#include <string>

#include "core/errors.h"
#include "etax_lab/asset_disposal_2026.h"

namespace app {
namespace {

using core::Json;

// The user's confirmation counts only for an ordinarily depreciated asset
// that is not a building, fixture, land plot or rental asset.
bool ordinaryTangible(const FixedAsset& asset, const Json& facts) {
    if (core::boolAt(facts, "ordinary_tangible_scope") != true) return false;
    switch (asset.method) {
    case DepreciationMethod::immediate:
    case DepreciationMethod::pooled:
    case DepreciationMethod::none:
        return false;
    default:
        break;
    }
    if (asset.rental) return false;
    const std::string_view group = asset.assetKind().category;
    return group != "buildings" && group != "fixtures" && group != "land";
}

// An asset without facts gives null, which disposalInput accepts; the reference leads into
// dispositions.
const Json& factsOf(const Json& dispositions, const std::string& assetId) {
    const Json& facts = core::valueAt(dispositions, assetId);
    if (!facts.is_null() && !facts.is_object()) throw core::TypeError("disposition is not a map");
    return facts;
}

} // namespace

// Assets without a disposal date are passed over, as are those disposed of in another year.
std::vector<const AssetYear*> yearDisposalRows(const AssetInventoryReport& report, int year) {
    std::vector<const AssetYear*> rows;
    for (const AssetYear& row : report.rows()) {
        if (row.asset.disposalDate && static_cast<int>(row.asset.disposalDate->year()) == year) rows.push_back(&row);
    }
    return rows;
}

// The facts are copied first and the book keys assigned afterwards, and that order makes the books
// win: a typed "cost" is replaced by the asset's cost. Other typed keys pass through as they are.
Json disposalInput(const AssetYear& row, const Json& facts) {
    if (!facts.is_null() && !facts.is_object()) throw core::TypeError("disposition is not a map");
    const FixedAsset& asset = row.asset;
    Json input = facts.is_object() ? facts : Json::object();
    input["asset_id"] = asset.id;
    input["name"] = asset.name;
    input["asset_kind"] = asset.assetKind().label();
    input["cost"] = asset.cost;
    input["acquired"] = assetDateText(asset.fiscalHoldingDate());
    // Null is written when there is no date, so that a typed "sold" cannot remain.
    input["sold"] = asset.disposalDate ? Json(assetDateText(*asset.disposalDate)) : Json();
    input["business_percent"] = assetPercent(asset, row.year);
    input["unamortized_basis"] = row.remaining;
    // What the books recorded wins over what was typed in the dialog.
    input["proceeds"] = asset.saleValue ? Json(*asset.saleValue) : core::valueAt(facts, "proceeds");
    // Replaces the user's own answer by the narrowed one: true for an asset in the "buildings"
    // category becomes false.
    input["ordinary_tangible_scope"] = ordinaryTangible(asset, facts);
    return input;
}

Json disposalYearInput(const std::vector<const AssetYear*>& rows, const Json& dispositions) {
    // Starts as true, so a year without disposals counts as reviewed; one row without the flag
    // makes it false for the year.
    bool allReviewed = true;
    Json list = Json::array();
    for (const AssetYear* row : rows) {
        const Json& facts = factsOf(dispositions, row->asset.id);
        allReviewed = allReviewed && core::boolAt(facts, "all_year_reviewed") == true;
        list.push_back(disposalInput(*row, facts));
    }
    return {{"year", 2026}, {"all_year_reviewed", allReviewed}, {"rows", std::move(list)}};
}

// Issues are appended to coded, which is not emptied first. Arguments that are not a map become an
// empty map.
Json assessLedgerDisposals(const std::vector<const AssetYear*>& rows, const Json& dispositions,
                           std::vector<EngineIssue>* coded) {
    std::vector<etax::EngineIssue> issues;
    Json result = etax::assessDisposals2026(disposalYearInput(rows, dispositions), coded ? &issues : nullptr);
    if (coded) {
        for (etax::EngineIssue& issue : issues) {
            coded->push_back({std::string(etax::issueCodeName(issue.code)), std::move(issue.message),
                              issue.args.is_object() ? std::move(issue.args) : Json::object()});
        }
    }
    return result;
}

Json reviewAssetDisposal(const AssetYear& row, const Json& answer) {
    const Json input{{"year", 2026},
                     {"all_year_reviewed", core::boolAt(answer, "all_year_reviewed") == true},
                     {"rows", Json::array({disposalInput(row, answer)})}};
    Json result = etax::assessDisposals2026(input);
    const Json& details = core::valueAt(result, "details");
    if (details.is_array() && !details.empty() && details.front().is_object()) {
        // A copy is needed because the loop writes into result, which owns the detail being read.
        const Json first = details.front();
        for (const auto& item : first.items()) result[item.key()] = item.value();
    }
    return result;
}

} // namespace app
