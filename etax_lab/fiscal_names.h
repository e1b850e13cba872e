#pragma once

#include <string>

#include "core/json.h"

namespace etax {

// Refuses (FormatException, label naming the field) a value that is not a
// non-blank text, or that holds a character the fiscal schema does not admit;
// the message shows the first offending code point. The name is never altered.
void validateFiscalName(const core::Json& value, const std::string& label = "Nome fiscal");

} // namespace etax
