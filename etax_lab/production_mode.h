#pragma once

#include "core/json.h"

namespace etax {

// True for a text that is not blank once trimmed (ideographic space and BOM
// count as white space); false for anything else. Never throws.
bool acceptedIdentity(const core::Json& value) noexcept;

} // namespace etax
