#include "app/reports/vehicle_stock.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace app {
namespace {

int sameInstantRank(const std::optional<std::string>& kind) {
    if (!kind) return 0;
    if (*kind == "cost") return 1;
    if (*kind == "sale" || *kind == "disposal" || *kind == "stock-out-business" || *kind == "stock-out-personal")
        return 2;
    return 0;
}

bool endsStock(std::string_view kind) {
    return kind == "sale" || kind == "disposal" || kind == "stock-out-business" || kind == "stock-out-personal";
}

VehicleStockValue& installed() {
    static VehicleStockValue value = entryVehicleStock;
    return value;
}

} // namespace

std::int64_t entryVehicleStock(const std::vector<Entry>& entries, const core::DateTime& instant) {
    std::vector<const Entry*> held;
    for (const auto& entry : entries)
        if (entry.vehicleId && entry.date <= instant) held.push_back(&entry);
    std::stable_sort(held.begin(), held.end(), [](const Entry* a, const Entry* b) {
        if (a->date != b->date) return a->date < b->date;
        const int rankA = sameInstantRank(a->vehicleKind), rankB = sameInstantRank(b->vehicleKind);
        if (rankA != rankB) return rankA < rankB;
        return a->id < b->id;
    });
    std::map<std::string, std::int64_t> values;
    for (const Entry* entry : held) {
        const std::string kind = entry->vehicleKind.value_or("");
        auto& value = values[*entry->vehicleId];
        if (endsStock(kind))
            value = 0;
        else if (kind == "stock-initial" || kind == "stock-return")
            value = entry->vehicleBasis.value_or(entry->amount);
        else if (entry->vehicleStockCost && !entry->isIncome)
            value += entry->amount;
    }
    std::int64_t total = 0;
    for (const auto& [id, value] : values) total += value;
    return total;
}

const VehicleStockValue& vehicleStockValue() { return installed(); }

void setVehicleStockValue(VehicleStockValue value) { installed() = value ? std::move(value) : entryVehicleStock; }

core::DateTime endOfYearBefore(int year) { return core::DateTime::local(year, 1, 1).addMicroseconds(-1); }

} // namespace app
