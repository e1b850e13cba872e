/*
 * Derives the accounts screen's lists, texts and statement from a FinanceBook without changing it.
 * The statement merges two sources: entries that count in an account on their own date, and
 * movements, which settle entries on terms or transfer money. Each becomes a row signed for the
 * filtered account, and the rows are then sorted by date. statementActions later tells the two
 * sources apart by whether a row carries its movement. The lists are copies, so they stay usable
 * after the book is replaced.
 */
#include "app/books/finance_page_rules.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {

namespace {

// An unset or unknown id finds no account and counts as not shared.
bool sharedAccount(const FinanceBook& book, const std::optional<std::string>& id) {
    const MoneyAccount* account = book.account(id);
    return account && account->shared;
}

bool creditCard(const FinanceBook& book, const std::optional<std::string>& id) {
    const MoneyAccount* account = book.account(id);
    return account && account->kind == AccountKind::credit;
}

std::string nameOr(const FinanceBook& book, const std::optional<std::string>& id) { return accountName(book, id); }

// Uses the charged amount, which is what the entry moves in its account, and gives expenses a
// minus: 3000 spent becomes -3000. The row's move stays empty, which marks it as an entry for
// statementActions.
FinanceStatementRow entryRow(const FinanceBook& book, const Entry& entry) {
    const std::int64_t charged = chargedAmount(entry);
    std::string text = entry.description + " · " + tr(entry.usage == Usage::personal ? "Pessoal" : "Comercial") +
                       " · " + nameOr(book, entry.accountId);
    if (!entry.cashMovement) text += tr(" · Compra no cartão, a pagar");
    return {entry.isIncome ? charged : -charged, entry.reconciled, entry.date, entry.id, std::nullopt,
            std::move(text)};
}

// The sign depends on the account being viewed, so the same movement can give different rows under
// different filters. settled may be null, in which case a settlement is listed with a placeholder
// description.
FinanceStatementRow movementRow(const FinanceBook& book, const MoneyMovement& movement, const Entry* settled,
                                const FinanceFilter& filter, const std::optional<std::string>& cardAccount) {
    std::int64_t amount = 0;
    std::string text;
    if (movement.isTransfer()) {
        // Across all accounts a transfer changes nothing, so it shows 0. For 10000 sent from one
        // account to another, the sender's statement shows -10000 and the receiver's 10000.
        if (filter.account.empty()) amount = 0;
        else amount = filter.account == movement.accountId ? -movement.amount : movement.amount;
        text = tr("Transferência · {0} → {1}",
                  {nameOr(book, movement.accountId), nameOr(book, movement.otherAccountId)});
    } else {
        // Seen from the card, paying off a purchase lowers the debt and is positive. A card
        // purchase of 3000 shows as -3000 on the card; its settlement from a bank account shows as
        // 3000 on the card and -3000 on the bank account.
        if (cardAccount && !filter.account.empty() && filter.account == *cardAccount) amount = movement.amount;
        else amount = movement.isIncome ? movement.amount : -movement.amount;
        text = tr("Quitação · {0} · {1}{2}", {settled ? settled->description : tr("Operação indisponível"),
                                              nameOr(book, movement.accountId),
                                              movement.note.empty() ? std::string() : " · " + movement.note});
    }
    return {amount, movement.reconciled, movement.date, movement.id, movement, std::move(text)};
}

} // namespace

std::vector<Entry> pageEntries(const FinanceBook& book, Usage usage) {
    std::vector<Entry> entries;
    for (const Entry& entry : book.entries()) {
        if (entry.usage == usage) entries.push_back(entry);
    }
    return entries;
}

std::vector<MoneyAccount> pageAccounts(const FinanceBook& book, Usage usage) {
    // The UTF-16 key is made once per account rather than in each comparison. It is not the same
    // as comparing the UTF-8 names: characters beyond U+FFFF sort before U+FF21 here, but after it
    // in UTF-8.
    std::vector<std::pair<std::u16string, MoneyAccount>> keyed;
    for (const MoneyAccount& account : book.accounts()) {
        if (account.shared || account.usage == usage) keyed.emplace_back(core::toUtf16(account.name), account);
    }
    // Stable, so accounts of the same name keep the book's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MoneyAccount> accounts;
    accounts.reserve(keyed.size());
    for (auto& [key, account] : keyed) accounts.push_back(std::move(account));
    return accounts;
}

