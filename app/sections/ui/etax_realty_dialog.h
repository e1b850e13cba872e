#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/shell/record_ids.h"
#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

class QWidget;

namespace app {

class NameSuggestions;

// The rental income of the return: edits `rental` of a copy of the section
// map against the projection's assets and entries; answers the changed copy
// (without `rental` when the user removes it), or none when cancelled. The
// tenant fields offer the names given.
std::optional<core::Json> editRental(QWidget* parent, const core::Json& extensions2026,
                                     const std::vector<FixedAsset>& assets, const std::vector<Entry>& entries,
                                     RecordIdClock& ids = RecordIdClock::system(),
                                     std::shared_ptr<const NameSuggestions> names = {});

// The sales of land and buildings: edits `real_estate_sales` of a copy of
// the section map; answers the changed copy, or none when cancelled.
std::optional<core::Json> editRealEstateSales(QWidget* parent, const core::Json& extensions2026,
                                              RecordIdClock& ids = RecordIdClock::system());

} // namespace app
