#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/rental_section.h"
#include "app/reports/report_data.h"
#include "app/store/entry_list.h"
#include "app/store/entry_view.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_account.h"

namespace app {

// The year's books as every place that shows or files their figures sees
// them, built once: the asset report, the fiscal entries (what the assets
// take of a payment taken out, one supplies expense per small asset added,
// every vehicle operation kept with the stock it moves whatever its amount),
// those entries placed on the statement's lines, the vehicle stock and what
// moved it, and for the blue return the blue statement's share. The
// statement lines, the grid, the Prepare screen and its worksheet, the
// mirrors, the review and the declaration's projection all read one of
// these; none of them picks the year's entries on its own. An operation of a
// vehicle that no record of the books holds is left out of every figure here
// (its amount and stock value cannot be checked) and named for review.
// With the return's rental section, its income and linked expenses leave the
// business entries first, and its assets' charges the business depreciation.
class FiscalView {
public:
    // `entries`: the commercial entries as the return counts them (their
    // amounts and categories as the declaration settled them), kept alive
    // by the view. Entries of other years may be among them: the vehicle
    // stock follows them from its start. `vehicles`: the vehicle records of
    // the books. `rental`: the return's rental section, when it has one.
    FiscalView(std::vector<FixedAsset> assets, std::shared_ptr<const EntryView> entries,
               const std::vector<Vehicle>& vehicles, int year, bool blue,
               std::optional<RentalSection> rental = std::nullopt);
    // Over the commercial entries of the opened books as they are.
    static std::shared_ptr<const FiscalView> ofBooks(std::vector<FixedAsset> assets, const EntryList& commercial,
                                                     const std::vector<Vehicle>& vehicles, int year, bool blue,
                                                     std::optional<RentalSection> rental = std::nullopt);
    FiscalView(const FiscalView&) = delete;
    FiscalView& operator=(const FiscalView&) = delete;

    int year() const noexcept { return year_; }
    bool blue() const noexcept { return blue_; }
    const AssetInventoryReport& assetReport() const noexcept { return report_; }
    // The asset book's depreciation less what the rental section takes.
    std::int64_t businessDepreciation() const;
    // The rental section the view was built with.
    const std::optional<RentalSection>& rental() const noexcept { return rental_; }
    // Whether the rental section takes this asset's charge (an asset expensed
    // at once stays in the business).
    bool rentalAsset(const FixedAsset& asset) const;
    // The entries the rental section took, in the books' order.
    const std::vector<Entry>& rentalEntries() const noexcept { return split_.rental; }
    // With a rental section: whether an expense it links is not among the
    // entries. Without one: whether the entries hold rental income.
    bool rentalExpenseMissing() const noexcept { return split_.expenseMissing; }
    bool rentalIncomeUnregistered() const noexcept { return split_.incomeUnregistered; }
    // The entries given less the rental section's, before the unbooked
    // operations and the assets are taken out.
    const std::shared_ptr<const EntryView>& businessEntries() const noexcept { return split_.business; }
    // The fiscal entries: what the return counts of each entry.
    const std::shared_ptr<const EntryView>& entries() const noexcept { return entries_; }
    // Every fiscal entry of the year on its statement line, the vehicle stock
    // at both ends of the year in the inventories.
    const std::shared_ptr<const StatementEntries>& statement() const noexcept { return statement_; }
    // The blue statement's share (without the family-worker salaries, which
    // it carries on a line of their own); none on a white view.
    const std::shared_ptr<const BlueMirrorEntries>& blueEntries() const noexcept { return blueEntries_; }
    // The statement lines the Prepare screen shows for the view's regime.
    const std::shared_ptr<const StatementEntries>& preparationStatement() const noexcept {
        return blueEntries_ ? blueEntries_->statement : statement_;
    }
    // The vehicle stock of the year and what moved it.
    const VehicleStockMovements& vehicleStock() const noexcept { return vehicleStock_; }
    // The ids of the entries left out for naming a vehicle the books do not
    // hold: each waits for review.
    const std::unordered_set<std::string>& unbookedVehicleOperations() const noexcept { return unbooked_; }

private:
    struct RentalSplit {
        std::shared_ptr<const EntryView> business;
        std::vector<Entry> rental;
        bool expenseMissing = false;
        bool incomeUnregistered = false;
    };
    static RentalSplit splitRental(std::shared_ptr<const EntryView> entries, const std::optional<RentalSection>& rental);

    int year_;
    bool blue_;
    std::optional<RentalSection> rental_;
    RentalSplit split_;
    std::unordered_set<std::string> unbooked_;
    // The entries given less the unbooked ones, then the fiscal entries.
    std::shared_ptr<const EntryView> entries_;
    AssetInventoryReport report_;
    std::shared_ptr<const StatementEntries> statement_;
    std::shared_ptr<const BlueMirrorEntries> blueEntries_;
    VehicleStockMovements vehicleStock_;
};

} // namespace app
