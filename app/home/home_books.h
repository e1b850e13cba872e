#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/home/dashboard.h"
#include "app/reports/rental_section.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"
#include "app/store/activity.h"
#include "app/store/entry_list.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"

namespace app {

// What the home screen derives from the books, built once per reading of
// them (off the UI thread) and shared, read-only, by every section.
struct HomeViews {
    // The dashboard's figures of every month and year.
    DashboardFigures dashboard;
    // Local years, newest first, each once: of the commercial entries and the
    // commercial cash entries; and of every entry and the commercial cash
    // entries. The current year is not added here.
    std::vector<int> commercialYears;
    std::vector<int> allYears;
    // Local years of the commercial entries alone, newest first.
    std::vector<int> commercialEntryYears;
    // The books' entries, shared.
    EntryList entries;

    // The entries of the commercial books, in order, for the reports: the
    // books' own list when every entry is commercial, else a list of the
    // copies. The home itself never shows it: it is worked out at the first
    // call, once, on whichever thread asks first (the cash list's worker
    // asks before the reports open).
    const EntryList& commercialEntries() const { return commercial_.get(entries); }
    // Whether it was asked for (and so worked out) already.
    bool commercialEntriesWorkedOut() const { return commercial_.ready(); }
    // Gives the list worked out elsewhere (a patch of an earlier one); only
    // before anyone asked.
    void giveCommercialEntries(EntryList list) { commercial_.give(std::move(list)); }
    // How many records of each local year the year lists are made of, so
    // that a change of a few records can be added and taken away without a
    // pass over the books: the commercial records of the cash view, every
    // entry, the commercial entries.
    std::map<int, std::size_t> cashYearCounts;
    std::map<int, std::size_t> entryYearCounts;
    std::map<int, std::size_t> commercialEntryYearCounts;

private:
    // Worked out at the first ask; a copy of the views starts unasked, since
    // the books it is copied for may differ.
    class LazyCommercial {
    public:
        LazyCommercial() = default;
        LazyCommercial(const LazyCommercial&) {}
        LazyCommercial& operator=(const LazyCommercial&) = delete;
        const EntryList& get(const EntryList& entries) const;
        void give(EntryList list);
        bool ready() const { return ready_.load(std::memory_order_acquire); }

    private:
        mutable std::once_flag once_;
        mutable EntryList list_;
        mutable std::atomic<bool> ready_{false};
    };
    LazyCommercial commercial_;
};

// The year lists of views worked out again from their counts.
void listYearsFromCounts(HomeViews& views);

// The books as the home screen last read them.
struct HomeBooks {
    std::optional<Business> business;
    EntryList entries; // all usages, newest date first; shared with finance
    std::vector<Contact> contacts;
    std::vector<Activity> storedActivities;
    std::vector<FixedAsset> assets;
    std::vector<Vehicle> vehicles; // live vehicles, in listing order
    // The years of the books whose stored return is a blue one: the
    // workspace's statements follow the return's regime.
    std::set<int> blueReturnYears;
    // The rental sections of those stored returns, by year: their income,
    // expenses and assets' charges are not the business's on the workspace.
    std::map<int, RentalSection> rentalSections;
    FinanceBook finance;
    std::optional<Ledger::BackupStatus> backupStatus;
    // The store's change mark taken before the read.
    std::string mark;
    // Filled by readBooks; books put together by hand have none until
    // homeViews works them out.
    std::shared_ptr<const HomeViews> views;
};

// The derived views of the books: the ones read with them, or else worked out now.
std::shared_ptr<const HomeViews> homeViews(const HomeBooks& books);

// What the home screen's sections share: the section shown, the year and
// month, and the history's filters (which a refresh may clear).
struct HomeSelection {
    int section = 0; // 0 dashboard, 1 history, 2 suppliers, 3 customers
    std::optional<int> selectedYear;
    int selectedMonth = 1;
    bool allYears = false;
    std::optional<std::string> activityFilter; // an activity id or "@sem-classificacao"
    std::optional<std::string> categoryFilter; // an official account key or "@sem-classificacao"
    std::string directorySearch;
};

// Clears filters that no commercial entry matches any longer.
void clearStaleFilters(HomeSelection& selection, const std::vector<Entry>& entries);

// What an opening produced: the ledger and its books, or the notice that
// names the stage that failed.
struct OpeningResult {
    std::optional<Ledger> ledger;
    HomeBooks books;
    std::string failedStage;     // empty on success
    std::string diagnosticCode;  // INIT-…, empty on success
    // The store's own translated refusal (which names the file at fault when
    // one record stops the opening); empty for other failures.
    std::string failureDetails;
};

// How the language stage reaches the operating system's locale.
using SystemLocaleCode = std::function<std::string()>;

// Opens the user's data in the named stages; each stage's failure is
// reported with its code and nothing else of the result is set. Runs on any
// thread (the screens run it on a worker).
OpeningResult openData(const std::function<Ledger()>& openLedger, const SystemLocaleCode& systemLocale);

// Reads the books of an opened ledger, in the order of the opening; stage,
// when given, names the stage being read (for the start-up code).
HomeBooks readBooks(Ledger& ledger, std::string* stage = nullptr);

// The notice of a failed opening; the details, when any, on a line of their own.
std::string openingFailureNotice(const std::string& diagnosticCode, const std::string& details = {});

// The activity map of the home screen: the default activities by id, then
// the stored ones, a stored one replacing a default of the same id.
std::vector<Activity> mergedActivities(const std::vector<Activity>& stored);

// Names of known customers (or suppliers): the first spelling of each name
// ignoring case, sorted by the lower-case forms.
std::vector<std::string> knownNames(const std::vector<Contact>& contacts, bool customer);

// Entries of the commercial books, in order.
std::vector<Entry> commercialEntries(const std::vector<Entry>& entries);
// The same as a list for the pages: the given list itself, shared, when
// every entry is commercial (the common case), else a list of the copies.
EntryList commercialEntryList(const EntryList& entries);
// The books' commercial list, as read with them (no copy on the screen's
// thread), or else worked out now.
EntryList commercialEntryList(const HomeBooks& books);

// The years the fiscal data screen offers: 2025 first, then the current
// year and those of the commercial entries, newest first.
std::vector<int> fiscalDetailsYears(const HomeBooks& books, const core::DateTime& now = core::DateTime::nowLocal());

// The commercial entries of the finance book's cash view, in its order.
std::vector<Entry> commercialCashEntries(const FinanceBook& finance);

// The activities of the commercial books on one side, in the map's order.
std::vector<Activity> commercialActivities(const std::vector<Activity>& activities, bool isIncome);

// The year the home screen shows: the selected one when some entry (or cash
// entry) lies in it, otherwise the current year.
int homeYear(std::optional<int> selected, const HomeBooks& books, const core::DateTime& now);

// Labels of an entry's official account key and of its activity.
std::string entryCategoryLabel(const Entry& entry);
std::string entryActivityLabel(const Entry& entry, const std::vector<Activity>& activities);

} // namespace app
