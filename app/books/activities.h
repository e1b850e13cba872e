#pragma once

#include <vector>

#include "app/store/activity.h"

namespace app {

// The built-in activities (vehicle rows, vehicle cost rows, catalogue rows,
// official lines), a new list on every call.
std::vector<Activity> defaultActivities();

// One activity per official account key offered for entries, expenses first.
const std::vector<Activity>& ntaActivities();

} // namespace app
