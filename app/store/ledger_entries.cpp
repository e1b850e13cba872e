#include <algorithm>

#include "app/store/ledger.h"

namespace app {

std::vector<Entry> Ledger::readEntries() const {
    std::vector<Entry> entries;
    for (const Record& record : readRecords("lancamento-")) {
        if (isDeleted(record.second)) continue;
        entries.push_back(entryFromRecord(record.first, record.second));
    }
    // Newest first; ties keep the folder's order. Sorting an index moves each
    // (large) entry once instead of O(n log n) times.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].date > entries[b].date; });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
    return sorted;
}

} // namespace app
