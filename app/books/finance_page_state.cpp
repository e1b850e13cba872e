/*
 * Builds the choices of the statement's filter fields and keeps what the accounts page remembers
 * between draws: tab, filter, opened operations and the last announced busy state. The choices are
 * made afresh from the book and the filter, so they follow a changed book while the filter itself
 * stays as picked.
 */
#include "app/books/finance_page_state.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {
namespace {

constexpr std::size_t kNameLength = 40;

// The limit counts UTF-16 units and includes the ellipsis: a 45-unit name keeps at most 39 units
// plus the ellipsis.
std::string cutName(const std::string& name) {
    if (core::utf16Length(name) <= kNameLength) return name;
    return core::cutUtf16(name, kNameLength - 1) + "\u2026";
}

int indexOf(const std::vector<FilterChoice>& items, const auto& matches) {
    const auto found = std::find_if(items.begin(), items.end(), matches);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

} // namespace

StatementFilterChoices statementFilterChoices(const std::vector<int>& years, const FinanceBook& book, Usage usage,
                                              const FinanceFilter& filter) {
    StatementFilterChoices choices;
    for (int year : years) choices.years.items.push_back({std::to_string(year), year, {}});
    // A year missing from the list gives -1, which max turns into the first item.
    choices.years.current =
        std::max(0, indexOf(choices.years.items, [&](const FilterChoice& c) { return c.number == filter.year; }));

    choices.months.items.push_back({app::tr("Todos"), 0, {}});
    for (int month = 1; month <= 12; ++month) choices.months.items.push_back({std::to_string(month) + "月", month, {}});
    choices.months.current = filter.month ? *filter.month : 0;

    std::vector<FilterChoice>& accounts = choices.accounts.items;
    accounts.push_back({app::tr("Todas as contas"), 0, ""});
    accounts.push_back({app::tr("Sem conta atribuída"), 0, kUnassignedAccounts});
    for (const MoneyAccount& account : pageAccounts(book, usage)) accounts.push_back({cutName(account.name), 0, account.id});
    int index = indexOf(accounts, [&](const FilterChoice& c) { return c.id == filter.account; });
    if (index < 0) {
        // The filtered account has left the book: keep the filter and say so.
        accounts.push_back({app::tr("Conta não informada"), 0, filter.account});
        index = static_cast<int>(accounts.size()) - 1;
    }
    choices.accounts.current = index;
    return choices;
}

// Year and month are taken from now without a conversion, so now must already be in local time.
// announcedBusy_ starts at the same value as runnerBusy_.
FinancePageState::FinancePageState(Usage usage, const core::DateTime& now, bool runnerBusy)
    : usage_(usage), runnerBusy_(runnerBusy), announcedBusy_(runnerBusy) {
    filter_.year = now.year();
    filter_.month = now.month();
}

bool FinancePageState::setTab(int tab) {
    if (tab < accountsTab || tab > statementTab) return false;
    tab_ = tab;
    return true;
}

void FinancePageState::pickMonth(int month) { filter_.month = month == 0 ? std::nullopt : std::optional(month); }

void FinancePageState::showAccount(std::string id) {
    filter_.account = std::move(id);
    tab_ = statementTab;
}

// Reports a change once: going from idle to busy returns true, and a repeated call returns none
// until the state changes again.
std::optional<bool> FinancePageState::busyChange(bool showing) {
    if (busy(showing) == announcedBusy_) return std::nullopt;
    announcedBusy_ = busy(showing);
    return announcedBusy_;
}

// Keyed by id rather than position, so an opened operation stays open when the list changes order.
void FinancePageState::setOperationOpen(const std::string& id, bool open) {
    if (open)
        openOperations_.insert(id);
    else
        openOperations_.erase(id);
}

} // namespace app
