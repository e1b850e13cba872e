#pragma once

#include <vector>

#include "app/forms/form_drawing.h"
#include "core/json.h"

namespace app {

// Whether the input chose the blue-return regime: its "extra" →
// "extensions2026" → "aoiro" is a map.
bool aoiroRegimeActive(const core::Json& input);

// The blue-return statements (青色申告決算書, KOA210 and KOA220): one
// landscape page per page section of each sheet; with the regime chosen and
// no statement in the document, the four business sheets blank. Absent
// items and input keys only leave boxes empty.
void aoiroGraphicPages(FormDrawing& drawing, const core::Json& input);

} // namespace app
