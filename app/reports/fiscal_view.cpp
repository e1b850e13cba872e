#include "app/reports/fiscal_view.h"

#include <utility>

#include "app/reports/vehicle_stock.h"
#include "app/vehicles/vehicle_operations.h"

namespace app {

namespace {

// The entries less the unbooked ones: the same view when none is unbooked,
// so a big book is not walked again.
std::shared_ptr<const EntryView> bookedOnly(std::shared_ptr<const EntryView> entries,
                                            const std::unordered_set<std::string>& unbooked) {
    if (unbooked.empty()) return entries;
    auto booked = std::make_shared<EntryView>();
    booked->keep(entries);
    booked->reserve(entries->size());
    for (const Entry& entry : *entries)
        if (!unbooked.contains(entry.id)) booked->push_back(entry);
    return booked;
}

} // namespace

FiscalView::FiscalView(std::vector<FixedAsset> assets, std::shared_ptr<const EntryView> entries,
                       const std::vector<Vehicle>& vehicles, int year, bool blue)
    : year_(year), blue_(blue), unbooked_(operationsWithoutVehicle(*entries, vehicles)),
      entries_(bookedOnly(std::move(entries), unbooked_)), report_(std::move(assets), blue, *entries_, year) {
    entries_ = report_.fiscalView(entries_);
    statement_ = std::make_shared<const StatementEntries>(entries_, year);
    if (blue) blueEntries_ = std::make_shared<const BlueMirrorEntries>(entries_, year);
    EntryRefs operations;
    for (const Entry& entry : *entries_)
        if (entry.vehicleId) operations.push_back(entry);
    vehicleStock_ = vehicleStockMovements(operations, endOfYearBefore(year), endOfYearBefore(year + 1));
}

std::shared_ptr<const FiscalView> FiscalView::ofBooks(std::vector<FixedAsset> assets, const EntryList& commercial,
                                                      const std::vector<Vehicle>& vehicles, int year, bool blue) {
    return std::make_shared<const FiscalView>(std::move(assets), EntryView::whole(commercial), vehicles, year, blue);
}

} // namespace app
