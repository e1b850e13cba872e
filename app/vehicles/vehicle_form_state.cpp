/*
 * Keeps the record behind a vehicle form, decides which sections its choices open, and turns the
 * typed values into a store call. Bad purchase input is refused while the call is being built; the
 * books are touched only when the caller runs it. The call holds copies, so it does not depend on
 * the form still being there.
 */
#include "app/vehicles/vehicle_form_state.h"

#include <map>
#include <vector>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"

namespace app {

// A new record has its id from the start, and save() derives the purchase's id from the vehicle's.
VehicleFormState::VehicleFormState(const std::optional<Vehicle>& editing)
    : fresh_(!editing), record_(editing.value_or(Vehicle{})) {
    if (fresh_) {
        record_.id = VehicleLedger::newVehicleId();
        record_.condition = VehicleCondition::preparing;
    }
}

VehicleFormShown VehicleFormState::shown(VehiclePurpose chosen, bool opening, bool credit) const {
    VehicleFormShown shown;
    shown.purposeEditable = fresh_;
    // When editing, all the sections stay hidden and the purpose is fixed.
    if (!fresh_) return shown;
    const bool resale = chosen == VehiclePurpose::resale;
    shown.opening = resale;
    shown.openingFields = resale && opening;
    shown.business = chosen == VehiclePurpose::business;
    shown.purchase = resale && !opening;
    shown.credit = shown.purchase && credit;
    return shown;
}

VehicleStoreCall VehicleFormState::save(const Vehicle& vehicle, bool opening, std::int64_t basis, int year,
                                        const VehiclePurchaseTyped& typed) const {
    if (!fresh_ || vehicle.purpose != VehiclePurpose::resale) {
        return [vehicle](Ledger& ledger) -> std::optional<RecordSet> { return VehicleLedger(ledger).saveVehicle(vehicle); };
    }
    if (opening) {
        return [vehicle, basis, year](Ledger& ledger) -> std::optional<RecordSet> {
            return VehicleLifecycle(ledger).saveOpeningVehicle(vehicle, basis, year);
        };
    }
    // Without credit the typed parts and deposit are ignored.
    const std::int64_t parts = typed.credit ? typed.parts : 1;
    const std::int64_t deposit = typed.credit ? typed.deposit : 0;
    // A price of at least `parts` yen leaves no instalment under 1 yen: 100 yen in 120 parts is
    // refused. A first due date on the purchase day itself passes, whatever its hour.
    if (typed.price < 1 || parts < 1 || parts > 120 || typed.price < parts || typed.price < deposit ||
        firstDue_ < core::startOfLocalDay(purchaseDate_)) {
        throw Refusal("Confira o preço e as parcelas.");
    }
    Entry purchase;
    // The id is fixed per vehicle, so saving the same purchase twice meets the first one and is
    // refused.
    purchase.id = VehicleLedger::vehicleOperationId(vehicle.id, "purchase");
    purchase.description = tr("Compra") + " • " + vehicle.name;
    purchase.amount = typed.price;
    purchase.date = purchaseDate_;
    if (!typed.seller.empty()) purchase.contact = typed.seller;
    purchase.category = "仕入金額";
    purchase.activityId = "vehicle-purchase";
    purchase.usage = Usage::commercial;
    purchase.accountId = typed.accountId;
    purchase.cashMovement = !typed.credit;
    if (typed.credit) purchase.dueDates = monthlyDueDates(firstDue_, static_cast<int>(parts));
    purchase.vehicleId = vehicle.id;
    purchase.vehicleKind = "purchase";
    // The ledger refuses a purchase without this flag, and the stock walk would not count its
    // price.
    purchase.vehicleStockCost = true;
    std::map<std::string, std::int64_t> deposits;
    if (deposit >= 1) deposits[purchase.id] = deposit;
    // The vehicle goes along with its purchase because it is not stored yet: the checks must find
    // it, and both are committed together.
    return [purchase, deposits, vehicle](Ledger& ledger) -> std::optional<RecordSet> {
        return VehicleLedger(ledger).saveVehicleOperations({purchase}, deposits, {vehicle});
    };
}

} // namespace app
