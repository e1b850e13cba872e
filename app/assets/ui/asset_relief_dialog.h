#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"

class QWidget;

namespace app {

class BackgroundRunner;

// Lets the user register the received asset; answers the stored asset, or
// none when the user gave up.
using RegisterReliefAsset = std::function<std::optional<FixedAsset>()>;

// The exchange and replacement relief dialog "Troca ou substituição com
// benefício fiscal" for one source asset. It collects the relief facts,
// previews the calculation while the user types and applies the relief to
// both records in one batch on the runner's worker. True once the relief
// was applied (the books are then re-read by the runner), false when the
// dialog was cancelled or dismissed.
bool showAssetRelief(QWidget* parent, const std::vector<FixedAsset>& assets, RegisterReliefAsset registerAsset,
                     EntryList entries, BackgroundRunner& runner, const FixedAsset& source);

} // namespace app
