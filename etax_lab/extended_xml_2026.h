#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_lab/etax_structure.h"

namespace etax {

// The element code holding the era and year of the date (Meiji to Reiwa),
// for the inherited-annuity statements; a date before 1868-01-25 is a
// FormatException.
std::string annuityYearXml(std::string_view code, std::string_view date);

// The inherited annuities that get a statement, those under the new
// inheritance law first (the others keep their order).
core::Json annuityStatementRecords(const core::Json& pensions);

// One self-medication receipt row under the prefix ("KMD" or "KNC"): the
// provider, the product, the amount paid and the part not compensated.
std::string receiptRowXml(const core::Json& receipt, std::string_view prefix);
std::int64_t receiptsPaid(const core::Json& receipts);
std::int64_t receiptsCounted(const core::Json& receipts);

// The attributes of an extended form: VR="6.0", its id and the identity's
// software, creator and creation date.
std::string extendedFormAttributes(std::string_view formId, const SyntheticIdentity& identity);

// A second-sheet page of its own for one further casualty row.
std::string casualtyPage(std::string_view row);

} // namespace etax
