/*
 * Tests each relief source disposed of in the year against its partner asset's records, then
 * against the asset report. A source that fails the first test skips the second, so it yields
 * either its facts or a single problem.
 */
#include "app/declaration/projection_reliefs.h"

#include <string>
#include <unordered_map>

#include "app/declaration/projection_support.h"

namespace app::projection {
namespace {

using core::Json;

// How far back a replacement's earlier records are looked through.
constexpr std::size_t reliefLinkLimit = 16;

} // namespace

ReliefRows reliefRows(const std::vector<FixedAsset>& assets, const AssetInventoryReport& report, int year) {
    ReliefRows out;
    std::unordered_map<std::string, const FixedAsset*> assetById;
    for (const FixedAsset& asset : assets) assetById.emplace(asset.id, &asset);
    for (const FixedAsset& source : assets) {
        if (!disposedIn(source, year) || reliefRole(source) != "source") continue;
        const Json& sourceFacts = core::valueAt(*source.fiscalRelief, "facts");
        const auto partnerId = core::stringAt(*source.fiscalRelief, "other_id");
        // A missing or unknown partner leaves no record to search, which ends as a pair problem.
        const auto partner = partnerId ? assetById.find(*partnerId) : assetById.end();
        const Json* record = partner != assetById.end() && partner->second->fiscalRelief
                                 ? &*partner->second->fiscalRelief
                                 : nullptr;
        const Json* match = nullptr;
        // The partner's present record is looked at first, then its earlier ones up to the limit:
        // 17 records at most. The limit also ends an overlong chain without a match.
        for (std::size_t links = 0; record != nullptr && record->is_object(); ++links) {
            if (core::valueAt(*record, "role") == "replacement" && core::valueAt(*record, "other_id") == source.id) {
                match = record;
                break;
            }
            if (links == reliefLinkLimit) break;
            record = core::find(*record, "previous");
        }
        // A link back is not enough: the facts on both sides must also write the same compact
        // text.
        if (match == nullptr || core::compactJson(core::valueAt(*match, "facts")) != core::compactJson(sourceFacts)) {
            out.problems.push_back(ReliefRows::Problem::pair);
            continue;
        }
        const AssetYear* sourceRow = nullptr;
        for (const AssetYear& row : report.rows())
            if (row.asset.id == source.id) sourceRow = &row;
        // If the facts hold a basis of 100000 and the report now leaves 90000, the source is
        // refused. One with no row in the report, or with a problem there, is refused too.
        const bool sound = sourceRow != nullptr && !report.problemOf(source.id) &&
                           core::intAt(sourceFacts, "old_tax_basis") == sourceRow->remaining &&
                           core::intAt(sourceFacts, "old_fiscal_acquisition_cost") == source.fiscalAcquisitionCost();
        if (sound)
            out.rows.push_back(sourceFacts);
        else
            out.problems.push_back(ReliefRows::Problem::basis);
    }
    return out;
}

} // namespace app::projection
