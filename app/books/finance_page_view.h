#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/books/finance_page_rules.h"
#include "app/store/finance.h"
#include "app/store/usage.h"
#include "core/civil_time.h"

namespace app {

// What the accounts screen shows of one book, worked out away from the
// screen: every part is linear in the book, so a big book is read on a
// worker and the screen only puts the answer in place.

struct FinanceAccountLine {
    MoneyAccount account;
    std::string title;
    std::string subtitle;
};

struct FinanceOperationLine {
    Entry entry;
    std::string subtitle;
};

// The parts that change with the book only.
struct FinanceBookView {
    std::vector<std::string> problems;
    std::vector<FinanceAccountLine> accounts;
    std::vector<FinanceOperationLine> operations;
};

// The parts that change with the statement filter too.
struct FinanceStatementView {
    std::vector<int> years;
    std::optional<PeriodBalance> balance;
    std::vector<FinanceStatementRow> rows;
    std::vector<StatementAction> actions;
};

FinanceBookView financeBookView(const FinanceBook& book, Usage usage, const core::DateTime& now);
FinanceStatementView financeStatementView(const FinanceBook& book, Usage usage, const FinanceFilter& filter,
                                          const core::DateTime& now);

} // namespace app
