#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/engine_issue.h"
#include "core/json.h"

namespace app {

// The labels of the amount fields of an engine input that are present but
// blank (null), in business, extra.extra_expenses, details order, each once.
// A key that is missing is not blank. No input gives none.
std::vector<std::string> blankAmounts(const core::Json* input);

// An issue (the engine's or the program's own) as a short instruction in the
// selected language: the text of its code's route (issue_routes.h), a
// refused field named from its arguments. input is the engine input the
// issue was raised on (may be null).
std::string humanIssue(const EngineIssue& issue, const core::Json* input);

} // namespace app
