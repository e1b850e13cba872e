#pragma once

#include <cstdint>

#include "app/assets/depreciation.h"
#include "app/store/fixed_asset.h"

namespace app {

// The figures of a year of an asset with business/private conversion events:
// every year from the first calculated one is cut into business periods
// (depreciated by the ordinary yearly calculation from the balance at their
// start) and private periods (lowering the balance by the non-business
// reduction). The year's periods are in AssetYear::lifecycle. A failure of
// the calculation is returned as an empty year carrying its message.
AssetYear calculateAssetUseHistory(const FixedAsset& asset, std::int64_t year, bool blueReturn);

} // namespace app
