#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/store/finance.h"

// Accounts, entries and movements as the books hold them, with record ids
// numbered by the test.
namespace app {

// The file name of the nth record of a kind: "conta", "lancamento", "movimento".
inline std::string idOf(const std::string& prefix, int n) {
    const std::string digits = std::to_string(n);
    return prefix + "-" + std::string(32 - digits.size(), '0') + digits + ".json";
}

inline MoneyAccount accountOf(const std::string& id, const std::string& name, AccountKind kind,
                              std::int64_t opening = 0,
                              core::DateTime openingDate = core::DateTime::local(2026, 1, 1)) {
    MoneyAccount account;
    account.id = id;
    account.name = name;
    account.kind = kind;
    account.opening = opening;
    account.openingDate = openingDate;
    return account;
}

// cash false: an operation on credit, paid through settlements.
inline Entry entryOf(int n, const std::string& description, std::int64_t amount, bool income, core::DateTime date,
                     std::optional<std::string> accountId, bool cash = true) {
    Entry entry;
    entry.id = idOf("lancamento", n);
    entry.description = description;
    entry.amount = amount;
    entry.isIncome = income;
    entry.date = date;
    entry.accountId = std::move(accountId);
    entry.cashMovement = cash;
    return entry;
}

// A movement of one account that neither settles an entry nor transfers.
inline MoneyMovement movementOf(int n, const std::string& account, std::int64_t amount, core::DateTime date) {
    MoneyMovement movement;
    movement.id = idOf("movimento", n);
    movement.accountId = account;
    movement.amount = amount;
    movement.date = date;
    return movement;
}

// A payment of an entry on credit through an account.
inline MoneyMovement settlementOf(int n, const Entry& entry, std::int64_t amount, core::DateTime date,
                                  const std::string& account) {
    MoneyMovement movement = movementOf(n, account, amount, date);
    movement.entryId = entry.id;
    movement.isIncome = entry.isIncome;
    return movement;
}

inline MoneyMovement transferOf(int n, const std::string& from, const std::string& to, std::int64_t amount,
                                core::DateTime date) {
    MoneyMovement movement = movementOf(n, from, amount, date);
    movement.otherAccountId = to;
    return movement;
}

} // namespace app
