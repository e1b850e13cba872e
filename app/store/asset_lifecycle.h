#pragma once

#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// The date of a conversion event: exactly "YYYY-MM-DD" naming a real day;
// otherwise FormatException.
core::CivilDate conversionEventDate(const core::Json& value);

} // namespace app
