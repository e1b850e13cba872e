#pragma once

#include <optional>

#include "app/store/finance.h"
#include "app/books/ui/finance_context.h"
#include "app/store/entry.h"

namespace app {

// The accounts screen's dialogs. Each returns once its dialog has closed:
// true after a successful save, the books having been refreshed then.

// Registers an account (none) or edits one.
bool editAccount(const FinanceContext& context, const std::optional<MoneyAccount>& account);
// Records a payment or receipt of an operation on credit.
bool settleEntry(const FinanceContext& context, const Entry& entry);
// Moves money between two of the user's accounts.
bool transferBetweenAccounts(const FinanceContext& context);
// Links a cash entry to an account ("Vincular / alterar conta").
bool assignEntryAccount(const FinanceContext& context, const Entry& entry);

} // namespace app
