#pragma once

#include <optional>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

// The family members of the income-amount adjustment: edits
// `salary_adjustment` of a copy of the section map; answers the changed
// copy, or none when cancelled. The caller then brings the documents of the
// persons abroad up to date (attachSalaryAdjustmentDocuments).
std::optional<core::Json> editSalaryAdjustment(QWidget* parent, const core::Json& extensions2026,
                                               RecordIdClock& ids = RecordIdClock::system());

} // namespace app
