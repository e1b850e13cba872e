#pragma once

#include <QString>

#include "core/civil_time.h"

namespace app {

// The toolkit's compact date of the current locale for a moment.
QString compactDate(const core::DateTime& moment);

} // namespace app
