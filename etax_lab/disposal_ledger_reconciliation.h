#pragma once

#include "core/json.h"

namespace etax {

// Checks the ledger links of confirmed sales and exchanges against the year's
// business entries. Every inconsistency becomes an issue text; the result is
// {"valid", "issues", "allocated", "remaining", "original_ledger_changed"}.
// Malformed input (an entry-ids value that is not a list, an indexed entry
// whose amount is not a whole number) throws core::TypeError.
core::Json reconcileDisposalLedger(const core::Json& entries, const core::Json& disposals);

} // namespace etax
