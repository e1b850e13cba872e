#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/picked_text.h"
#include "app/shell/phone_fields.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// The one rule for a date the declaration accepts: "YYYY-MM-DD" exactly,
// naming a real calendar day (no 30 February, no time of day). Every check
// of the taxpayer data (the field checks here, the page's readiness) asks
// this one.
std::optional<core::CivilDate> civilDate(std::string_view text);

// The problem of one taxpayer or business field, judged on its trimmed
// text; none when the field is acceptable. activityFrom is the business
// start date against which "activity_to" is judged.
std::optional<FieldProblem> fiscalFieldProblem(std::string_view key, std::string_view text,
                                               std::string_view activityFrom = {});

// The label of a field key (Portuguese / Japanese), or null for a key
// outside the table.
const PickedText* fiscalFieldLabel(std::string_view key);
// The label in the selected language, or the key itself.
std::string fiscalFieldName(std::string_view key);

// The stored taxpayer fields of an engine input that fail their check, in
// a fixed order; a salary declaration skips the business fields. Empty for
// no input.
std::vector<std::string> invalidDraftKeys(const core::Json* input);
// Their labels: Japanese when asked for or selected, else the selected language.
std::vector<std::string> invalidDraftFields(const core::Json* input, bool japanese);

// A refusal of the taxpayer data as a text the user can act on: where to
// correct it, naming the stored fields that fail their check.
std::string taxpayerDataAdvice(const core::Json* input, bool japanese);
// A refusal of one input field, by the input contract's refusal code (such
// as "invalid_date") at a field path ("profile.rents[0].date").
std::string contractFieldIssue(std::string_view code, const std::string& path, const core::Json* input, bool japanese);

} // namespace app
