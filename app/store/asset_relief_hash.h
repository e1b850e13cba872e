#pragma once

#include <functional>
#include <string>

#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app {

// The text form that tells whether an asset changed while a relief was being
// checked: maps as "{key: value, ...}", lists as "[a, b]", texts and keys
// unquoted, integers in decimal, true, false and null as words.
std::string assetMapText(const core::Json& value);

// The version hash a relief carries of each of its two records: the
// fingerprint of the map text of the stored record. The relief dialog and the
// store both use this one helper, so a fresh, unchanged pair always matches.
std::string assetRecordHash(const FixedAsset& asset);

// The pair of records a relief writes, and its completed facts.
struct PreparedAssetRelief {
    FixedAsset source;
    FixedAsset replacement;
    core::Json facts;
    core::Json assessment;
};

// Builds the linked pair from the two stored assets and the relief facts
// (provided by the asset book, which owns the depreciation it needs).
using AssetReliefPreparer =
    std::function<PreparedAssetRelief(const FixedAsset& source, const FixedAsset& replacement, const core::Json& facts)>;

} // namespace app
