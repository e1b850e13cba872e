#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/json.h"

namespace app {

// The names already known per group (customers, suppliers, payers …), from
// the books and from the declaration being edited, which the name fields of
// the return screens propose while the user types. Process-wide; safe to use
// from any thread.
class NameSuggestions {
public:
    NameSuggestions() = delete;

    // Replaces the names from the books (each list trimmed, without blanks or
    // repeats, sorted).
    static void books(const std::map<std::string, std::vector<std::string>>& groups);
    // Replaces the names found in a declaration document; an empty map clears them.
    static void load(const core::Json& document);
    // Up to 8 names of the group for a typed text: those that start with it
    // first, then those that contain it (case-insensitive), the typed text
    // itself left out.
    static std::vector<std::string> matching(const std::string& group, const std::string& text);
};

} // namespace app
