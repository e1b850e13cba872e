#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/reports/report_data.h"

namespace app {

// The entries a filter matches, income before expenses, each side oldest
// first.
std::vector<Entry> cashFlowReport(const std::vector<Entry>& cashEntries, const ReportFilter& filter);

// The filter of "one month": the filter's year and month, or the current
// month when it has none; every other criterion dropped.
ReportFilter monthlyReportFilter(const ReportFilter& filter, int currentMonth);

// "03/2026" for a month, the translated "Ano 2026" for a year.
std::string reportPeriod(const ReportFilter& filter);

// The choices of the filter dialog's activity or category list: each id once,
// at its first entry, labelled as its last entry is. Entries without an id
// give none.
using FilterChoice = std::pair<std::string, std::string>; // id, label
std::vector<FilterChoice> filterChoices(const std::vector<Entry>& entries,
                                        const std::function<std::optional<std::string>(const Entry&)>& idOf,
                                        const std::function<std::string(const Entry&)>& labelOf);

} // namespace app
