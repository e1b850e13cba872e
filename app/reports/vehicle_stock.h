#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/store/entry.h"
#include "core/civil_time.h"

namespace app {

// The stock value of every vehicle at an instant, in whole yen. The reports
// read the vehicle stock through this one function; it is the vehicle book's
// own valuation unless a test installs another.
using VehicleStockValue = std::function<std::int64_t(const std::vector<Entry>&, const core::DateTime&)>;

// The vehicle book's stock value of the entries at the instant
// (vehicleInventory).
std::int64_t entryVehicleStock(const std::vector<Entry>& entries, const core::DateTime& instant);

// The valuation in use; vehicleInventory unless another was installed.
const VehicleStockValue& vehicleStockValue();
void setVehicleStockValue(VehicleStockValue value);

// The last microsecond of the year before `year`, local time.
core::DateTime endOfYearBefore(int year);

} // namespace app
