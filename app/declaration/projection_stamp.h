#pragma once

#include <string>

#include "app/declaration/projection_books.h"
#include "core/json.h"

namespace app::projection {

// SHA-256 (hex) of the compact JSON of {"year","company","entries","assets",
// "vehicles","fiscal","draft"}: what a confirmed result rests on. Each entry
// counts as {"id","value","date","category","usage"[,"business_percent"]};
// the draft's own confirmation record ("last_operation", "confirmed_stamp")
// is no part of what it confirms.
std::string confirmationStamp(int year, const DeclarationBooks& books, const core::Json& draft);

} // namespace app::projection
