#pragma once

#include <cstdint>
#include <vector>

#include "app/store/entry.h"
#include "app/store/entry_view.h"
#include "core/civil_time.h"

namespace app {

// The stock value of every vehicle at an instant, in whole yen: the vehicle
// book's own valuation (vehicleInventory). The reports read the vehicle stock
// through this one function.
std::int64_t entryVehicleStock(const std::vector<Entry>& entries, const core::DateTime& instant);
std::int64_t entryVehicleStock(const EntryRefs& entries, const core::DateTime& instant);

// The last microsecond of the year before `year`, local time.
core::DateTime endOfYearBefore(int year);

} // namespace app
