#pragma once

#include <optional>

#include "app/reports/report_data.h"
#include "core/json.h"

namespace app::projection {

// The statement's hand-filled lines as the return takes them: the white
// preparation's adjustments stored in the year's fiscal map first; then, for
// a line still open, the draft input's bad debts, inventories and own use
// (`working`: the input the engine will get, none without one); 0 for both
// inventories of a draft without stock; and in the preview 0 for each of
// those lines still open. The depreciation is not among them.
ManualValues declarationManualValues(const core::Json& fiscalYear, const std::optional<core::Json>& working,
                                     const core::Json& draft, bool preview);

} // namespace app::projection
