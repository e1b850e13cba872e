/*
 * Turns the stored entries into what the history shows: the filtered list, the filter choices, the
 * summary texts, the rows and the year list. startReview prepares the selection and a
 * HistoryReview, which listing, summary and rows then read to narrow the list and mark entries.
 * listedEntries returns indices, so historySummary must receive the same, unchanged entries
 * vector. historyRowShape decides which optional parts a row has and historyRow fills in its texts
 * from that shape, which keeps the row's height and its content in step.
 */
#include "app/home/history_rules.h"

#include <algorithm>
#include <cstdlib>

#include "app/books/classifications.h"
#include "app/i18n/formats.h"
#include "app/store/delivery.h"
#include "app/reports/report_years.h"
#include "app/i18n/app_language.h"

namespace app {

namespace {

bool knownActivity(const Entry& entry, const ActivityMap& activities) {
    // An id that the map does not contain counts as unknown, so such an entry falls under the
    // "without activity" filter.
    return entry.activityId && activities.count(*entry.activityId) > 0;
}

bool hasKey(const Entry& entry) { return entry.category && !entry.category->empty(); }

bool passesActivity(const Entry& entry, const ActivityMap& activities, const std::optional<std::string>& filter) {
    if (!filter) return true;
    if (*filter == kUnclassified) return !knownActivity(entry, activities);
    // Compares two optionals: an entry without an id never equals a set filter.
    return entry.activityId == filter;
}

bool passesCategory(const Entry& entry, const std::optional<std::string>& filter) {
    if (!filter) return true;
    if (*filter == kUnclassified) return !hasKey(entry);
    return entry.category == filter;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

} // namespace

EntryGap HistoryReview::gapOf(const Entry& entry) const {
    // A recorded reason wins. startReview leaves reasons empty, so until they are filled the
    // answer comes from the entry itself.
    const auto it = reasons.find(entry.id);
    if (it != reasons.end()) return it->second;
    if (entry.usage == Usage::commercial && !hasKey(entry)) return EntryGap::classification;
    return EntryGap::generic;
}

HistoryReview startReview(HomeSelection& selection, const ReviewRecord& record) {
    selection.section = 1;
    selection.selectedYear = record.year;
    selection.allYears = false;
    // A filter left over from before could hide entries that the record marks.
    selection.activityFilter.reset();
    selection.categoryFilter.reset();
    HistoryReview review;
    review.pendingIds = record.ids;
    review.onlyPending = true;
    // Without ids the record stays unset and active() is false, so onlyPending has no effect on
    // the list.
    if (!record.ids.empty()) review.record = record;
    return review;
}

std::vector<std::size_t> listedEntries(const std::vector<Entry>& entries, const ActivityMap& activities,
                                       const HomeSelection& selection, int year, const HistoryReview& review) {
    // onlyPending is true by default, even with no review. Without the active() test the ordinary
    // history would look for ids in an empty set and list nothing.
    const bool onlyPending = review.active() && review.onlyPending;
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.usage != Usage::commercial) continue;
        if (!passesActivity(entry, activities, selection.activityFilter)) continue;
        if (!passesCategory(entry, selection.categoryFilter)) continue;
        // The year comes from the argument, not from selection.selectedYear, and is compared in
        // local time, as historyYears does for the current year.
        if (!selection.allYears && entry.date.toLocal().year() != year) continue;
        if (onlyPending && !review.pendingIds.count(entry.id)) continue;
        listed.push_back(i);
    }
    return listed;
}

std::vector<FilterOption> activityFilterOptions(const std::vector<Entry>& entries, const ActivityMap& activities) {
    // The choice without a value means no filter; the second carries the marker that
    // passesActivity tests for.
    std::vector<FilterOption> options{{std::nullopt, tr("Todos os lançamentos")},
                                      {kUnclassified, tr("Sem atividade ou item")}};
    std::set<std::string> seen;
    for (const Entry& entry : entries) {
        if (entry.usage != Usage::commercial || !knownActivity(entry, activities)) continue;
        // insert reports false for an id already seen, which keeps one option per activity in
        // order of first use.
        if (!seen.insert(*entry.activityId).second) continue;
        options.push_back({*entry.activityId, activities.at(*entry.activityId).label()});
    }
    return options;
}

