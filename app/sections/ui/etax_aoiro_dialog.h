#pragma once

#include <optional>
#include <vector>

#include "app/sections/etax_aoiro_record.h"
#include "app/shell/record_ids.h"
#include "app/store/entry.h"
#include "core/json.h"

class QWidget;

namespace app {

// The regime of the return and the blue-return statement: edits the
// "aoiro" map of a copy of the section map (extensions2026) and answers the
// changed copy, or none when cancelled. A blue choice comes back only once
// the blue-return calculator accepts it; a white one parks the blue map.
std::optional<core::Json> editAoiro(QWidget* parent, const core::Json& extensions2026, const AoiroFigures& figures,
                                    const std::vector<Entry>& entries, RecordIdClock& ids = RecordIdClock::system());

} // namespace app
