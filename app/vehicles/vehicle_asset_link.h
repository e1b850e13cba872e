#pragma once

#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"

namespace app {

// The asset proposed for a vehicle without one: kind "car", six years,
// linear, in use from today; a resale vehicle's cost is its stock value at
// the instant the move would take.
FixedAsset proposedVehicleAsset(const Vehicle& vehicle, const std::vector<Entry>& entries, std::string assetId,
                                const core::DateTime& now);

} // namespace app