std::vector<FilterOption> categoryFilterOptions(const std::vector<Entry>& entries) {
    std::vector<FilterOption> options{{std::nullopt, tr("Todas as classificações")},
                                      {kUnclassified, tr("Sem classificação fiscal")}};
    std::set<std::string> seen;
    for (const Entry& entry : entries) {
        if (entry.usage != Usage::commercial || !hasKey(entry)) continue;
        if (!seen.insert(*entry.category).second) continue;
        // The label follows the type of the first entry that uses the key; a later entry of the
        // other type with the same key adds no second option.
        options.push_back({*entry.category, categoryLabel(entry.isIncome, *entry.category)});
    }
    return options;
}

HistorySummary historySummary(const std::vector<Entry>& entries, const std::vector<std::size_t>& listed,
                              const ActivityMap& activities, const HomeSelection& selection,
                              const HistoryReview& review) {
    HistorySummary summary;
    // Totals appear only under an activity or category filter; choosing a year alone does not
    // bring them up.
    if ((selection.activityFilter || selection.categoryFilter) && !listed.empty()) {
        std::int64_t income = 0, expense = 0;
        // The flags record that a type occurs, so its total shows even when it adds up to zero,
        // and a list of expenses alone has no income line.
        bool anyIncome = false, anyExpense = false;
        for (std::size_t i : listed) {
            const Entry& entry = entries[i];
            std::int64_t& sum = entry.isIncome ? income : expense;
            sum = addYen(sum, entry.amount);
            (entry.isIncome ? anyIncome : anyExpense) = true;
        }
        if (anyIncome) summary.incomeTotal = tr("Receitas neste filtro: {0}", {yen(income)});
        if (anyExpense) summary.expenseTotal = tr("Despesas neste filtro: {0}", {yen(expense)});
    }
    bool anyCommercial = false, anyKnownActivity = false;
    // Looks at the whole book rather than the listed entries, so the hint does not come and go
    // with the filters. It can stop at the first known activity, because anyCommercial is already
    // set by then.
    for (const Entry& entry : entries) {
        if (entry.usage != Usage::commercial) continue;
        anyCommercial = true;
        if (knownActivity(entry, activities)) {
            anyKnownActivity = true;
            break;
        }
    }
    if (anyCommercial && !anyKnownActivity) {
        summary.activityHint = tr("As atividades e os itens aparecem no filtro quando são escolhidos em um lançamento.");
    }
    // startReview activates a review only with ids, so this state arises once pendingIds has been
    // emptied afterwards. The general empty-list text is then left out.
    const bool reviewSaysIt = review.active() && review.onlyPending && review.pendingIds.empty();
    if (listed.empty() && !reviewSaysIt) {
        summary.emptyText = anyCommercial ? tr("Nenhum lançamento para este filtro.") : tr("Nenhum lançamento registrado.");
    }
    return summary;
}

namespace {

// The vehicle book's stock markers move stock, not money: the transfer of a
// stock vehicle to a fixed asset is negative by design and is no purchase.
bool isStockMarker(const Entry& entry) { return entry.vehicleKind && entry.vehicleKind->starts_with("stock-"); }

// An entry with an empty id is not offered, as assets refer to their purchase payments by id.
bool offersAsset(const Entry& entry) { return !entry.isIncome && !entry.id.empty() && !isStockMarker(entry); }

} // namespace

HistoryRowShape historyRowShape(const Entry& entry, const HistoryReview& review) {
    const bool personal = entry.usage != Usage::commercial;
    HistoryRowShape shape;
    shape.pending = review.isPending(entry);
    shape.delivery = deliveryDetail(entry).has_value();
    shape.settlement = !entry.cashMovement;
    shape.account = entry.accountId.has_value();
    // Offered when either the key or the activity id is missing. An id that the activity map does
    // not know still counts as present here, unlike in knownActivity.
    shape.complete = !entry.id.empty() && !personal && (!hasKey(entry) || !entry.activityId);
    shape.asset = !personal && offersAsset(entry);
    return shape;
}

