/*
 * Builds the ids, JSON maps and parsed assets that the asset tests start from. A test names only
 * the keys it changes, so the expected figures elsewhere rest on the defaults in assetMap.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app::test {

inline const std::string kAssetId = "bem-0123456789abcdef0123456789abcdef.json";

// Pads n to 32 hex digits, so 10 ends in "0a"; the buffer's 33rd byte holds the terminator.
inline std::string assetId(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    return std::string("bem-") + hex + ".json";
}

inline std::string entryId(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    return std::string("lancamento-") + hex + ".json";
}

// A confirmed linear computer of ¥300,000 put in use on 2025-10-15, with the
// given keys replaced.
inline core::Json assetMap(std::initializer_list<std::pair<const char*, core::Json>> changes = {}) {
    // These defaults give 75,000 a year or 6,250 a month; changing one shifts expected figures in
    // several tests.
    core::Json map{{"id", kAssetId},     {"name", "Notebook"},          {"kind", "computer"},
                   {"cost", 300'000},    {"purchaseDate", "2025-10-01"}, {"useDate", "2025-10-15"},
                   {"life", 4},          {"method", "linear"},          {"confirmed", true}};
    for (const auto& [key, value] : changes) map[key] = value;
    return map;
}

inline FixedAsset asset(std::initializer_list<std::pair<const char*, core::Json>> changes = {}) {
    return FixedAsset::fromJson(assetMap(changes));
}

inline core::Json conversion(const char* date, const char* usage) {
    return core::Json{{"date", date}, {"usage", usage}, {"reason", "uso particular comprovado"}};
}

} // namespace app::test
