#pragma once

#include <optional>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

// The losses of earlier white returns carried into 2026: edits
// `carryforward` of a copy of the section map; answers the changed copy, or
// none when cancelled.
std::optional<core::Json> editWhiteCarry(QWidget* parent, const core::Json& extensions2026,
                                         RecordIdClock& ids = RecordIdClock::system());

} // namespace app
