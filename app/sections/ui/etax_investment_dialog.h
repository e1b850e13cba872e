#pragma once

#include <memory>
#include <optional>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

class NameSuggestions;

// The shares and dividends of the return: edits `investments` of a copy of
// the section map; answers the changed copy (without `investments` when the
// user removes it), or none when cancelled.
// The payer fields offer the names given.
std::optional<core::Json> editInvestments(QWidget* parent, const core::Json& extensions2026,
                                          RecordIdClock& ids = RecordIdClock::system(),
                                          std::shared_ptr<const NameSuggestions> names = {});

} // namespace app
