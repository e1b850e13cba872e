#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/shell/pdf_model.h"
#include "app/store/business.h"
#include "app/store/entry.h"

namespace app {

// The cash-flow report of the chosen entries on portrait pages with 32-point
// margins: the business's logo and name on every page, the totals, the result boxed in
// red when negative, and the table of entries with its header repeated.
pdf::Document cashFlowReportDocument(const std::function<std::string(const Entry&)>& entryCategoryLabel,
                                     const Business& business, const std::vector<Entry>& entries,
                                     const std::string& period, pdf::PageFormat format = pdf::PageFormat::a4(
                                                                    pdf::Orientation::portrait, 32));

// "relatorio-2026-03.pdf" for a month, "relatorio-2026.pdf" for a year.
std::string cashFlowReportFileName(int year, std::optional<int> month);

} // namespace app
