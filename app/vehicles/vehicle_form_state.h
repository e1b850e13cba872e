#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/store/record_set.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"

namespace app {

class Ledger;

// A save of a vehicle form: the store call, run on the runner's worker. It
// answers the records it wrote when it can name them all.
using VehicleStoreCall = std::function<std::optional<RecordSet>(Ledger&)>;

// What the vehicle form shows for the choices made in it.
struct VehicleFormShown {
    bool purposeEditable = false;
    bool opening = false;       // "already in stock before" switch
    bool openingFields = false; // its basis and first year
    bool business = false;      // the asset editor's note and the payment switch
    bool purchase = false;      // the purchase's heading, price, seller, date, credit and account
    bool credit = false;        // deposit, parts and first due date
};

// A new vehicle's purchase as typed (yen and counts already read).
struct VehiclePurchaseTyped {
    std::int64_t price = 0;
    std::string seller;
    bool credit = false;
    std::int64_t parts = 1;
    std::int64_t deposit = 0;
    std::optional<std::string> accountId;
};

// The vehicle form apart from its widgets: the record edited (a new one gets
// its id and the "preparing" condition), the dates the buttons pick, what
// the choices show and the store call of a save.
class VehicleFormState {
public:
    explicit VehicleFormState(const std::optional<Vehicle>& editing);

    bool fresh() const { return fresh_; }
    // The record as opened, with the attachments added or removed since.
    Vehicle& record() { return record_; }
    const Vehicle& record() const { return record_; }
    core::DateTime& purchaseDate() { return purchaseDate_; }
    core::DateTime& firstDue() { return firstDue_; }

    VehicleFormShown shown(VehiclePurpose chosen, bool opening, bool credit) const;
    // A new business vehicle is stored with its asset, through the asset editor.
    bool throughAssetEditor(VehiclePurpose chosen) const { return fresh_ && chosen == VehiclePurpose::business; }

    // The store call for the vehicle as the inputs say: the record alone when
    // edited or not for resale; a new resale vehicle with its opening stock
    // (basis and first year) or with its purchase. Refuses a purchase whose
    // price, parts, deposit or first due date do not fit.
    VehicleStoreCall save(const Vehicle& vehicle, bool opening, std::int64_t basis, int year,
                          const VehiclePurchaseTyped& purchase) const;

private:
    bool fresh_;
    Vehicle record_;
    core::DateTime purchaseDate_ = core::DateTime::nowLocal();
    core::DateTime firstDue_ = core::DateTime::nowLocal();
};

} // namespace app
