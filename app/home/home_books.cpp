/*
 * Turns an opened ledger into the books the home screen shows, and answers that screen's questions
 * about years, filters, names and labels. openData opens the ledger, loads the language and calls
 * readBooks, and it turns a standard exception into a failed result. readBooks must fill the
 * entries and the finance book before it calls homeViews, which counts the years of both; those
 * years then select the stored returns to look up. The views are shared as const, and their one
 * late part, the commercial entry list, is guarded by a once flag.
 */
#include "app/home/home_books.h"
#include "app/books/activities.h"

#include <algorithm>
#include <set>

#include "app/i18n/app_language.h"
#include "app/books/classifications.h"
#include "app/declaration/declaration_drafts.h"
#include "app/i18n/formats.h"
#include "app/reports/report_years.h"
#include "app/i18n/refusal.h"
#include "app/shell/init_diagnostic.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/local_days.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

HomeBooks readBooks(Ledger& ledger, std::string* stage) {
    // The name is written before the reads it covers, so when one of them throws the caller's
    // string still holds the stage that failed.
    auto enter = [stage](const char* name) {
        if (stage) *stage = name;
    };
    HomeBooks books;
    // Taken first so that a change stored during the reads leaves this mark behind the ledger's,
    // and a later comparison of the two asks for another reading.
    books.mark = ledger.changeMark();
    enter("company");
    books.business = ledger.readBusiness();
    enter("records");
    Ledger view = ledger.readingView();
    auto accounting = view.readAccounting();
    books.entries = EntryList(std::move(accounting.entries));
    books.contacts = std::move(accounting.contacts);
    books.storedActivities = view.readActivities();
    enter("assets");
    books.assets = view.readAssets();
    books.vehicles = VehicleLedger(view).readVehicles();
    enter("finance");
    // Needs books.entries filled already: the finance book is built on the same shared entries.
    books.finance = view.readFinanceSharing(books.entries.shared());
    enter("backup");
    books.backupStatus = view.backupStatus();
    // books.views is still empty here, so this works the views out; moved above the finance read,
    // it would count an empty cash view.
    books.views = homeViews(books);
    // A stored return that cannot be read is the declaration page's to
    // report: the books open, and that year's statements stay white.
    for (int year : books.views->commercialYears) {
        // The try stands inside the loop, so a year that throws does not keep the remaining years
        // from being read.
        try {
            std::optional<StoredReturnBasis> basis = storedReturnBasis(view, year);
            if (!basis) continue;
            if (basis->blue) books.blueReturnYears.insert(year);
            if (basis->rental) books.rentalSections.emplace(year, std::move(*basis->rental));
        } catch (const std::exception&) {
            core::logCaught("tolvek.home", "reading the regime of a stored return");
        }
    }
    return books;
}

void listYearsFromCounts(HomeViews& views) {
    // The sets drop repeated years and sort them newest first. Only the keys are read: a year left
    // in a map with a count of zero would still be listed, so whoever lowers a count must erase
    // the key at zero. With cash in 2024, entries in 2023 and 2025 and only 2025 commercial, the
    // lists are 2025, 2024 for commercialYears, 2025, 2024, 2023 for allYears and 2025 for
    // commercialEntryYears.
    std::set<int, std::greater<>> commercial;
    std::set<int, std::greater<>> all;
    std::set<int, std::greater<>> commercialEntry;
    for (const auto& [year, count] : views.cashYearCounts) {
        commercial.insert(year);
        all.insert(year);
    }
    for (const auto& [year, count] : views.entryYearCounts) all.insert(year);
    for (const auto& [year, count] : views.commercialEntryYearCounts) {
        commercial.insert(year);
        commercialEntry.insert(year);
    }
    views.commercialYears.assign(commercial.begin(), commercial.end());
    views.allYears.assign(all.begin(), all.end());
    views.commercialEntryYears.assign(commercialEntry.begin(), commercialEntry.end());
}

