#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/store/entry.h"
#include "core/civil_time.h"

namespace app {

// The stock value of every vehicle at an instant, in whole yen. The reports
// read the vehicle stock through this one function so that the vehicle book
// can supply its own valuation; until then the stored vehicle fields of the
// entries are valued directly (entryVehicleStock).
using VehicleStockValue = std::function<std::int64_t(const std::vector<Entry>&, const core::DateTime&)>;

// Values the vehicle fields of the entries dated up to the instant: a sale,
// disposal or move out of stock ends a vehicle's value, an opening or return
// sets it to its basis (the amount when none), and capitalised expenses add
// to it. Same-instant entries count costs before the sale that ends them.
std::int64_t entryVehicleStock(const std::vector<Entry>& entries, const core::DateTime& instant);

// The valuation in use; entryVehicleStock unless another was installed.
const VehicleStockValue& vehicleStockValue();
void setVehicleStockValue(VehicleStockValue value);

// The last microsecond of the year before `year`, local time.
core::DateTime endOfYearBefore(int year);

} // namespace app
