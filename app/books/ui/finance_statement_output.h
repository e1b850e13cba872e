#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/books/finance_page_rules.h"

class QWidget;

namespace app {

// What the accounts screen shows when its statement is printed or saved.
struct FinanceStatementInput {
    FinanceFilter filter;
    std::vector<MoneyAccount> accounts;  // pageAccounts
    std::vector<Entry> entries;          // pageEntries
    std::vector<FinanceStatementRow> rows;
    const FinanceBook* book = nullptr;
};

// Builds the statement PDF and hands it to the print dialog (print) or the
// save dialog. Returns false when the user cancelled; failures throw.
bool deliverFinanceStatement(const FinanceStatementInput& input, bool print, QWidget* parent);

} // namespace app
