#pragma once

#include <string>
#include <unordered_map>

#include "app/declaration/projection_support.h"
#include "core/json.h"

namespace app::projection {

// The account the user chose for each entry in the draft ("classifications"),
// by entry id. A choice made while the entry had another category than it has
// now ("classification_basis") no longer holds. A draft whose choices are not
// of that shape fails with a type error.
std::unordered_map<std::string, std::string> classificationChoices(const core::Json& draft, EntryIndex& entries);

} // namespace app::projection
