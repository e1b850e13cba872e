#pragma once

#include <memory>
#include <optional>

#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

class NameSuggestions;

// One inherited insurance annuity of the pensions list: answers the saved
// record (none for a new one when record is null), or none when cancelled.
// The given record is not changed. The issuer field offers the names given.
std::optional<core::Json> editInheritedAnnuity(QWidget* parent, const core::Json* record,
                                               RecordIdClock& ids = RecordIdClock::system(),
                                               std::shared_ptr<const NameSuggestions> names = {});

} // namespace app