HistoryRowText historyRow(const Entry& entry, const FinanceBook& finance, const ActivityMap& activities,
                          const HistoryReview& review, const std::string& dateText) {
    // row.asset stays empty in this function: its text depends on the linked payments, which
    // historyAssetLabel receives.
    const HistoryRowShape shape = historyRowShape(entry, review);
    HistoryRowText row;
    row.title = entry.description;
    row.personal = entry.usage != Usage::commercial;
    if (shape.pending) {
        row.pending = true;
        row.pendingReason = entryGapText(review.gapOf(entry));
    }
    row.delivery = deliveryDetail(entry).value_or("");
    if (shape.settlement) {
        row.settlement = tr("{0} · Quitado {1} · Falta {2}",
                            {tr(entry.isIncome ? "A receber" : "A pagar"), yen(finance.paid(entry)),
                             yen(finance.remaining(entry))});
    }
    if (shape.account) {
        // The id may not be in the finance book. The line then shows a substitute text instead of
        // vanishing, since the shape has already counted it.
        const MoneyAccount* account = finance.account(entry.accountId);
        row.account = account ? account->name : tr("Conta ainda indisponível");
    }
    // Changes both the first detail and the amount: a transfer stored as -500000 shows 500000,
    // while an ordinary expense of 3000 shows -3000.
    const bool stockTransfer = isStockMarker(entry) && !entry.isIncome;
    std::vector<std::string> details{tr(stockTransfer ? "Transferência de estoque" : entry.isIncome ? "Receita" : "Despesa")};
    if (entry.contact && !entry.contact->empty()) {
        details.push_back(tr(entry.isIncome ? "Cliente" : "Fornecedor") + ": " + *entry.contact);
    }
    if (knownActivity(entry, activities)) details.push_back(activities.at(*entry.activityId).label());
    if (hasKey(entry)) details.push_back(categoryLabel(entry.isIncome, *entry.category));
    details.push_back(dateText);
    row.details = join(details, " · ");
    if (shape.complete) {
        // A missing key takes precedence; the optional text is for entries that have a key but no
        // activity id.
        row.complete = tr(!hasKey(entry) ? "Completar classificação" : "Adicionar categoria (opcional)");
    }
    // A transfer shows the stock value it moved, neither earned nor spent.
    row.amount = yen(stockTransfer ? std::abs(entry.amount) : entry.isIncome ? entry.amount : -entry.amount);
    return row;
}

std::string historyAssetLabel(const Entry& entry, const std::set<std::string>& linkedPayments) {
    // Usage is not tested here; historyRowShape is where personal entries are excluded.
    if (!offersAsset(entry)) return {};
    return linkedPayments.count(entry.id) ? tr("Bem vinculado · Ver cadastro") : tr("Cadastrar como equipamento ou bem");
}

std::set<std::string> linkedPayments(const std::vector<FixedAsset>& assets) {
    std::set<std::string> ids;
    // The set merges the payments of the assets, so an entry listed by several of them appears
    // once.
    for (const FixedAsset& asset : assets) ids.insert(asset.purchaseEntryIds.begin(), asset.purchaseEntryIds.end());
    return ids;
}

std::vector<std::size_t> personalEntries(const std::vector<Entry>& entries) {
    std::vector<std::size_t> personal;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].usage != Usage::commercial) personal.push_back(i);
    }
    return personal;
}

std::vector<int> historyYears(const HomeBooks& books, const core::DateTime& now) {
    // Holding the shared pointer keeps the views alive while years refers into them.
    const std::shared_ptr<const HomeViews> views = homeViews(books);
    const std::vector<int>& years = views->commercialYears;
    std::vector<int> listed{0};
    listed.reserve(years.size() + 2);
    // The current year is always listed, in its place among the others.
    const int current = now.toLocal().year();
    bool placed = false;
    for (int year : years) {
        // Relies on years running from newest to oldest. With 2026 and 2024 stored and 2025
        // current, the result is 0, 2026, 2025, 2024; if 2025 is stored too, it is not added
        // twice.
        if (!placed && year <= current) {
            if (year != current) listed.push_back(current);
            placed = true;
        }
        listed.push_back(year);
    }
    // Reached when there are no years or when they are all later than the current one, which then
    // belongs at the end.
    if (!placed) listed.push_back(current);
    return listed;
}

} // namespace app
