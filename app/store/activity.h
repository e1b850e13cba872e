#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/store/usage.h"

namespace app {

// What an entry is about beyond its official account key: a line of business,
// a kind of expense, a household item or an official account line.
struct Activity {
    std::string id;
    std::string portuguese;
    std::string japanese; // may be empty for activities the user added
    bool isIncome = false;
    std::string example; // Portuguese sentence shown under the name
    Usage usage = Usage::commercial;
    std::optional<std::string> group; // catalogue section; built-in rows only
    std::optional<std::string> fiscalCategory; // fixed official account key

    // An official account line: id "nta-..." with a fixed key.
    bool isNta() const;
    // Name shown in lists of entries and in the catalogue.
    std::string label() const;
    // Name shown where the activity is chosen as an entry's classification.
    std::string classificationLabel() const;
    // The group translated; none without a group or for an official line.
    std::optional<std::string> displayGroup() const;
    std::string displayExample() const;
    // The Portuguese name translated for the selected language; a user's own
    // name stays as typed.
    std::string shownName() const;

    bool operator==(const Activity&) const = default;
};

// Activities by id (the built-in list, then the user's own).
using ActivityMap = std::map<std::string, Activity>;

// Activities by id; a later activity of the same id replaces an earlier one.
ActivityMap activityMapOf(const std::vector<Activity>& activities);

} // namespace app
