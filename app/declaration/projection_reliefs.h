#pragma once

#include <vector>

#include "app/assets/asset_report.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app::projection {

// The exchange and replacement reliefs of the year: each source asset
// disposed of in it whose replacement's record (or one of the records it
// kept before) names it back with the same facts, and whose tax basis and
// acquisition cost in the facts are still the asset report's.
struct ReliefRows {
    enum class Problem { pair, basis };
    // The sound sources' facts, in the order of the assets.
    core::Json rows = core::Json::array();
    // A pair not yet whole, or a basis that changed, in the order met.
    std::vector<Problem> problems;
};

ReliefRows reliefRows(const std::vector<FixedAsset>& assets, const AssetInventoryReport& report, int year);

} // namespace app::projection
