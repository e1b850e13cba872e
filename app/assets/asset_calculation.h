#pragma once

#include <cstdint>

#include "app/assets/depreciation.h"
#include "app/store/fixed_asset.h"

namespace app {

// The record's "calculate": the asset's figures for the year. Never throws: a
// record or a history that cannot be calculated becomes an empty year
// carrying the reason as its problem, so one bad record never breaks a
// report.
AssetYear calculateAsset(const FixedAsset& asset, std::int64_t year, bool blueReturn);

} // namespace app
