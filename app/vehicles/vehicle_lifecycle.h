#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/store/fixed_asset.h"
#include "app/store/ledger.h"
#include "app/store/record_set.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"

namespace app {

class RecordTransaction;

// Changes of a vehicle's role that touch the vehicle, marker entries and
// sometimes its fixed asset. Each runs on a private copy of the records (a
// work folder beside the data generations) and commits the copy as a whole
// against the records it started from: all of it is written or none.
class VehicleLifecycle {
public:
    explicit VehicleLifecycle(Ledger& ledger) : ledger_(ledger) {}

    // Each change answers the records it wrote, as written (none when it
    // removed one: the books are read again whole).

    // A new resale vehicle already in stock when the books begin in `year`.
    std::optional<RecordSet> saveOpeningVehicle(const Vehicle& vehicle, std::int64_t basis, int year) const;
    // `vehicle` as the caller last read it; `value` is the fiscal value of a
    // private withdrawal, the basis of a return to stock or the sale value of
    // a business vehicle leaving for private use.
    std::optional<RecordSet> changeVehiclePurpose(const Vehicle& vehicle, VehiclePurpose purpose, const core::DateTime& date,
                                                  std::int64_t value, const std::string& note) const;
    std::optional<RecordSet> undoVehiclePurpose(const Vehicle& vehicle) const;
    // Saves the vehicle's fixed asset and links it, making the vehicle business.
    void saveVehicleAsset(const Vehicle& vehicle, const FixedAsset& asset, bool recordPayment) const;

    // The transaction itself: the action gets the work ledger.
    std::optional<RecordSet> batch(const std::function<void(Ledger& work)>& action) const;

private:
    // The same, with the records the work folder started as.
    std::optional<RecordSet> transact(const std::function<void(Ledger& work, const RecordTransaction& starting)>& action) const;

    Ledger& ledger_;
};

// A plain date (local midnight) stands for the end of that day, or for now
// when that end is still ahead today; any other instant is kept.
core::DateTime vehicleEffectiveDate(const core::DateTime& date);
// The instant of a change: after the last purpose event (its instant plus
// one microsecond when both fall on the same day).
core::DateTime vehicleTransferDate(const Vehicle& vehicle, const core::DateTime& date);
// The instant at which saveVehicleAsset moves a vehicle to business use for
// an asset used from `useDate`: the proposal values the stock at the same
// instant, so an unedited proposal always matches the stock it replaces.
core::DateTime vehicleAssetInstant(const Vehicle& vehicle, const core::CivilDate& useDate, bool storedAlready);

// SHA-256 of the asset record as FixedAsset writes it.
std::string vehicleAssetHash(const core::Json& assetRecord);

} // namespace app
