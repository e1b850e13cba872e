#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/json.h"

namespace app {

// The names already known per group (customers, suppliers, payers …), from
// the books and from the declaration being edited, which the name fields of
// the return screens propose while the user types. The declaration page
// owns one and hands it to the dialogs it opens; safe to use from any thread.
class NameSuggestions {
public:
    using Groups = std::map<std::string, std::vector<std::string>>;

    // Replaces the names from the books (each list trimmed, without blanks or
    // repeats, sorted).
    void books(const Groups& groups);
    // Replaces the names found in a declaration document; an empty map clears them.
    void load(const core::Json& document);
    // Up to 8 names of the group for a typed text: those that start with it
    // first, then those that contain it (case-insensitive), the typed text
    // itself left out.
    std::vector<std::string> matching(const std::string& group, const std::string& text) const;

private:
    mutable std::mutex mutex_;
    Groups books_;
    Groups document_;
};

} // namespace app
