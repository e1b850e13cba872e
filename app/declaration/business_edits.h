#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/contact.h"
#include "app/store/entry.h"
#include "core/json.h"

namespace app {

// The business details of a draft (customers, suppliers, rents, wages) and
// the hand-over of the return's sections to their dialogs, on the caller's
// copy of the draft. Section keys: "revenue_rows", "purchase_rows", "rent".

// A detail row's name (name, else payee) and amount (amount, else rent).
std::string detailRowName(const core::Json& row);
const core::Json& detailRowAmount(const core::Json& row);
// The sum of the rows' amounts (a missing amount counts 0).
std::int64_t informedAmount(const core::Json& rows);
// The rows of a section in the draft (a new empty list when none).
core::Json businessDetailRows(const core::Json& draft, std::string_view key);

// Puts an edited row at index (none: appended) of a section.
void storeBusinessDetail(core::Json& draft, std::string_view key, std::optional<std::size_t> index,
                         const core::Json& row);
// Removes the row at index; an emptied counterparty list becomes null, an
// emptied rent list stays.
void deleteBusinessDetail(core::Json& draft, std::string_view key, std::size_t index);
// The list answered by the counterparty list dialog (empty: null).
void storeCounterpartyList(core::Json& draft, std::string_view key, const core::Json& rows);
// The wage rows answered by the wages dialog (none: the key is removed).
void storeWageRows(core::Json& draft, const core::Json& rows);
// The declaration's own account key for a book entry, with the entry's key
// at the moment of the choice (null without one).
void classifyEntry(core::Json& draft, const std::string& entryId, const std::string& lineKey,
                   const std::optional<std::string>& entryCategory);

// What the book names offer to the counterparty fields: per section the map
// from lower-case trimmed name to address, and the name groups for
// NameSuggestions::books.
struct CounterpartySuggestions {
    std::map<std::string, std::map<std::string, std::string>> addresses; // by section key
    std::map<std::string, std::vector<std::string>> groups;
};
CounterpartySuggestions counterpartySuggestions(const core::Json& draft, const std::vector<Contact>& contacts,
                                                const std::vector<Entry>& entries);
// "customer-book" for revenue_rows, else "supplier-book".
std::string counterpartyGroup(std::string_view key);

// --- Blue-return regime and extended sections ---------------------------

// The business income before the blue-return deduction, from the eight
// signed business amounts; complete when all eight hold whole numbers.
struct BusinessIncome {
    bool complete = false;
    std::int64_t income = 0;
};
BusinessIncome businessIncomeBeforeBlue(const core::Json& amounts);
// A copy with opening_inventory, closing_inventory and other_revenue set to
// 0 when missing or null.
core::Json blankAsZero(const core::Json& amounts);
// The rental income the blue-return dialog weighs (0 when none).
std::int64_t aoiroRentalIncome(const core::Json& taxValues);

// Without an input, or for a white salary declaration without rental, the
// regime card opens the questionnaire instead.
bool regimeNeedsQuestionnaire(const core::Json& draft);
// The extended sections need the input with the taxpayer's birth.
bool extendedNeedsQuestionnaire(const core::Json& draft);
// The draft's extension map, copied (none: an empty map).
core::Json extensionsOf(const core::Json& draft);

// Takes a section dialog's answer (the whole extension map) into the copy.
void applyAoiroAnswer(core::Json& draft, const core::Json& answer);
// As above for an extended section: the loss-profile flags after the
// carry-forward, and the ordinary medical deduction set aside while the
// self-medication deduction is present.
void applyExtendedAnswer(core::Json& draft, std::string_view section, const core::Json& answer);

} // namespace app
