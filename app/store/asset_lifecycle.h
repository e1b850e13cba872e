#pragma once

#include "core/civil_time.h"
#include "core/json.h"

namespace app {

struct FixedAsset;

// Checks an asset's business/private conversion events: strictly later dates
// from the use date on, alternating uses starting with a withdrawal, all
// before the disposal, each with a reason, on an ordinarily depreciated
// asset. Throws FormatException with the first failed rule's message.
void validateAssetUseHistory(const FixedAsset& asset);

// The date of a conversion event: exactly "YYYY-MM-DD" naming a real day;
// otherwise FormatException.
core::CivilDate conversionEventDate(const core::Json& value);

} // namespace app
