#pragma once

#include <string>
#include <vector>

#include "app/store/finance.h"
#include "app/books/finance_page_rules.h"
#include "app/shell/pdf_model.h"
#include "app/store/entry.h"

namespace app {

// What the accounts screen shows when its statement is printed or saved.
struct FinanceStatementInput {
    FinanceFilter filter;
    std::vector<MoneyAccount> accounts;  // pageAccounts
    std::vector<Entry> entries;          // pageEntries
    std::vector<FinanceStatementRow> rows;
    const FinanceBook* book = nullptr;
};

// The money side of the period as a printable document: balances at the
// period's end, the statement lines, the operations on credit and the book's
// problems. Texts in the selected language. Throws ArgumentError without a book.
pdf::Document financeStatementDocument(const FinanceStatementInput& input);

// "Tolvek-contas-<year>-<month>.pdf", the translated "ano" for a whole year.
std::string financeStatementFileName(const FinanceFilter& filter);

} // namespace app
