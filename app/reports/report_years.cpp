/*
 * Collects the local years of entries in a descending set, which drops duplicates and sorts as it
 * fills.
 */
#include "app/reports/report_years.h"

#include <functional>
#include <set>

namespace app {

std::vector<int> reportYears(const std::vector<Entry>& entries) {
    return reportYears(entries, core::DateTime::nowLocal());
}

std::vector<int> reportYears(const std::vector<Entry>& entries, const core::DateTime& now) {
    // Starting from the current year keeps the result from being empty when there are no entries.
    std::set<int, std::greater<>> years{now.toLocal().year()};
    for (const auto& entry : entries) years.insert(entry.date.toLocal().year());
    return {years.begin(), years.end()};
}

std::vector<int> reportYears(const std::vector<Entry>& entries, Usage usage) {
    std::set<int, std::greater<>> years{core::DateTime::nowLocal().toLocal().year()};
    for (const auto& entry : entries) {
        if (entry.usage == usage) years.insert(entry.date.toLocal().year());
    }
    return {years.begin(), years.end()};
}

} // namespace app
