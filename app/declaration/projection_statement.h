#pragma once

#include <string>
#include <vector>

#include "app/reports/fiscal_view.h"
#include "app/reports/report_data.h"
#include "app/store/entry_view.h"

namespace app::projection {

// The statement's hand-filled lines with the asset book's depreciation, once
// the asset report is complete (else the line stays open).
ManualValues withAssetDepreciation(ManualValues manual, const FiscalView& view);
// Both inventories and the own use are given (0 included).
bool inventoryGiven(const ManualValues& manual);
// The business's 専従者給与 expenses of the year, by id: a blue return pays
// them through its family workers, never on a statement line; a white return
// cannot deduct them as an expense at all.
std::vector<std::string> familySalaryEntries(const EntryView& business, int year);

} // namespace app::projection
