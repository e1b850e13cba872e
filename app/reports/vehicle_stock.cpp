/*
 * Both overloads pass their entries and instant straight to vehicleInventory, so no valuation rule
 * lives here.
 */
#include "app/reports/vehicle_stock.h"

#include "app/vehicles/vehicle_account.h"

namespace app {

std::int64_t entryVehicleStock(const std::vector<Entry>& entries, const core::DateTime& instant) {
    return vehicleInventory(entries, instant);
}

std::int64_t entryVehicleStock(const EntryRefs& entries, const core::DateTime& instant) {
    return vehicleInventory(entries, instant);
}

// Steps back from local midnight: 2025 gives 2024-12-31 23:59:59.999999.
core::DateTime endOfYearBefore(int year) { return core::DateTime::local(year, 1, 1).addMicroseconds(-1); }

} // namespace app