std::vector<MoneyAccount> choosableAccounts(const FinanceBook& book, Usage usage, bool allowCredit) {
    std::vector<MoneyAccount> accounts = pageAccounts(book, usage);
    std::erase_if(accounts, [allowCredit](const MoneyAccount& account) {
        return account.archived || (!allowCredit && account.kind == AccountKind::credit);
    });
    return accounts;
}

std::string accountName(const FinanceBook& book, const std::optional<std::string>& accountId) {
    const MoneyAccount* account = book.account(accountId);
    return account ? account->name : tr("Conta não informada");
}

// Compares the local calendar date, so a moment near midnight belongs to the month the user sees,
// not to the UTC one.
bool inPeriod(const FinanceFilter& filter, const core::DateTime& date) {
    const core::DateTime local = date.toLocal();
    return local.year() == filter.year && (!filter.month || local.month() == *filter.month);
}

std::vector<FinanceStatementRow> financeStatementRows(const FinanceBook& book, Usage usage,
                                                     const FinanceFilter& filter) {
    const bool unassigned = filter.account == kUnassignedAccounts;
    std::vector<FinanceStatementRow> rows;
    for (const Entry& entry : book.entries()) {
        // Entries of the other mode still appear when their account is shared, since they move the
        // same balance.
        if (entry.usage != usage && !sharedAccount(book, entry.accountId)) continue;
        if (!inPeriod(filter, entry.date)) continue;
        // An entry on terms moves no money yet and is represented by its settlements. A card
        // purchase is the exception: it is listed at once because it adds to the card's debt.
        if (!entry.cashMovement && !creditCard(book, entry.accountId)) continue;
        // Under the unassigned filter only entries without an account pass. Under an account
        // filter an unset accountId compares unequal to the id, so those entries drop out.
        if (unassigned ? entry.accountId.has_value()
                       : !filter.account.empty() && entry.accountId != filter.account) {
            continue;
        }
        rows.push_back(entryRow(book, entry));
    }
    // Each movement has an account of its own, so none belongs to the unassigned view.
    if (!unassigned) {
        // The book's own index, built with it on the worker that read it.
        for (const MoneyMovement& movement : book.movements()) {
            // Null for a transfer, and for a settlement whose entry is not in the book.
            const Entry* settled = book.entry(movement.entryId);
            const bool listed = movement.usage == usage || sharedAccount(book, movement.accountId) ||
                                sharedAccount(book, movement.otherAccountId) ||
                                (settled && sharedAccount(book, settled->accountId));
            if (!listed || !inPeriod(filter, movement.date)) continue;
            std::optional<std::string> cardAccount;
            // The settlement of a card purchase concerns two accounts, the one that pays and the
            // card. Remembering the card lets the row pass the filter below and tells movementRow
            // to turn the sign.
            if (settled && creditCard(book, settled->accountId)) cardAccount = settled->accountId;
            if (!filter.account.empty() && movement.accountId != filter.account &&
                movement.otherAccountId != filter.account && cardAccount != filter.account) {
                continue;
            }
            rows.push_back(movementRow(book, movement, settled, filter, cardAccount));
        }
    }
    // Entries were added before movements, and the stable sort keeps that order for equal dates,
    // so a purchase precedes its settlement made at the same moment.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return rows;
}

std::vector<int> financeYears(const FinanceBook& book, Usage usage, int selectedYear, const core::DateTime& now) {
    // Seeding with the current and the selected year keeps the list from being empty and the
    // selection findable. The set drops duplicates: now 2025, selected 2023 and entries of 2024
    // and 2025 give 2025, 2024, 2023.
    std::set<int, std::greater<>> years{now.toLocal().year(), selectedYear};
    for (const Entry& entry : book.entries()) {
        if (entry.usage == usage) years.insert(entry.date.toLocal().year());
    }
    for (const MoneyMovement& movement : book.movements()) years.insert(movement.date.toLocal().year());
    return {years.begin(), years.end()};
}

