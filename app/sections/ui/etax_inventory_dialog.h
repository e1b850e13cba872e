#pragma once

#include <optional>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

// The inventory valuation and the stock disaster losses of the return: edits
// `inventory_review` and `inventory_disasters` of a copy of the section map,
// checked against the book amounts (`opening_inventory`,
// `closing_inventory`, `other_revenue`); answers the changed copy, or none
// when cancelled.
std::optional<core::Json> editFiscalInventory(QWidget* parent, const core::Json& extensions2026,
                                              const core::Json& bookAmounts,
                                              RecordIdClock& ids = RecordIdClock::system());

} // namespace app
