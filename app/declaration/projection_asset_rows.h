#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

// The asset report's rows the engine input carries: the business's assets,
// the year's disposals and the rental section's assets.
namespace app::projection {

// The business details' "asset_rows" (the assets depreciated over months of
// the year, the rental's and those written off at once or not depreciated
// left out) and "asset_use_history" (every valid row with a lifecycle).
struct BusinessAssetRows {
    core::Json rows = core::Json::array();
    core::Json useHistory = core::Json::array();
};
BusinessAssetRows businessAssetRows(const AssetInventoryReport& report, const std::set<std::string>& rentalAssetIds,
                                    int year);

// The report's rows of the assets disposed of in the year, the source of a
// relief excepted; none when no such asset is among the books.
std::optional<std::vector<const AssetYear*>> disposedAssetRows(const std::vector<FixedAsset>& assets,
                                                               const AssetInventoryReport& report, int year);

// The report's valid rows of the rental's assets, those written off at once
// excepted.
std::vector<const AssetYear*> rentalAssetRows(const AssetInventoryReport& report,
                                              const std::set<std::string>& rentalAssetIds);

} // namespace app::projection
