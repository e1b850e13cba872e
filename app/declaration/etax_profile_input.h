#pragma once

#include <map>
#include <string>

#include "core/json.h"

namespace app {

// The questionnaire's answers: field key -> trimmed text.
using FiscalAnswers = std::map<std::string, std::string>;

// An amount answer as whole yen (the amount fields' one reading, an optional
// sign); null when blank, absent or not a whole number.
core::Json numberOfAnswer(const FiscalAnswers& answers, const std::string& key);

// The skeleton of a new 2026 engine input ("TOLVEK_ETAX_INPUT_1") from the
// questionnaire's answers, the business name ("" without a business) and the
// scope confirmation, which becomes the value of the twelve scope flags.
// Absent answers are null; the amount answers are whole numbers or null.
core::Json newFiscalInput(const FiscalAnswers& answers, const std::string& tradeName, bool confirmed);

// Adds the containers a business declaration needs (profile.rents,
// extra.business_details) where they are missing; a salary-only input is
// left as it is.
void completeBusinessShape(core::Json& input);

// On the whole draft state: while the declaration is salary-only, puts the
// inventory sections aside in state.inventory_saved and, without a rental
// section, parks the blue-return section as aoiro_inactive; for a business
// declaration brings the inventory sections back. state.input and its extra
// must be maps (core::TypeError otherwise).
void parkBusinessExtensions(core::Json& state);

// Turns a salary-only draft whose input has an extra map into a business
// draft (this edition always projects a business declaration).
void syncActivityMode(core::Json& state);

// Writes the scope confirmation into the twelve flags, in the maps base,
// details, extra and profile that the input holds; creates no map.
void applyScopeConfirmation(core::Json& input, bool confirmed);

// Writes the questionnaire's inventory and own-use answers into
// input.business (created when missing): whole numbers, or null when blank
// or not a number; drops business.other_revenue, which comes from the books.
void applyBusinessAmounts(core::Json& input, const FiscalAnswers& answers);

// A deep copy of the input that the engine can turn into draft forms: scope
// confirmed, blank amounts 0, blank counterparty names and addresses "―",
// a blank depreciation the sum of the asset rows. The input is not changed.
core::Json draftPreviewInput(const core::Json& input);

} // namespace app
