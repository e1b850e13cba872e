/*
 * Builds the year's figures during construction, each step working on the entries the one before
 * it left. Rental entries go first, then operations of unknown vehicles, then the asset report
 * adjusts the rest, and the statement, the blue share and the vehicle stock are drawn from that
 * result. Changing the order of these steps would change the figures. Afterwards the members are
 * only read.
 */
#include "app/reports/fiscal_view.h"

#include <utility>

#include "app/reports/vehicle_stock.h"
#include "core/yen.h"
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

FiscalView::RentalSplit FiscalView::splitRental(std::shared_ptr<const EntryView> entries,
                                                const std::optional<RentalSection>& rental) {
    RentalSplit split;
    if (!rental) {
        // Rental income without a rental section stays in the business, and
        // the return asks for the section.
        for (const Entry& entry : *entries)
            if (entry.isIncome && entry.category && isRentalIncomeCategory(*entry.category)) {
                split.incomeUnregistered = true;
                break;
            }
        // The pointer is given away only here, because the loop above still reads through it.
        split.business = std::move(entries);
        return split;
    }
    const std::unordered_set<std::string> linked(rental->expenseEntryIds.begin(), rental->expenseEntryIds.end());
    std::unordered_set<std::string> found;
    auto business = std::make_shared<EntryView>();
    business->keep(entries);
    business->reserve(entries->size());
    for (const Entry& entry : *entries) {
        // Income is taken by its category alone, linked or not, while an expense is taken only
        // when the section links its id.
        const bool rentalIncome = entry.isIncome && entry.category && isRentalIncomeCategory(*entry.category);
        const bool rentalExpense = !entry.isIncome && linked.contains(entry.id);
        if (rentalExpense) found.insert(entry.id);
        if (rentalIncome || rentalExpense)
            split.rental.push_back(entry);
        else
            business->push_back(entry);
    }
    // A linked id counts as found only if it belongs to an expense. With e1 and e2 linked and only
    // e1 present, or e2 present as income, expenseMissing is set.
    for (const std::string& id : rental->expenseEntryIds)
        if (!found.contains(id)) split.expenseMissing = true;
    split.business = std::move(business);
    return split;
}

// Members are initialised in the order the class declares them, not the order written here. split_
// reads rental_, unbooked_ reads split_, and report_ reads entries_, so moving a declaration could
// make one read another before it exists.
FiscalView::FiscalView(std::vector<FixedAsset> assets, std::shared_ptr<const EntryView> entries,
                       const std::vector<Vehicle>& vehicles, int year, bool blue, std::optional<RentalSection> rental)
    : year_(year), blue_(blue), rental_(std::move(rental)), split_(splitRental(std::move(entries), rental_)),
      unbooked_(operationsWithoutVehicle(*split_.business, vehicles)),
      entries_(bookedOnly(split_.business, unbooked_)), report_(std::move(assets), blue, *entries_, year) {
    // Until this line entries_ holds the booked entries report_ was built from; from here on it
    // holds the fiscal ones. Whatever is built below depends on that switch.
    entries_ = report_.fiscalView(entries_);
    statement_ = std::make_shared<const StatementEntries>(entries_, year);
    if (blue) blueEntries_ = std::make_shared<const BlueMirrorEntries>(entries_, year);
    EntryRefs operations;
    for (const Entry& entry : *entries_)
        if (entry.vehicleId) operations.push_back(entry);
    // The operations are not narrowed to the year; the two dates bound it instead. For 2025 they
    // are the ends of 2024 and 2025.
    vehicleStock_ = vehicleStockMovements(operations, endOfYearBefore(year), endOfYearBefore(year + 1));
}

std::shared_ptr<const FiscalView> FiscalView::ofBooks(std::vector<FixedAsset> assets, const EntryList& commercial,
                                                      const std::vector<Vehicle>& vehicles, int year, bool blue,
                                                      std::optional<RentalSection> rental) {
    return std::make_shared<const FiscalView>(std::move(assets), EntryView::whole(commercial), vehicles, year, blue,
                                              std::move(rental));
}

bool FiscalView::rentalAsset(const FixedAsset& asset) const {
    return rentalTakesCharge(rental_, asset);
}

// Works by subtraction: with 300000 of depreciation in the report and a rental asset charged
// 120000, the business keeps 180000.
std::int64_t FiscalView::businessDepreciation() const {
    core::Yen rental;
    for (const AssetYear* row : report_.validRows())
        if (rentalAsset(row->asset)) rental += core::Yen(row->businessCharge);
    return (core::Yen(report_.depreciation()) - rental).value();
}

} // namespace app
