#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

// The labels of the amount fields of an engine input that are present but
// blank (null), in business, extra.extra_expenses, details order, each once.
// A key that is missing is not blank. No input gives none.
std::vector<std::string> blankAmounts(const core::Json* input);

// An engine issue as a short instruction in the selected language that
// says which part of the declaration to open. input is the engine input
// the issue was raised on (may be null).
std::string humanIssue(std::string_view message, const core::Json* input);

} // namespace app
