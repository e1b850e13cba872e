#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace app {

// How the edited row of a deduction kind fits into the draft.
enum class DeductionFit {
    ready,               // go on to the documents and save
    secondSpouse,        // a spouse is registered already: nothing is saved
    familyBirth,         // a family row has no valid birth date: nothing is saved
    confirmPresentation, // a separate medical statement needs the paper procedure confirmed
};

// Steps of saving one edited deduction row, on a deep copy of the draft
// whose input is a map. The edited row is put at index (appended when
// none), then the family rows are placed by income and age or the medical
// receipts regrouped. Refusals leave a half-changed copy that the caller
// throws away.
DeductionFit placeDeductionRow(core::Json& draft, std::string_view kind, std::optional<std::size_t> index,
                               const core::Json& row);
// The paper procedure of a separate medical statement was confirmed.
void confirmMedicalPresentation(core::Json& draft);
// Rewrites the row's supporting-document record (and, for receipts, every
// receipt's record).
void writeRowDocument(core::Json& draft, std::string_view kind, const core::Json& row, int year);

// The family rows into spouse, special spouse, special relatives,
// dependents and children under 16. Every row needs a valid birth date
// (core::FormatException otherwise, nothing changed).
void placeFamily(core::Json& details, core::Json& extra, const core::Json& rows);
// The receipts as the medical section, embedded or as a separate statement.
void setMedical(core::Json& extra, const core::Json& receipts);
// The receipts' document records follow the statement's mode.
void medicalDocuments(const core::Json& extra, const core::Json& receipts, core::Json& documents);

// A family row whose birth cannot give an age for the year.
bool familyBirthValid(const core::Json& row);

} // namespace app
