#pragma once

#include <string>
#include <string_view>

#include "app/store/asset_relief_hash.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app {

class Ledger;

// The relief category of an asset under the regime ("exchange58" when
// exchange is true, else "replacement37"); a kind outside land, buildings,
// fixtures and machines is refused.
std::string reliefCategory(const FixedAsset& asset, bool exchange);

// The pair of records of an exchange or replacement relief: the source with
// its disposal and link, the received asset with the link its inherited tax
// basis comes from, the completed facts and the relief assessment. Pure:
// neither input changes. Refusals are FormatExceptions with user texts.
PreparedAssetRelief prepareAssetReliefRecords(const FixedAsset& source, const FixedAsset& received,
                                              const core::Json& facts);

// Applies the relief in the store as one all-or-nothing batch.
void applyAssetRelief(Ledger& ledger, const std::string& sourceId, const std::string& replacementId,
                      const core::Json& facts);

} // namespace app
