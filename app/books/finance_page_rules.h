#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/store/finance.h"
#include "app/store/entry.h"
#include "app/store/usage.h"
#include "core/civil_time.h"

namespace app {

// What the accounts screen derives from the book, without any view.

// One line of the screen's statement: an entry paid through an account or a
// movement. amount is signed as seen from the filtered account (money in
// positive).
struct FinanceStatementRow {
    std::int64_t amount = 0;
    bool checked = false;
    core::DateTime date;
    std::string id;
    std::optional<MoneyMovement> move;
    std::string text;
};

// The statement filter: the year, the month (none for the whole year) and
// the account: "" for every account, kUnassignedAccounts, or an account id.
inline constexpr const char* kUnassignedAccounts = "unassigned";
struct FinanceFilter {
    int year = 0;
    std::optional<int> month;
    std::string account;
};

// Entries of the screen's mode, in the book's order.
std::vector<Entry> pageEntries(const FinanceBook& book, Usage usage);
// Accounts of the mode or shared, archived included, by name in UTF-16
// code-unit order.
std::vector<MoneyAccount> pageAccounts(const FinanceBook& book, Usage usage);
// The accounts a dialog may choose: pageAccounts without archived ones and,
// unless allowCredit, without credit cards.
std::vector<MoneyAccount> choosableAccounts(const FinanceBook& book, Usage usage, bool allowCredit);
// The account's name, or the translated "Conta não informada".
std::string accountName(const FinanceBook& book, const std::optional<std::string>& accountId);
bool inPeriod(const FinanceFilter& filter, const core::DateTime& date);
// The statement rows of the filter, oldest first (texts translated).
std::vector<FinanceStatementRow> financeStatementRows(const FinanceBook& book, Usage usage,
                                                     const FinanceFilter& filter);
// Years of the "Ano" field, newest first.
std::vector<int> financeYears(const FinanceBook& book, Usage usage, int selectedYear, const core::DateTime& now);
// 23:59:59 local on the last day of the filter's month (or of December).
core::DateTime periodEnd(const FinanceFilter& filter);
// The operations on credit of the mode, oldest first.
std::vector<Entry> creditOperations(const FinanceBook& book, Usage usage);

// The settlements of the entry, in the book's order.
std::vector<MoneyMovement> settlementsOf(const FinanceBook& book, const Entry& entry);

// The texts of the screen's cards and lines, translated.
std::string accountCardTitle(const MoneyAccount& account);
// Kind, current balance (through now) and, for a card, the debt hint.
std::string accountCardSubtitle(const FinanceBook& book, const MoneyAccount& account, const core::DateTime& now);
std::string operationSubtitle(const FinanceBook& book, const Entry& entry);
std::string duePartTitle(const DuePart& part);
std::string duePartText(const DuePart& part, const core::DateTime& now);
std::string settlementLine(const FinanceBook& book, const MoneyMovement& movement);

// The statement's balance line, only when the filter names an account: the
// balance through the period end, drawn as negative whenever the account's
// balance through now is below zero.
struct PeriodBalance {
    std::int64_t amount = 0;
    bool negative = false;
    bool operator==(const PeriodBalance&) const = default;
};
std::optional<PeriodBalance> periodBalance(const FinanceBook& book, const FinanceFilter& filter,
                                           const core::DateTime& now);

// What the statement offers under each row: linking a cash entry of the book
// to an account, reversing a movement, or nothing.
enum class StatementAction { none, assign, reverse };
std::vector<StatementAction> statementActions(const FinanceBook& book, const std::vector<FinanceStatementRow>& rows);

} // namespace app
