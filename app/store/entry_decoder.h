#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/store/entry.h"

namespace app {

// Decodes the text of an entry record straight into an Entry, without
// building the JSON tree first. Gives exactly what entryFromRecord gives for
// the parsed text, and refuses exactly what parsing and entryFromRecord
// refuse, with the same exceptions and texts. None for a deleted record
// ("wifiDeleted" true), whose other keys are then not checked.
std::optional<Entry> liveEntryFromText(const std::string& id, std::string_view text);

} // namespace app