std::shared_ptr<const HomeViews> homeViews(const HomeBooks& books) {
    // Views already present are returned unchecked, so code that alters the entries or the finance
    // book must also replace or reset books.views.
    if (books.views) return books.views;
    std::map<int, std::size_t> cashYears;
    // One pass over the cash view, handed on to the dashboard's figures.
    core::LocalDays cashDays;
    // Counts the years as a side effect of the dashboard's visit, so the counts hold only when the
    // visitor is run exactly once.
    const auto cash = [&](const std::function<void(const Entry&)>& visit) {
        books.finance.forEachCashEntry([&](const Entry& entry) {
            if (entry.usage != Usage::commercial) return;
            ++cashYears[static_cast<int>(cashDays.of(entry.date).year())];
            visit(entry);
        });
    };
    auto views = std::make_shared<HomeViews>();
    views->dashboard = DashboardFigures(cash, books.entries, books.finance);
    // Must follow the dashboard's construction, which is what fills cashYears.
    views->cashYearCounts = std::move(cashYears);
    core::LocalDays days;
    for (const Entry& entry : books.entries) {
        const int year = static_cast<int>(days.of(entry.date).year());
        ++views->entryYearCounts[year];
        if (entry.usage == Usage::commercial) ++views->commercialEntryYearCounts[year];
    }
    listYearsFromCounts(*views);
    views->entries = books.entries;
    return views;
}

const EntryList& HomeViews::LazyCommercial::get(const EntryList& entries) const {
    // Threads that ask at the same time wait for the one doing the work. If that work throws, the
    // flag stays unset and the next call tries again.
    std::call_once(once_, [this, &entries] { list_ = commercialEntryList(entries); });
    // Pairs with the acquire load in ready(): a thread that reads true also sees the finished
    // list.
    ready_.store(true, std::memory_order_release);
    return list_;
}

void HomeViews::LazyCommercial::give(EntryList list) {
    // Shares the flag with get, so a list given after the first ask is dropped and the earlier one
    // stays.
    std::call_once(once_, [this, &list] { list_ = std::move(list); });
    ready_.store(true, std::memory_order_release);
}

OpeningResult openData(const std::function<Ledger()>& openLedger, const SystemLocaleCode& systemLocale) {
    OpeningResult result;
    std::string stage = "open";
    try {
        Ledger ledger = openLedger();
        stage = "language";
        // The language keeps its own handle of the folder, only to save the
        // user's later choices.
        AppLanguage::load({[saved = ledger]() mutable { return saved.readSavedLanguage(); },
                           [saved = ledger](std::string_view code) mutable { saved.saveLanguage(code); }},
                          systemLocale ? systemLocale() : std::string());
        result.books = readBooks(ledger, &stage);
        // Moved only now because readBooks works on the ledger by reference.
        result.ledger = std::move(ledger);
    } catch (const std::exception& error) {
        // Clears whatever was set before the throw; the failure fields have to be filled after
        // this reset.
        result = OpeningResult{};
        result.failedStage = stage;
        result.diagnosticCode = safeInitializationDiagnostic(stage, error);
        // Only a Refusal carries a message meant for the notice; for other exceptions the code
        // alone describes the failure.
        if (const auto* refusal = dynamic_cast<const Refusal*>(&error)) result.failureDetails = refusal->message();
    }
    return result;
}

std::string openingFailureNotice(const std::string& diagnosticCode, const std::string& details) {
    std::string notice = tr("Não foi possível abrir os dados deste aparelho.") + " (" + diagnosticCode + ")";
    if (!details.empty()) notice += "\n" + details;
    return notice;
}

std::vector<Activity> mergedActivities(const std::vector<Activity>& stored) {
    std::vector<Activity> merged = defaultActivities();
    for (const auto& activity : stored) {
        // A default that is replaced keeps its place, and new ids go to the end: defaults a, b
        // with stored b, c give a, stored b, c. The search covers the ids just added too, so the
        // last of two stored activities with one id wins.
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Activity& a) { return a.id == activity.id; });
        if (it != merged.end()) {
            *it = activity;
        } else {
            merged.push_back(activity);
        }
    }
    return merged;
}

