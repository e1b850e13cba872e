/*
 * Turns cash entries into what a report shows: the matching entries in order, the caption of their
 * period and the choices its filter offers. The functions share no state and work on copies, so
 * the caller's entries keep their order.
 */
#include "app/reports/cash_flow_report.h"

#include <algorithm>
#include <map>

#include "app/i18n/app_language.h"

namespace app {

std::vector<Entry> cashFlowReport(const std::vector<Entry>& cashEntries, const ReportFilter& filter) {
    std::vector<Entry> report;
    std::copy_if(cashEntries.begin(), cashEntries.end(), std::back_inserter(report),
                 [&](const Entry& entry) { return filter.matches(entry); });
    // Stability matters here: entries on the same side with the same date stay in the order they
    // came in.
    std::stable_sort(report.begin(), report.end(), [](const Entry& a, const Entry& b) {
        if (a.isIncome != b.isIncome) return a.isIncome;
        return a.date < b.date;
    });
    return report;
}

ReportFilter monthlyReportFilter(const ReportFilter& filter, int currentMonth) {
    return ReportFilter{filter.year, filter.month.value_or(currentMonth)};
}

std::string reportPeriod(const ReportFilter& filter) {
    if (!filter.month) return app::tr("Ano {0}", {std::to_string(filter.year)});
    const int month = *filter.month;
    return std::string(month < 10 ? "0" : "") + std::to_string(month) + "/" + std::to_string(filter.year);
}

std::vector<FilterChoice> filterChoices(const std::vector<Entry>& entries,
                                        const std::function<std::optional<std::string>(const Entry&)>& idOf,
                                        const std::function<std::string(const Entry&)>& labelOf) {
    std::vector<FilterChoice> choices;
    std::map<std::string, std::size_t> placeOf;
    for (const Entry& entry : entries) {
        const std::optional<std::string> id = idOf(entry);
        if (!id) continue;
        // The map holds the index of an id in choices, so a repeat finds its row again. For ids A,
        // B, A the second A adds nothing and only overwrites the label at index 0.
        const auto [place, added] = placeOf.emplace(*id, choices.size());
        if (added) choices.emplace_back(*id, std::string());
        choices[place->second].second = labelOf(entry);
    }
    return choices;
}

} // namespace app
