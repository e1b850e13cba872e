#pragma once

#include <string_view>

#include "core/json.h"

namespace app {

// Where the deduction and salary rows of an engine input live:
//   "social"  details.social
//   "family"  details.spouse, extra.special_spouse (each when set), then
//             extra.special_relatives, details.dependents, extra.under16
//   "medical" extra.medical.receipts
//   "salary"  extra.salaries
//   other     extra[kind] ("life", "earthquake" ...)

// The rows of one kind, as a list of its own (for "family" always a new list
// gathered from the five places). A missing or null list gives an empty list;
// a value of any other type where a list (or the medical map) belongs throws
// core::TypeError.
core::Json deductionRowsOf(std::string_view kind, const core::Json& details, const core::Json& extra);

// The list stored in the maps for a kind other than "family", so that a row
// added or replaced through it reaches the input; nullptr for "family" and
// when the list is absent (the rows are then a new list, not attached).
core::Json* storedDeductionRows(std::string_view kind, core::Json& details, core::Json& extra);

// Drops the supporting-document records of input.profile.documents whose
// row no longer exists and keeps one record per row (the last one, at the
// first one's place). Rows that keep documents: those of "social", "life",
// "earthquake", "medical", "family" and "salary", details.withholding, and
// the non-resident income-adjustment persons who are not also family rows.
// Nothing happens without a profile map holding a documents list. A row or
// a document that is not a map, or a persons value that is not a list,
// throws core::TypeError and leaves the input unchanged.
void pruneDocuments(core::Json& input);

} // namespace app
