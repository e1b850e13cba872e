#include <algorithm>

#include "app/store/ledger.h"

namespace app {

std::vector<Entry> Ledger::readEntries() const {
    std::vector<Entry> entries;
    for (const Record& record : readRecords("lancamento-")) {
        if (isDeleted(record.second)) continue;
        entries.push_back(entryFromRecord(record.first, record.second));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return entries;
}

} // namespace app
