/*
 * Turns what was typed about one vehicle operation into the records to store. The constructor
 * settles what follows from the kind and the vehicle, the form then picks dates and a cost
 * category, and save checks the figures and builds the main entry, plus a second vehicle with its
 * purchase for a trade-in. storeCall wraps that result for the caller to run on a ledger. The
 * category and dates are read when save runs, so they must be chosen before it.
 */
#include "app/vehicles/vehicle_operation_state.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/store/vehicle_cost_kinds.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/crypto.h"
#include "core/text.h"

namespace app {

namespace {
// What an entry's description holds.
constexpr std::size_t kMaxStoredDescription = 160;
} // namespace

// The members are built in the order the class declares them, so income_, sold_ and id_ read
// vehicle_ and kind_ after both were moved in. Both ids are set once here: saving the same form
// again gives the same entry and trade-in vehicle ids.
VehicleOperationState::VehicleOperationState(Vehicle vehicle, std::string kind, const std::vector<Entry>& entries)
    : vehicle_(std::move(vehicle)), kind_(std::move(kind)),
      income_(kind_ == "sale" || kind_ == "service" || kind_ == "disposal"),
      resale_(vehicle_.purpose == VehiclePurpose::resale), sold_(!VehicleAccount(vehicle_, entries).sales().empty()),
      id_(VehicleLedger::vehicleOperationId(vehicle_.id, kind_)), tradeId_(VehicleLedger::newVehicleId()) {}

// An unknown id returns before anything is assigned, so the earlier kind and category stay.
std::optional<bool> VehicleOperationState::chooseCostKind(const std::string& id) {
    const VehicleCostKind* chosen = findVehicleCostKind(id);
    if (!chosen) return std::nullopt;
    costKind_ = std::string(chosen->id);
    expenseCategory_ = std::string(chosen->account);
    return chosen->stockCost && stockCostByDefault();
}

std::string VehicleOperationState::initialDescription() const {
    return kind_ == "cost"       ? vehicleCostKinds().front().label()
           : kind_ == "purchase" ? tr("Compra")
           : kind_ == "sale"     ? trIn("vehicle_operation_state", "Venda")
                                 : tr("Serviço");
}

// Counted in UTF-16 units, and " • " takes three: a 50-unit name leaves 160 - 53 = 107, a 30-unit
// one would leave 127 and is capped at 120. The suffix is compared first because the unsigned
// subtraction would wrap for a longer one.
int VehicleOperationState::descriptionRoom() const {
    const std::size_t suffix = core::utf16Length(" • " + vehicle_.name);
    return static_cast<int>(std::min<std::size_t>(120, suffix >= kMaxStoredDescription ? 0 : kMaxStoredDescription - suffix));
}

VehicleOperationSave VehicleOperationState::save(const VehicleOperationTyped& typed) const {
    const bool trading = typed.trading;
    const bool credit = typed.credit;
    const std::int64_t amount = typed.amount;
    // Figures left in a section that is switched off count as zero.
    const std::int64_t tradeValue = trading ? typed.tradeValue : 0;
    const std::int64_t deposit = credit ? typed.deposit : 0;
    const std::int64_t parts = credit ? typed.parts : 0;
    const std::int64_t balance = amount - tradeValue;
    // Only a disposal may be worth 0. Since the parts must be at least 1 and at most the balance,
    // an operation paid wholly by trade-in (balance 0) cannot be on credit. The first due date may
    // fall on the day of the operation, whatever its hour.
    const bool valid = amount >= (kind_ == "disposal" ? 0 : 1) && (!trading || (tradeValue >= 1 && tradeValue <= amount)) &&
                       deposit >= 0 && deposit <= balance &&
                       (!credit || (parts >= 1 && parts <= 120 && parts <= balance && !(firstDue_ < core::startOfLocalDay(date_))));
    if (!valid) throw Refusal("Confira valor, troca, entrada e vencimentos.");
    const bool stockCost = kind_ == "purchase" || (kind_ == "cost" && typed.stockCost);
    std::optional<std::string> group;
    if (trading) group = core::wifiFingerprint("trade:" + id_).substr(0, 32);
    Entry entry;
    entry.id = id_;
    entry.description = typed.description + " • " + vehicle_.name;
    entry.amount = amount;
    entry.isIncome = income_;
    entry.date = date_;
    if (!typed.contact.empty()) entry.contact = typed.contact;
    entry.category = income_ ? "売上（収入）金額" : stockCost ? "仕入金額" : expenseCategory_;
    if (kind_ == "sale") entry.activityId = "vehicle-sale";
    else if (kind_ == "service" || kind_ == "disposal") entry.activityId = "vehicle-service";
    else if (kind_ == "purchase") entry.activityId = "vehicle-purchase";
    else if (stockCost) entry.activityId = "vehicle-stock-cost";
    entry.usage = Usage::commercial;
    entry.accountId = typed.accountId;
    // On credit, nothing counts as paid now and the due dates carry the plan; parts is at most 120
    // here, so the cast loses nothing.
    entry.cashMovement = !credit;
    if (credit) entry.dueDates = monthlyDueDates(firstDue_, static_cast<int>(parts));
    // The entry keeps the full amount, the account only what the trade-in leaves: 1,000,000 with a
    // trade-in of 300,000 gives 700,000.
    entry.accountAmount = balance;
    entry.vehicleId = vehicle_.id;
    entry.vehicleKind = kind_;
    entry.vehicleStockCost = stockCost;
    entry.tradeGroup = group;
    VehicleOperationSave save;
    save.operations.push_back(entry);
    if (trading) {
        Vehicle taken;
        taken.id = tradeId_;
        taken.name = typed.tradeName;
        taken.chassis = typed.tradeChassis;
        taken.plate = typed.tradePlate;
        taken.purpose = VehiclePurpose::resale;
        taken.condition = VehicleCondition::preparing;
        taken.source = tr("Recebido em troca");
        taken.notes = vehicle_.name + " • " + vehicle_.chassis;
        Entry purchase;
        // Made as the constructor makes the id of a purchase form for this vehicle.
        purchase.id = VehicleLedger::vehicleOperationId(taken.id, "purchase");
        purchase.description = tr("Compra em troca") + " • " + taken.name;
        purchase.amount = tradeValue;
        purchase.date = date_;
        purchase.contact = entry.contact;
        purchase.category = "仕入金額";
        purchase.activityId = "vehicle-purchase";
        purchase.usage = Usage::commercial;
        // The trade-in itself paid for this purchase, so it is settled and moves nothing on an
        // account.
        purchase.cashMovement = true;
        purchase.accountAmount = 0;
        purchase.vehicleId = taken.id;
        purchase.vehicleKind = "purchase";
        purchase.vehicleStockCost = true;
        purchase.tradeGroup = group;
        save.operations.push_back(purchase);
        save.vehicles.push_back(taken);
    }
    if (deposit >= 1) save.deposits[entry.id] = deposit;
    return save;
}

// save runs here, so a refusal reaches the caller at once and not when the call is run. The call
// owns the result and does not need this form to live on.
VehicleStoreCall VehicleOperationState::storeCall(const VehicleOperationTyped& typed) const {
    VehicleOperationSave stored = save(typed);
    return [stored = std::move(stored)](Ledger& ledger) -> std::optional<RecordSet> {
        return VehicleLedger(ledger).saveVehicleOperations(stored.operations, stored.deposits, stored.vehicles);
    };
}

} // namespace app
