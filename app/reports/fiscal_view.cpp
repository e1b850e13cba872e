#include "app/reports/fiscal_view.h"

#include <utility>

#include "app/reports/vehicle_stock.h"

namespace app {

FiscalView::FiscalView(std::vector<FixedAsset> assets, std::shared_ptr<const EntryView> entries, int year, bool blue)
    : year_(year), blue_(blue), report_(std::move(assets), blue, *entries, year) {
    entries_ = report_.fiscalView(std::move(entries));
    statement_ = std::make_shared<const StatementEntries>(entries_, year);
    if (blue) blueEntries_ = std::make_shared<const BlueMirrorEntries>(entries_, year);
    EntryRefs vehicles;
    for (const Entry& entry : *entries_)
        if (entry.vehicleId) vehicles.push_back(entry);
    vehicleStock_ = vehicleStockMovements(vehicles, endOfYearBefore(year), endOfYearBefore(year + 1));
}

std::shared_ptr<const FiscalView> FiscalView::ofBooks(std::vector<FixedAsset> assets, const EntryList& commercial,
                                                      int year, bool blue) {
    return std::make_shared<const FiscalView>(std::move(assets), EntryView::whole(commercial), year, blue);
}

} // namespace app
