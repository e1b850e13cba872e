#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_form_state.h"
#include "core/civil_time.h"

namespace app {

// An operation of a vehicle as typed (yen and counts already read).
struct VehicleOperationTyped {
    std::string description;
    std::string contact;
    std::int64_t amount = 0;
    bool trading = false;
    std::string tradeName;
    std::string tradeChassis;
    std::string tradePlate;
    std::int64_t tradeValue = 0;
    bool credit = false;
    std::int64_t deposit = 0;
    std::int64_t parts = 0;
    std::optional<std::string> accountId;
    // A cost added to the stock's cost ("Somar ao custo do estoque").
    bool stockCost = false;
};

// What an operation stores: its entries (a trade-in adds the purchase of
// the vehicle taken), the deposits paid by entry and the vehicles it adds.
struct VehicleOperationSave {
    std::vector<Entry> operations;
    std::map<std::string, std::int64_t> deposits;
    std::vector<Vehicle> vehicles;
};

// The operation form apart from its widgets: the kind ("purchase", "cost",
// "sale", "service" or "disposal") and what follows from it, the dates the
// buttons pick, the cost kind chosen with its expense category, and what a
// save stores.
class VehicleOperationState {
public:
    VehicleOperationState(Vehicle vehicle, std::string kind, const std::vector<Entry>& entries);

    const std::string& kind() const { return kind_; }
    const Vehicle& vehicle() const { return vehicle_; }
    // Money received: a sale, a service or a disposal.
    bool income() const { return income_; }
    // A cost may go to the stock's cost only for a resale vehicle not sold yet.
    bool stockCostOffered() const { return resale_; }
    bool stockCostByDefault() const { return resale_ && !sold_; }
    core::DateTime& date() { return date_; }
    core::DateTime& firstDue() { return firstDue_; }

    const std::string& costKind() const { return costKind_; }
    const std::string& expenseCategory() const { return expenseCategory_; }
    // Takes a cost kind: its expense category, and answers whether its cost
    // goes to the stock now (none for an unknown kind).
    std::optional<bool> chooseCostKind(const std::string& id);
    void chooseExpenseCategory(std::string category) { expenseCategory_ = std::move(category); }

    // The description the form opens with.
    std::string initialDescription() const;
    // The description's room: the stored text adds " • " and the vehicle's
    // name, so a valid form always saves.
    int descriptionRoom() const;

    // What the operation stores; refuses an amount, trade-in, deposit or
    // instalments that do not fit.
    VehicleOperationSave save(const VehicleOperationTyped& typed) const;
    VehicleStoreCall storeCall(const VehicleOperationTyped& typed) const;

private:
    Vehicle vehicle_;
    std::string kind_;
    bool income_;
    bool resale_;
    bool sold_;
    std::string id_;
    std::string tradeId_;
    core::DateTime date_ = core::DateTime::nowLocal();
    core::DateTime firstDue_ = core::DateTime::nowLocal();
    std::string costKind_ = "parts";
    std::string expenseCategory_ = "仕入金額";
};

} // namespace app
