#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/books/finance_page_rules.h"
#include "app/store/finance.h"
#include "app/store/usage.h"
#include "core/civil_time.h"

namespace app {

// One item of a drop-down: the text shown and what it stands for (a year or
// a month as `number`, an account as `id`).
struct FilterChoice {
    std::string label;
    int number = 0;
    std::string id;
    bool operator==(const FilterChoice&) const = default;
};

struct FilterChoices {
    std::vector<FilterChoice> items;
    int current = 0;
};

// The statement's three drop-downs for a filter: the years given; "Todos"
// and the twelve months; every account, "Sem conta atribuída" and each of
// the page's accounts (a long name cut), and "Conta não informada" for a
// filtered account that has left the book, which stays filtered.
struct StatementFilterChoices {
    FilterChoices years;
    FilterChoices months;
    FilterChoices accounts;
};
StatementFilterChoices statementFilterChoices(const std::vector<int>& years, const FinanceBook& book, Usage usage,
                                              const FinanceFilter& filter);

// "Contas e pagamentos" without its widgets: the book shown, the tab, the
// statement filter, the operations opened, the error and the problems of
// the book, and whether the page may act. Lives on the UI thread.
class FinancePageState {
public:
    enum Tab { accountsTab = 0, operationsTab = 1, statementTab = 2 };

    // The filter starts on the month of `now`.
    FinancePageState(Usage usage, const core::DateTime& now, bool runnerBusy);

    Usage usage() const noexcept { return usage_; }
    const FinanceBook& book() const noexcept { return *book_; }
    // The book as a share: a dialog or a worker keeps the one it was given.
    const std::shared_ptr<const FinanceBook>& sharedBook() const noexcept { return book_; }
    void setBook(const FinanceBook& book) { book_ = std::make_shared<const FinanceBook>(book); }

    int tab() const noexcept { return tab_; }
    // False for a tab that does not exist (nothing changes).
    bool setTab(int tab);

    const FinanceFilter& filter() const noexcept { return filter_; }
    void pickYear(int year) { filter_.year = year; }
    // 0: the whole year.
    void pickMonth(int month);
    void pickAccount(std::string id) { filter_.account = std::move(id); }
    // A click on an account's card: its statement.
    void showAccount(std::string id);

    // The runner works, or (`showing`) the page still works out what it shows.
    void setRunnerBusy(bool busy) noexcept { runnerBusy_ = busy; }
    bool busy(bool showing) const noexcept { return runnerBusy_ || showing; }
    // The busy state to announce, when it differs from the one announced last.
    std::optional<bool> busyChange(bool showing);

    const std::optional<std::string>& error() const noexcept { return error_; }
    void setError(std::optional<std::string> error) { error_ = std::move(error); }
    const std::vector<std::string>& problems() const noexcept { return problems_; }
    void setProblems(std::vector<std::string> problems) { problems_ = std::move(problems); }

    // The operations whose cards are open, kept over every refresh.
    const std::set<std::string>& openOperations() const noexcept { return openOperations_; }
    void setOperationOpen(const std::string& id, bool open);

private:
    Usage usage_;
    std::shared_ptr<const FinanceBook> book_ = std::make_shared<const FinanceBook>();
    int tab_ = accountsTab;
    FinanceFilter filter_;
    bool runnerBusy_;
    bool announcedBusy_;
    std::optional<std::string> error_;
    std::vector<std::string> problems_;
    std::set<std::string> openOperations_;
};

} // namespace app
