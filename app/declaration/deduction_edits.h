#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/declaration/picked_text.h"
#include "core/json.h"

namespace app {

// Changes of the deduction and salary rows of a draft, made on the caller's
// copy of the draft (the page saves the copy afterwards). `draft` is the
// whole draft map; its `input` must be a map.

// Spreads the family rows over their five places: the first spouse in
// details.spouse, or in extra.special_spouse above 620,000 yen of income;
// the others by their age at the end of 2026 and income into
// extra.special_relatives (19 to 22, above 620,000), details.dependents (16
// and over) and extra.under16. A member whose birth date cannot be read is
// kept among the dependents, where the checks of the page ask for it.
void placeFamily(core::Json& details, core::Json& extra, const core::Json& rows);

// Rebuilds extra.medical from the receipts: more than 16 groups of patient,
// provider and category ask for the separate statement, whose presentation
// is then kept from the old map.
void setMedical(core::Json& extra, const core::Json& receipts);

// Points each receipt's document record at the statement's mode.
void medicalDocuments(const core::Json& extra, const core::Json& receipts, core::Json& documents);

// Replaces the supporting-document record of a row: records of the row's
// id are dropped and one new record is added.
void replaceRowDocument(core::Json& input, std::string_view kind, const core::Json& row);

// Whether the family rows name more than one spouse.
bool hasSecondSpouse(const core::Json& familyRows);

enum class DeductionSave {
    saved,           // the copy holds the row; save it
    secondSpouse,    // refused: the draft already has a spouse
    statementRefused // the separate medical statement was not confirmed
};

// Puts a concluded row of a kind at a position (none: appended) into the
// copy: the single-spouse check and the family placement, the medical map
// (confirmSeparate is asked when the receipts turn to the separate
// statement without a presentation), and the row's document record.
DeductionSave applyDeductionRow(core::Json& draft, std::string_view kind, std::optional<std::size_t> index,
                                const core::Json& row, const std::function<bool()>& confirmSeparate);

// The title and the refusal text of a second spouse.
PickedText secondSpouseTitle();
PickedText secondSpouseText();

// The salary slip at index is named as an earlier employment by another
// slip: it must not be deleted.
bool salaryIncludedElsewhere(const core::Json& draft, std::size_t index);

// Removes the row of a kind at index with its document record, places the
// family again (then runs afterFamily on the input, for the adjustment
// persons' documents) and rebuilds or clears the medical map.
void deleteDeductionRow(core::Json& draft, std::string_view kind, std::size_t index,
                        const std::function<void(core::Json& input)>& afterFamily = {});

// Sets the self-medication section aside and brings the ordinary medical
// deduction back.
void restoreOrdinaryMedical(core::Json& draft);

// What a row shows in its section: the first of name, kind, provider,
// payer, issuer (else its position from 1), and the first of paid, income,
// gross (null when none).
std::string deductionRowTitle(const core::Json& row, std::size_t index);
const core::Json& deductionRowAmount(const core::Json& row);

} // namespace app
