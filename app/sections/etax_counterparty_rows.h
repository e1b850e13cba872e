#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/declaration/picked_text.h"
#include "app/sections/etax_counterparties_dialog.h"
#include "core/json.h"

namespace app {

// The name as rows and history compare it: trimmed and lower-cased.
std::string counterpartyKey(const core::Json& value);

// The keys a row still lacks: "name", "address" (blank after trimming),
// "amount" (not a whole number), in that order.
std::vector<std::string> counterpartyBlanks(const core::Json& row);
inline bool counterpartyIncomplete(const core::Json& row) { return !counterpartyBlanks(row).empty(); }

// One row per named counterparty of the history, largest first: a matching
// row takes the history total (its blank address filled from the address
// map, further matches dropped); a name without a row adds one while there
// are fewer than four rows. Ids are "R" + firstId, firstId + 1, ...
std::vector<core::Json> pullCounterparties(const CounterpartyHistory& history, std::vector<core::Json> rows,
                                           const std::map<std::string, std::string>& addresses,
                                           std::int64_t firstId);

// The rows to close with: copies with the flags every returned row carries.
std::vector<core::Json> counterpartiesToSave(const std::vector<core::Json>& rows);

PickedText detailCounterpartyLabel(bool revenue);

// The dialog adds rows only while there are fewer than this.
inline constexpr std::size_t kCounterpartyRowsAdded = 4;

} // namespace app
