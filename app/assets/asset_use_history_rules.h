#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

// The rules of the conversion history dialog, on its working list of events.

// The use a new event gets: "private" for an empty list, else the opposite of
// the last event's use ("business" after "private", "private" otherwise).
std::string nextConversionUsage(const std::vector<core::Json>& events);

// None when the list can be saved: dates "YYYY-MM-DD" strictly increasing,
// uses alternating from a first withdrawal, every reason given. Otherwise the
// dialog's one message, in the user's language.
std::optional<std::string> checkConversionDraft(const std::vector<core::Json>& events);

// An optional whole number of a re-entry: removed when the text is blank,
// null when it is not a whole number.
void setConversionNumber(core::Json& event, std::string_view key, const std::string& text);
// An optional text of a re-entry: trimmed, removed when blank.
void setConversionText(core::Json& event, std::string_view key, const std::string& text);

} // namespace app
