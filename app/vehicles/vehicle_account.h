#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/store/entry.h"
#include "app/store/entry_view.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"

namespace app {

// The operation codes an entry of the vehicle book carries in "vehicleKind".
bool isVehicleOperationCode(std::string_view code) noexcept;
// "purchase", "stock-initial" or "stock-return": the vehicle is in stock from it.
bool isPurchaseLike(std::string_view code) noexcept;
// "sale" or "disposal": the vehicle has left the book's stock for good.
bool isSaleLike(std::string_view code) noexcept;

// The figures of one vehicle, built on demand from the entries of the books.
class VehicleAccount {
public:
    // Keeps the entries of this vehicle, oldest first; any entries may be given.
    VehicleAccount(Vehicle vehicle, const std::vector<Entry>& entries);

    const Vehicle& vehicle() const noexcept { return vehicle_; }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

    std::vector<Entry> purchases() const;
    std::vector<Entry> sales() const;
    // Revenue and costs count only since the last return to stock, which
    // starts a new account for the vehicle.
    std::int64_t revenue() const;
    std::int64_t costs() const;
    std::int64_t purchase() const;
    std::int64_t margin() const;

private:
    const Entry* lastReturn() const;
    std::vector<const Entry*> cycle() const;

    Vehicle vehicle_;
    std::vector<Entry> entries_;
};

// The stock value of every vehicle at the instant, in whole yen: a purchase
// and the capitalised costs build a vehicle's value, a sale, disposal or move
// out of stock ends it, an opening or return sets it to its basis. Costs of
// the same instant count before the sale that ends the value.
std::int64_t vehicleInventory(const std::vector<Entry>& entries, const core::DateTime& instant);
std::int64_t vehicleInventory(const EntryRefs& entries, const core::DateTime& instant);

// What moved the vehicle stock after `from` up to `to`, valued as
// vehicleInventory values it: opening + bought + entered − sold − toAssets −
// toOwnUse = closing.
struct VehicleStockMovements {
    std::int64_t opening = 0;  // held at `from`
    std::int64_t bought = 0;   // purchases and capitalised costs
    std::int64_t entered = 0;  // set by an opening marker or a private vehicle's return
    std::int64_t sold = 0;     // the stock value a sale or a disposal (a scrap for 0 too) ends
    std::int64_t toAssets = 0; // moved to the business's own assets: a reduction of purchases
    std::int64_t toOwnUse = 0; // taken for private use
    std::int64_t closing = 0;  // held at `to`

    friend bool operator==(const VehicleStockMovements&, const VehicleStockMovements&) = default;
};
VehicleStockMovements vehicleStockMovements(const std::vector<Entry>& entries, const core::DateTime& from,
                                            const core::DateTime& to);
VehicleStockMovements vehicleStockMovements(const EntryRefs& entries, const core::DateTime& from,
                                            const core::DateTime& to);

} // namespace app
