/*
 * Holds the books and swaps or gives them up through one release path. Old assets, vehicles and
 * entries leave together with the figures and summary derived from them, which the caller passes
 * in as standing. The shown entries stay as constructed until releaseAll, while take replaces only
 * the entries the statement reads.
 */
#include "app/reports/preparation_books.h"

#include <utility>

namespace app {

// entries_ is copied from shownEntries_, which relies on shownEntries_ being declared first in the
// class.
PreparationBooks::PreparationBooks(EntryList entries, Business business, std::vector<FixedAsset> assets,
                                   std::vector<Vehicle> vehicles, std::map<int, RentalSection> rentals,
                                   std::string mark, Release release, std::function<bool()> storeOpen)
    : business_(std::move(business)), release_(std::move(release)), storeOpen_(std::move(storeOpen)),
      shownEntries_(std::move(entries)), entries_(shownEntries_), assets_(std::move(assets)),
      vehicles_(std::move(vehicles)), rentals_(std::move(rentals)), mark_(std::move(mark)) {}

std::optional<RentalSection> PreparationBooks::rentalOf(int year) const {
    const auto found = rentals_.find(year);
    if (found == rentals_.end()) return std::nullopt;
    return found->second;
}

// An empty rental removes the year's section.
void PreparationBooks::setRental(int year, std::optional<RentalSection> rental) {
    if (rental)
        rentals_[year] = std::move(*rental);
    else
        rentals_.erase(year);
}

void PreparationBooks::take(std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles, EntryList entries,
                            std::string mark, PreparationReleased standing) {
    // Each exchange puts the new books in place before the callback runs, but the mark and
    // revision change only after it returns.
    release({std::exchange(assets_, std::move(assets)), std::exchange(vehicles_, std::move(vehicles)),
             std::exchange(entries_, std::move(entries)), std::move(standing.figures), std::move(standing.summary)});
    mark_ = std::move(mark);
    ++revision_;
}

void PreparationBooks::releaseAll(PreparationReleased standing) {
    release({std::move(assets_), std::move(vehicles_), std::move(entries_), std::move(standing.figures),
             std::move(standing.summary)});
    // The entries shown go the same way, apart from the books they share.
    PreparationReleased shown;
    shown.entries = std::move(shownEntries_);
    release(std::move(shown));
}

void PreparationBooks::release(PreparationReleased released) {
    // Without a callback, the by-value parameter frees its contents when this call ends.
    if (release_) release_(std::move(released));
}

} // namespace app
