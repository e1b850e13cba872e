#pragma once

#include <optional>
#include <vector>

#include "core/json.h"

class QWidget;

namespace app {

// The dialog of an asset's complete business/private conversions. Works on a
// copy of the events: the edited list when the user saves, none when the
// dialog is cancelled or dismissed.
std::optional<std::vector<core::Json>> editAssetUseHistory(QWidget* parent, const std::vector<core::Json>& events);

} // namespace app
