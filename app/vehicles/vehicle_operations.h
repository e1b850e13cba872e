#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/store/entry.h"
#include "app/store/vehicles.h"

namespace app {

// The ids of the entries that name a vehicle no record of `vehicles` holds
// (deleted, or not yet received from another device): without its vehicle an
// operation's amount and stock value cannot be checked, so it is not booked.
template <class Entries>
std::unordered_set<std::string> operationsWithoutVehicle(const Entries& entries, const std::vector<Vehicle>& vehicles) {
    std::unordered_set<std::string_view> held;
    for (const Vehicle& vehicle : vehicles) held.insert(vehicle.id);
    std::unordered_set<std::string> missing;
    for (const Entry& entry : entries) {
        if (entry.vehicleId && !held.contains(*entry.vehicleId)) missing.insert(entry.id);
    }
    return missing;
}

// The vehicle operations of `entries` whose vehicle a record of `vehicles`
// holds: the ones the vehicle book values, as the fiscal view counts them.
template <class Entries>
std::vector<Entry> bookedVehicleEntries(const Entries& entries, const std::vector<Vehicle>& vehicles) {
    std::unordered_set<std::string_view> held;
    for (const Vehicle& vehicle : vehicles) held.insert(vehicle.id);
    std::vector<Entry> booked;
    for (const Entry& entry : entries)
        if (entry.vehicleId && held.contains(*entry.vehicleId)) booked.push_back(entry);
    return booked;
}

} // namespace app
