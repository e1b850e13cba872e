#pragma once

#include <functional>

#include "core/json.h"

namespace app {

class Ledger;

// Inside its own section of the data folder: every other copy of the year's
// declaration mirror record there (the root's when the records live in a
// generation, each other generation's, and the recovery backup's when that
// is in the plain form) whose record `keep` refuses takes the active
// mirror's text. Nothing changes unless the active mirror is there and
// `keep` accepts it. Answers how many copies changed.
int replaceOtherDeclarationMirrors(const Ledger& ledger, int year,
                                   const std::function<bool(const core::Json& record)>& keep);

} // namespace app
