/*
 * Picks from the asset report the rows that parts of the engine input need, by method, months,
 * disposal and rental membership. The three selections do not depend on each other. Two of them
 * return pointers taken from the report, which must therefore outlive the result.
 */
#include "app/declaration/projection_asset_rows.h"

#include "app/declaration/etax_ledger_rows.h"
#include "app/declaration/projection_support.h"

namespace app::projection {

BusinessAssetRows businessAssetRows(const AssetInventoryReport& report, const std::set<std::string>& rentalAssetIds,
                                    int year) {
    BusinessAssetRows out;
    for (const AssetYear* row : report.validRows()) {
        const DepreciationMethod method = row->asset.method;
        // Guards only the detail row: a rental asset with a lifecycle gives no detail but still
        // reaches useHistory below.
        if (method != DepreciationMethod::immediate && method != DepreciationMethod::none && row->months >= 1 &&
            !rentalAssetIds.contains(row->asset.id))
            out.rows.push_back(assetFiscalDetail(*row, year));
        if (row->lifecycle) out.useHistory.push_back(assetUseHistoryRow(*row));
    }
    return out;
}

std::optional<std::vector<const AssetYear*>> disposedAssetRows(const std::vector<FixedAsset>& assets,
                                                               const AssetInventoryReport& report, int year) {
    std::vector<const AssetYear*> disposed;
    bool any = false;
    for (const FixedAsset& asset : assets) {
        if (!disposedIn(asset, year) || reliefRole(asset) == "source") continue;
        // Set before the report is searched, so a disposed asset with no report row gives an empty
        // list, not none.
        any = true;
        for (const AssetYear& row : report.rows())
            if (row.asset.id == asset.id) disposed.push_back(&row);
    }
    if (!any) return std::nullopt;
    return disposed;
}

std::vector<const AssetYear*> rentalAssetRows(const AssetInventoryReport& report,
                                              const std::set<std::string>& rentalAssetIds) {
    std::vector<const AssetYear*> rows;
    for (const AssetYear* row : report.validRows())
        if (rentalAssetIds.contains(row->asset.id) && row->asset.method != DepreciationMethod::immediate)
            rows.push_back(row);
    return rows;
}

} // namespace app::projection
