#pragma once

#include <optional>
#include <vector>

#include "app/store/activity.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"
#include "core/json.h"

namespace app {

// The books one projection reads, each once: read from the ledger by
// readDeclarationBooks, or put together from the books a caller has opened
// already (the entries list is shared, not copied).
struct DeclarationBooks {
    std::optional<Business> business;
    EntryList entries;                 // every live entry, newest first
    std::vector<FixedAsset> assets;    // live assets, in the store's order
    std::vector<Vehicle> vehicles;     // live vehicles, in listing order
    core::Json fiscalYear = core::Json::object(); // the year's saved fiscal map
    std::vector<Activity> activities;  // the activities the user stored
};

} // namespace app
