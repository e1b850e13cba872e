#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/report_data.h"

class QWidget;

namespace app {

using EntryLabelOf = std::function<std::string(const Entry&)>;

// The dialog "Filtro do relatório": year, month, side, activity and
// category, the last two offered from the given entries. Answers the new
// filter, or none when cancelled.
std::optional<ReportFilter> chooseReportFilter(QWidget* parent, const ReportFilter& filter,
                                               const std::vector<int>& years, const std::vector<Entry>& entries,
                                               const EntryLabelOf& activityLabel, const EntryLabelOf& categoryLabel);

} // namespace app
