/*
 * Works out vehicle figures from ledger entries in two separate ways. An account filters and sorts
 * one vehicle's entries when it is built, then computes revenue, costs, purchase and margin afresh
 * on each call, counting from the last return to stock. The stock functions take the entries of
 * many vehicles and replay them in time order through one shared walk, which keeps a running value
 * per vehicle. Inventory sums the final values; movements also put each change after the opening
 * instant under a heading.
 */
#include "app/vehicles/vehicle_account.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "app/store/finance.h"

namespace app {

namespace {

constexpr std::array<std::string_view, 9> kOperationCodes = {
    "purchase", "cost", "sale", "service", "disposal",
    "stock-initial", "stock-return", "stock-out-business", "stock-out-personal"};

// The view points into the entry's own string, so the entry must outlive it. An entry without a
// kind gives an empty code, which matches none of the codes.
std::string_view codeOf(const Entry& entry) {
    return entry.vehicleKind ? std::string_view(*entry.vehicleKind) : std::string_view();
}

bool endsStock(std::string_view code) {
    return isSaleLike(code) || code == "stock-out-business" || code == "stock-out-personal";
}

// Entries of one instant: costs before the moves that end a value.
int sameInstantRank(std::string_view code) {
    if (code == "cost") return 1;
    // Rank 0 goes first: a purchase of 500,000, a capitalised cost of 30,000 and a sale at one
    // instant are walked in that order, so the sale ends 530,000.
    return endsStock(code) ? 2 : 0;
}

std::int64_t basisOf(const Entry& entry) { return entry.vehicleBasis.value_or(entry.amount); }

} // namespace

bool isVehicleOperationCode(std::string_view code) noexcept {
    return std::find(kOperationCodes.begin(), kOperationCodes.end(), code) != kOperationCodes.end();
}

bool isPurchaseLike(std::string_view code) noexcept {
    return code == "purchase" || code == "stock-initial" || code == "stock-return";
}

bool isSaleLike(std::string_view code) noexcept { return code == "sale" || code == "disposal"; }

VehicleAccount::VehicleAccount(Vehicle vehicle, const std::vector<Entry>& entries) : vehicle_(std::move(vehicle)) {
    for (const Entry& entry : entries) {
        if (entry.vehicleId == vehicle_.id) entries_.push_back(entry);
    }
    // The sort is stable, so entries of one instant keep the order they were given in.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.date < b.date; });
}

std::vector<Entry> VehicleAccount::purchases() const {
    std::vector<Entry> found;
    for (const Entry& entry : entries_) {
        if (isPurchaseLike(codeOf(entry))) found.push_back(entry);
    }
    return found;
}

std::vector<Entry> VehicleAccount::sales() const {
    std::vector<Entry> found;
    for (const Entry& entry : entries_) {
        if (isSaleLike(codeOf(entry))) found.push_back(entry);
    }
    return found;
}

const Entry* VehicleAccount::lastReturn() const {
    const Entry* last = nullptr;
    for (const Entry& entry : entries_) {
        // On equal dates the later one in the list wins. The pointer is into entries_, so it holds
        // only while this account exists unchanged.
        if (codeOf(entry) == "stock-return" && (!last || entry.date >= last->date)) last = &entry;
    }
    return last;
}

std::vector<const Entry*> VehicleAccount::cycle() const {
    const Entry* since = lastReturn();
    std::vector<const Entry*> kept;
    for (const Entry& entry : entries_) {
        // Entries at the very instant of the return are kept, on whichever side of it they were
        // sorted.
        if (!since || entry.date >= since->date) kept.push_back(&entry);
    }
    return kept;
}

std::int64_t VehicleAccount::revenue() const {
    std::int64_t total = 0;
    for (const Entry* entry : cycle()) {
        // A move to private use is left out even when it is booked as income.
        if (entry->isIncome && codeOf(*entry) != "stock-out-personal") total = addYen(total, entry->amount);
    }
    return total;
}

std::int64_t VehicleAccount::costs() const {
    std::int64_t total = 0;
    for (const Entry* entry : cycle()) {
        const std::string_view code = codeOf(*entry);
        // Capitalised costs count here too, since purchase() adds up purchase-like entries alone;
        // counting those here as well would take the price off the margin twice.
        if (entry->isIncome || isPurchaseLike(code) || code == "stock-out-business") continue;
        total = addYen(total, entry->amount);
    }
    return total;
}

std::int64_t VehicleAccount::purchase() const {
    // After a return its basis replaces the earlier purchases: a vehicle bought for 500,000 and
    // returned at 300,000 counts as 300,000.
    if (const Entry* back = lastReturn()) return basisOf(*back);
    std::int64_t total = 0;
    for (const Entry& entry : entries_) {
        if (isPurchaseLike(codeOf(entry))) total = addYen(total, basisOf(entry));
    }
    return total;
}

// A sale of 800,000 with a purchase of 500,000 and costs of 60,000 leaves 240,000.
std::int64_t VehicleAccount::margin() const { return addYen(addYen(revenue(), -purchase()), -costs()); }

namespace {

// Walks the vehicle entries up to the instant in the order the stock is
// valued in, handing each one to step with the value its vehicle held
// before it and the value it leaves; returns the values at the end.
template <class Entries, class Step>
std::map<std::string, std::int64_t> walkStock(const Entries& entries, const core::DateTime& instant, Step step) {
    std::vector<const Entry*> held;
    for (const Entry& entry : entries) {
        if (entry.vehicleId && entry.date <= instant) held.push_back(&entry);
    }
    std::sort(held.begin(), held.end(), [](const Entry* a, const Entry* b) {
        if (a->date != b->date) return a->date < b->date;
        const int rankA = sameInstantRank(codeOf(*a)), rankB = sameInstantRank(codeOf(*b));
        if (rankA != rankB) return rankA < rankB;
        // The id settles what date and rank leave equal, so the result does not depend on the
        // order the entries came in.
        return a->id < b->id;
    });
    std::map<std::string, std::int64_t> values;
    for (const Entry* entry : held) {
        const std::string_view code = codeOf(*entry);
        std::int64_t& value = values[*entry->vehicleId];
        const std::int64_t before = value;
        if (endsStock(code)) {
            value = 0;
        } else if (code == "stock-initial" || code == "stock-return") {
            // Sets the value instead of adding to it, so whatever the vehicle held before is
            // replaced.
            value = basisOf(*entry);
        } else if (entry->vehicleStockCost && !entry->isIncome) {
            // The flag decides, not the code: a cost without it leaves the value as it was.
            value = addYen(value, entry->amount);
        }
        step(*entry, code, before, value);
    }
    return values;
}

std::int64_t totalValue(const std::map<std::string, std::int64_t>& values) {
    std::int64_t total = 0;
    for (const auto& [id, value] : values) total = addYen(total, value);
    return total;
}

template <class Entries>
std::int64_t inventoryOf(const Entries& entries, const core::DateTime& instant) {
    return totalValue(walkStock(entries, instant, [](const Entry&, std::string_view, std::int64_t, std::int64_t) {}));
}

template <class Entries>
VehicleStockMovements movementsOf(const Entries& entries, const core::DateTime& from, const core::DateTime& to) {
    VehicleStockMovements moved;
    const auto values = walkStock(entries, to, [&](const Entry& entry, std::string_view code, std::int64_t before,
                                                   std::int64_t after) {
        // Earlier entries are still walked, so that `before` is right, but they belong to the
        // opening. So does an entry exactly at `from`, because the inventory includes its own
        // instant.
        if (entry.date <= from) return;
        const auto add = [](std::int64_t& sum, std::int64_t amount) { sum = addYen(sum, amount); };
        if (isSaleLike(code)) {
            add(moved.sold, before);
        } else if (code == "stock-out-business") {
            add(moved.toAssets, before);
        } else if (code == "stock-out-personal") {
            add(moved.toOwnUse, before);
        } else if (code == "stock-initial" || code == "stock-return") {
            // Negative when the value is set lower: from 500,000 to 450,000 enters as -50,000.
            add(moved.entered, subYen(after, before));
        } else {
            add(moved.bought, subYen(after, before));
        }
    });
    // With 500,000 held at `from`, then 40,000 capitalised and a sale: 500,000 + 40,000 - 540,000
    // = 0, the closing value.
    moved.opening = inventoryOf(entries, from);
    moved.closing = totalValue(values);
    return moved;
}

} // namespace

std::int64_t vehicleInventory(const std::vector<Entry>& entries, const core::DateTime& instant) {
    return inventoryOf(entries, instant);
}

std::int64_t vehicleInventory(const EntryRefs& entries, const core::DateTime& instant) {
    return inventoryOf(entries, instant);
}

VehicleStockMovements vehicleStockMovements(const std::vector<Entry>& entries, const core::DateTime& from,
                                            const core::DateTime& to) {
    return movementsOf(entries, from, to);
}

VehicleStockMovements vehicleStockMovements(const EntryRefs& entries, const core::DateTime& from,
                                            const core::DateTime& to) {
    return movementsOf(entries, from, to);
}

} // namespace app
