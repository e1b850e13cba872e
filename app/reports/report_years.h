#pragma once

#include <vector>

#include "app/store/entry.h"
#include "core/civil_time.h"

namespace app {

// The year of now and the local year of every entry, each once, newest first.
std::vector<int> reportYears(const std::vector<Entry>& entries);
std::vector<int> reportYears(const std::vector<Entry>& entries, const core::DateTime& now);
// The same over the entries of one usage only.
std::vector<int> reportYears(const std::vector<Entry>& entries, Usage usage);

} // namespace app
