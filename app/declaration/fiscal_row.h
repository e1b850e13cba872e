#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/picked_text.h"
#include "app/shell/record_ids.h"
#include "core/json.h"

namespace app {

// The row editor of the return: one deduction row ("social", "life",
// "earthquake", "medical", "family"), a salary slip ("salary"), a paid rent
// ("rent") or a main customer or supplier ("counterparty"). These are its
// rules without the screen: what it shows, what it still lacks and the row
// it gives back.

struct RowField {
    std::string_view key;
    PickedText label;
};

struct RowChoice {
    std::string_view value; // what the row stores
    PickedText label;       // what the user reads
};

// The fields of a kind in the order shown; none for an unknown kind.
const std::vector<RowField>& rowFields(std::string_view kind);
// Fields whose text is read back as whole yen (or a whole percentage).
bool isRowAmountKey(std::string_view key);
// The list a field is chosen from, or null for a typed field.
const std::vector<RowChoice>* rowChoices(std::string_view kind, std::string_view key);
// The disability classes of a family member ("none", "ordinary", "special").
const std::vector<RowChoice>& disabilityChoices();
// The name suggestion group of a typed field; none when it suggests nothing.
std::optional<std::string> rowSuggestionGroup(std::string_view kind, std::string_view key,
                                              const std::optional<std::string>& nameGroup);
// The grey hint inside the social issuer field for the chosen social kind.
std::string issuerHint(std::string_view socialKind);
// What a record dialog says when its confirmation box is left unticked:
// "Marque a confirmação acima".
std::string confirmationMissingText();

// Everything one open editor holds; nothing reaches the caller before the
// row is concluded.
struct FiscalRowState {
    std::string kind;
    std::vector<std::string> marked; // field keys, "paper", "confirm"
    std::map<std::string, std::string> texts;
    std::string disabilityKind = "none";
    bool cohabitingSpecial = false;
    bool cohabitingAscendant = false;
    bool paperPresentationConfirmed = false;
    bool includesPreviousEmployer = false;
    bool paidViaGensen = false;
    bool resident = true;
    bool alreadyEmployerPresented = false;
    std::set<std::string> includedPrevious; // slip ids
    bool confirmed = false;                 // always starts unticked
    std::optional<std::string> focus;       // the first marked field

    std::string text(std::string_view key) const;
    bool isMarked(std::string_view key) const;
};

// The state of an editor opened on a row (none: a new row).
FiscalRowState openFiscalRow(std::string_view kind, const core::Json* row, std::vector<std::string> marked);

// The marked fields of the kind whose text is blank, in marked order, then
// "paper" while the paper presentation is marked and neither it nor the
// presentation to the employer is ticked.
std::vector<std::string> stillBlank(const FiscalRowState& state);
// Why the row cannot hold the field's text, said under the field before any
// save: an amount that is not a whole number, below zero, or (medical) a
// reimbursement above what was paid. None for a blank or sound text.
std::optional<std::string> fieldProblem(const FiscalRowState& state, std::string_view key);
// A field drawn red: marked and blank, or refused (fieldProblem).
bool fieldShownRed(const FiscalRowState& state, std::string_view key);
bool paperShownRed(const FiscalRowState& state);
bool confirmShownRed(const FiscalRowState& state);
// The paper presentation box is shown (non-resident, not yet given to the
// employer); a hidden box never counts as ticked.
bool paperBoxShown(const FiscalRowState& state);

// A family member needs a real birth date (the deductions sort members by
// their age): the text that says so, or none when the date is valid.
std::optional<std::string> familyBirthProblem(const FiscalRowState& state);
// A salary slip whose printed income after the salary deduction differs from
// the one its gross gives: a warning to check the slip; the row still saves.
std::optional<std::string> salaryIncomeWarning(const FiscalRowState& state);

// The line under the editor that says what still keeps it from concluding;
// none when nothing needs saying (or when the kind shows no line).
std::optional<std::string> missingLine(const FiscalRowState& state);
bool canConclude(const FiscalRowState& state);

// The row given back on conclusion: a copy of the given row with the
// editor's fields, the kind's fixed facts and, for rent, the payments and
// their sums. previousCandidates are the draft's salary slips.
core::Json concludeFiscalRow(const FiscalRowState& state, const core::Json* row,
                             const std::vector<core::Json>& previousCandidates, RecordIdClock& ids);

// The earlier slips a salary slip may include: every candidate but the row
// itself (by id).
std::vector<core::Json> offeredPreviousSlips(const std::vector<core::Json>& previousCandidates,
                                             const core::Json* row);

} // namespace app
