#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/store/activity.h"
#include "app/store/finance.h"
#include "app/home/home_books.h"
#include "app/books/entry_gap.h"
#include "app/store/entry.h"
#include "core/json.h"

namespace app {

// The record with which the declaration sends the user back to the books.
struct ReviewRecord {
    core::Json draft = core::Json::object();
    std::set<std::string> ids;
    bool urgent = false;
    int year = 0;
};

// The history's review: the record while active, the entries it marks and
// their reasons, and whether only those are listed.
struct HistoryReview {
    std::optional<ReviewRecord> record;
    std::set<std::string> pendingIds;
    std::map<std::string, EntryGap> reasons;
    bool onlyPending = true;

    bool active() const { return record.has_value(); }
    bool isPending(const Entry& entry) const { return active() && pendingIds.count(entry.id) > 0; }
    // The reason of an entry: its own, else a missing key of a commercial
    // entry, else the generic one.
    EntryGap gapOf(const Entry& entry) const;
};

// The declaration hands a record back: the history shows its year without
// filters, lists only the marked entries, and the review is active only when
// the record marks some.
HistoryReview startReview(HomeSelection& selection, const ReviewRecord& record);

// Marker of the filters for entries without a known activity or without a key.
inline constexpr const char* kUnclassified = "@sem-classificacao";

// Indices into entries of what the history lists, in the entries' order.
std::vector<std::size_t> listedEntries(const std::vector<Entry>& entries, const ActivityMap& activities,
                                       const HomeSelection& selection, int year, const HistoryReview& review);

// One choice of a filter list.
struct FilterOption {
    std::optional<std::string> value;
    std::string label;
};
// "all", "without", then what commercial entries use, in order of first use.
std::vector<FilterOption> activityFilterOptions(const std::vector<Entry>& entries, const ActivityMap& activities);
std::vector<FilterOption> categoryFilterOptions(const std::vector<Entry>& entries);

// The texts above the list: totals of a filtered list, the activity hint and
// the empty-list text; an empty text is not shown.
struct HistorySummary {
    std::string incomeTotal;
    std::string expenseTotal;
    std::string activityHint;
    std::string emptyText;
};
HistorySummary historySummary(const std::vector<Entry>& entries, const std::vector<std::size_t>& listed,
                              const ActivityMap& activities, const HomeSelection& selection,
                              const HistoryReview& review);

// What one row shows, all texts already translated.
struct HistoryRowText {
    std::string title;
    bool pending = false;
    std::string pendingReason;
    std::string delivery;
    std::string settlement; // empty for cash movements
    std::string account;    // empty without an account
    std::string details;
    std::string complete;   // "Completar classificação", "Adicionar categoria (opcional)" or empty
    std::string asset;      // the asset button of a stored expense, else empty
    std::string amount;
    bool personal = false;
};
// Which optional lines and buttons a row shows: all its height depends on.
struct HistoryRowShape {
    bool pending = false;
    bool delivery = false;
    bool settlement = false;
    bool account = false;
    bool complete = false;
    bool asset = false; // as the list shows it: personal rows offer none
};
HistoryRowShape historyRowShape(const Entry& entry, const HistoryReview& review);
// dateText formats a moment for the row (the toolkit's compact date).
HistoryRowText historyRow(const Entry& entry, const FinanceBook& finance, const ActivityMap& activities,
                          const HistoryReview& review, const std::string& dateText);

// The asset button of a row: "Bem vinculado · Ver cadastro" when an asset
// lists the entry among its purchase payments, "Cadastrar como equipamento
// ou bem" for another stored expense, empty otherwise.
std::string historyAssetLabel(const Entry& entry, const std::set<std::string>& linkedPayments);
// Every entry id that an asset lists among its purchase payments.
std::set<std::string> linkedPayments(const std::vector<FixedAsset>& assets);

// Personal entries kept from older data: shown read-only, in order.
std::vector<std::size_t> personalEntries(const std::vector<Entry>& entries);

// The years of the history's year list, newest first (0 = all years first).
std::vector<int> historyYears(const HomeBooks& books, const core::DateTime& now);

} // namespace app
