#include "app/books/finance_page_view.h"

namespace app {

FinanceBookView financeBookView(const FinanceBook& book, Usage usage, const core::DateTime& now) {
    FinanceBookView view;
    view.problems = book.problems();
    for (MoneyAccount& account : pageAccounts(book, usage)) {
        std::string title = accountCardTitle(account);
        std::string subtitle = accountCardSubtitle(book, account, now);
        view.accounts.push_back({std::move(account), std::move(title), std::move(subtitle)});
    }
    std::vector<Entry> operations = creditOperations(book, usage);
    view.operations.reserve(operations.size());
    for (Entry& entry : operations) {
        std::string subtitle = operationSubtitle(book, entry);
        view.operations.push_back({std::move(entry), std::move(subtitle)});
    }
    return view;
}

FinanceStatementView financeStatementView(const FinanceBook& book, Usage usage, const FinanceFilter& filter,
                                          const core::DateTime& now) {
    FinanceStatementView view;
    view.years = financeYears(book, usage, filter.year, now);
    view.balance = periodBalance(book, filter, now);
    view.rows = financeStatementRows(book, usage, filter);
    view.actions = statementActions(book, view.rows);
    return view;
}

} // namespace app
