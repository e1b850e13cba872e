#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/preparation_figure_cache.h"
#include "app/reports/rental_section.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"

namespace app {

// The books the Prepare screen stands on: the business, the entries shown
// (whose years are offered) and the entries the statement reads, the
// registered assets and vehicles, each year's rental section, the store's
// change mark they were read at and a count of their changes. What they
// replace is freed where the release says (none: in place).
class PreparationBooks {
public:
    using Release = std::function<void(PreparationReleased)>;

    PreparationBooks(EntryList entries, Business business, std::vector<FixedAsset> assets,
                     std::vector<Vehicle> vehicles, std::map<int, RentalSection> rentals, std::string mark,
                     Release release, std::function<bool()> storeOpen);
    PreparationBooks(const PreparationBooks&) = delete;
    PreparationBooks& operator=(const PreparationBooks&) = delete;

    // A store is there to read and write.
    bool hasStore() const { return storeOpen_ && storeOpen_(); }
    const Business& business() const noexcept { return business_; }
    const EntryList& shownEntries() const noexcept { return shownEntries_; }
    const EntryList& entries() const noexcept { return entries_; }
    const std::vector<FixedAsset>& assets() const noexcept { return assets_; }
    bool hasAssets() const noexcept { return !assets_.empty(); }
    const std::vector<Vehicle>& vehicles() const noexcept { return vehicles_; }
    // The store's change mark the entries were read at; empty when not known.
    const std::string& mark() const noexcept { return mark_; }
    // Counts every change of the registered assets or the entries.
    std::uint64_t revision() const noexcept { return revision_; }
    std::optional<RentalSection> rentalOf(int year) const;
    void setRental(int year, std::optional<RentalSection> rental);

    // Books read again: the old ones are freed with what stood on them.
    void take(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries, std::string mark,
              PreparationReleased standing);
    // Frees the books with what stands on them, then the entries shown.
    void releaseAll(PreparationReleased standing);
    void release(PreparationReleased released);

private:
    Business business_;
    Release release_;
    std::function<bool()> storeOpen_;
    EntryList shownEntries_;
    EntryList entries_;
    std::vector<FixedAsset> assets_;
    std::vector<Vehicle> vehicles_;
    std::map<int, RentalSection> rentals_;
    std::string mark_;
    std::uint64_t revision_ = 0;
};

} // namespace app