core::DateTime periodEnd(const FinanceFilter& filter) {
    const int month = filter.month.value_or(12);
    // The day count depends on the year as well: February 2024 ends on the 29th, February 2023 on
    // the 28th.
    return core::DateTime::local(filter.year, month, core::daysInMonth(filter.year, static_cast<unsigned>(month)), 23,
                                 59, 59);
}

std::vector<Entry> creditOperations(const FinanceBook& book, Usage usage) {
    // Only the entries on terms are copied: most of the books are paid at once.
    std::vector<Entry> operations;
    for (const Entry& entry : book.entries()) {
        if (entry.usage == usage && !entry.cashMovement) operations.push_back(entry);
    }
    std::stable_sort(operations.begin(), operations.end(),
                     [](const Entry& a, const Entry& b) { return a.date < b.date; });
    return operations;
}

std::vector<MoneyMovement> settlementsOf(const FinanceBook& book, const Entry& entry) {
    std::vector<MoneyMovement> movements;
    for (const MoneyMovement& movement : book.movements()) {
        // A transfer has no entryId, and an unset optional never equals a string, so transfers are
        // left out.
        if (movement.entryId == entry.id) movements.push_back(movement);
    }
    return movements;
}

std::string accountCardTitle(const MoneyAccount& account) {
    return account.archived ? account.name + tr(" · Arquivada") : account.name;
}

std::string accountCardSubtitle(const FinanceBook& book, const MoneyAccount& account, const core::DateTime& now) {
    return tr("{0}\nSaldo atual: {1}{2}",
              {tr(accountKindLabel(account.kind)), yen(book.balance(account.id, now)),
               account.kind == AccountKind::credit ? tr(" · negativo significa dívida") : std::string()});
}

std::string operationSubtitle(const FinanceBook& book, const Entry& entry) {
    return tr("{0} · Total {1} · Quitado {2} · Falta {3}", {tr(entry.isIncome ? "A receber" : "A pagar"),
                                                           yen(entry.amount), yen(book.paid(entry)),
                                                           yen(book.remaining(entry))});
}

std::string duePartTitle(const DuePart& part) {
    return tr("Parcela {0} · {1}", {std::to_string(part.number), reportDate(part.dueDate)});
}

std::string duePartText(const DuePart& part, const core::DateTime& now) {
    // A part whose open amount is below zero is shown with 0 left.
    return tr("Valor {0} · Falta {1}{2}", {yen(part.amount), yen(std::max<std::int64_t>(part.open(), 0)),
                                          isOverdue(part, now) ? tr(" · Vencida") : std::string()});
}

std::string settlementLine(const FinanceBook& book, const MoneyMovement& movement) {
    return reportDate(movement.date) + " · " + yen(movement.amount) + " · " + accountName(book, movement.accountId);
}

std::optional<PeriodBalance> periodBalance(const FinanceBook& book, const FinanceFilter& filter,
                                           const core::DateTime& now) {
    // Neither the view of all accounts nor the unassigned one has a single account to take a
    // balance from.
    if (filter.account.empty() || filter.account == kUnassignedAccounts) return std::nullopt;
    return PeriodBalance{book.balance(filter.account, periodEnd(filter)), book.balance(filter.account, now) < 0};
}

// Returns one action per row at the same index, so the result must be used with the same
// unreordered rows. Card purchases, and rows whose entry the book no longer finds, get none.
std::vector<StatementAction> statementActions(const FinanceBook& book, const std::vector<FinanceStatementRow>& rows) {
    std::vector<StatementAction> actions;
    actions.reserve(rows.size());
    for (const FinanceStatementRow& row : rows) {
        const Entry* entry = row.move ? nullptr : book.entry(row.id);
        actions.push_back(row.move                         ? StatementAction::reverse
                          : entry && entry->cashMovement ? StatementAction::assign
                                                         : StatementAction::none);
    }
    return actions;
}

} // namespace app
