#include "app/vehicles/vehicle_asset_link.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "core/errors.h"

namespace app {

FixedAsset proposedVehicleAsset(const Vehicle& vehicle, const std::vector<Entry>& entries, std::string assetId,
                                const core::DateTime& now) {
    const core::CivilDate today = now.toLocal().date();
    const VehicleAccount account(vehicle, entries);
    FixedAsset asset;
    asset.id = std::move(assetId);
    asset.name = vehicle.name;
    asset.kind = "car";
    asset.purchaseDate = account.entries().empty() ? today : account.entries().front().date.toLocal().date();
    asset.useDate = today;
    asset.life = 6;
    asset.method = DepreciationMethod::linear;
    asset.confirmed = true;
    if (vehicle.purpose == VehiclePurpose::resale) {
        core::DateTime instant;
        try {
            instant = vehicleAssetInstant(vehicle, today, true);
        } catch (const Refusal&) {
            // A date before the last change: the save refuses it with its own text.
            instant = core::startOfLocalDay(today);
        } catch (const core::FormatException&) {
            // A stored date that does not read: the save refuses that too.
            instant = core::startOfLocalDay(today);
        }
        asset.cost = vehicleInventory(account.entries(), instant);
    }
    return asset;
}

} // namespace app