std::vector<std::string> knownNames(const std::vector<Contact>& contacts, bool customer) {
    std::vector<std::pair<std::string, std::string>> names; // (lower, as stored)
    std::set<std::string> seen;
    for (const auto& contact : contacts) {
        if (contact.isCustomer != customer) continue;
        std::string key = core::toLowerUnicode(contact.name);
        // The set takes a copy of the key, which leaves the key free to be moved into names. "Ana"
        // followed by "ANA" keeps "Ana".
        if (seen.insert(key).second) names.emplace_back(std::move(key), contact.name);
    }
    // Compares bytes, not a language's alphabet: in UTF-8 a name starting with "á" comes after one
    // starting with "z".
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& n : names) out.push_back(std::move(n.second));
    return out;
}

std::vector<Entry> commercialEntries(const std::vector<Entry>& entries) {
    std::vector<Entry> out;
    for (const auto& entry : entries) {
        if (entry.usage == Usage::commercial) out.push_back(entry);
    }
    return out;
}

EntryList commercialEntryList(const EntryList& entries) {
    // Also true for an empty list, which is then handed back as it is.
    const bool allCommercial =
        std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.usage == Usage::commercial; });
    return allCommercial ? entries : EntryList(commercialEntries(entries));
}

EntryList commercialEntryList(const HomeBooks& books) { return homeViews(books)->commercialEntries(); }

void clearStaleFilters(HomeSelection& selection, const std::vector<Entry>& entries) {
    const auto used = [&](auto matches) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.usage == Usage::commercial && matches(e); });
    };
    // The "@sem-classificacao" choice is no activity id, so it is kept even when no entry lacks an
    // activity. The category filter below follows the same rule.
    if (selection.activityFilter && *selection.activityFilter != "@sem-classificacao" &&
        !used([&](const Entry& e) { return e.activityId == selection.activityFilter; })) {
        selection.activityFilter.reset();
    }
    if (selection.categoryFilter && *selection.categoryFilter != "@sem-classificacao" &&
        !used([&](const Entry& e) { return e.category == selection.categoryFilter; })) {
        selection.categoryFilter.reset();
    }
}

std::vector<int> fiscalDetailsYears(const HomeBooks& books, const core::DateTime& now) {
    const std::shared_ptr<const HomeViews> views = homeViews(books);
    std::set<int, std::greater<>> years(views->commercialEntryYears.begin(), views->commercialEntryYears.end());
    years.insert(now.toLocal().year());
    // 2025 is placed by hand and skipped in the loop, so it appears once. In 2026, with entries of
    // 2024 and 2025, the result is 2025, 2026, 2024.
    std::vector<int> offered{2025};
    for (int year : years)
        if (year != 2025) offered.push_back(year);
    return offered;
}

std::vector<Entry> commercialCashEntries(const FinanceBook& finance) {
    std::vector<Entry> cash;
    cash.reserve(finance.entries().size() + finance.movements().size());
    finance.forEachCashEntry([&cash](const Entry& entry) {
        if (entry.usage == Usage::commercial) cash.push_back(entry);
    });
    return cash;
}

std::vector<Activity> commercialActivities(const std::vector<Activity>& activities, bool isIncome) {
    std::vector<Activity> out;
    for (const auto& activity : activities) {
        if (activity.usage == Usage::commercial && activity.isIncome == isIncome) out.push_back(activity);
    }
    return out;
}

int homeYear(std::optional<int> selected, const HomeBooks& books, const core::DateTime& now) {
    const int current = now.toLocal().year();
    // The current year needs no check against the books, so the views are not asked for in that
    // case.
    if (selected && *selected != current) {
        const std::shared_ptr<const HomeViews> views = homeViews(books);
        const std::vector<int>& years = views->allYears;
        if (std::find(years.begin(), years.end(), *selected) != years.end()) return *selected;
    }
    return current;
}

std::string entryCategoryLabel(const Entry& entry) {
    // A missing category and an empty one get the same label.
    if (!entry.category || entry.category->empty()) return tr("Sem classificação fiscal");
    return categoryLabel(entry.isIncome, *entry.category);
}

std::string entryActivityLabel(const Entry& entry, const std::vector<Activity>& activities) {
    // An id that matches none of the given activities falls through to the same label as an entry
    // without one.
    if (entry.activityId) {
        for (const auto& activity : activities) {
            if (activity.id == *entry.activityId) return activity.label();
        }
    }
    return tr("Sem atividade ou item");
}

} // namespace app
