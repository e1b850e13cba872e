#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/activity.h"

namespace app {

// Official key → Portuguese description, in the order offered.
using CategoryMap = std::vector<std::pair<std::string, std::string>>;

// The official keys offered for income or for expenses (a new list each call).
CategoryMap categoriesFor(bool isIncome);

// The label under which an entry's key is shown: the official label, else the
// key beside its description, else the key itself.
std::string categoryLabel(bool isIncome, std::string_view key);

// Lower-cased, accents folded, everything but a-z, 0-9 and Japanese script
// collapsed to single spaces, trimmed.
std::string normalizeClassificationText(std::string_view text);

// The single offered key whose keywords the text names; none when no key or
// more than one key is named.
std::optional<std::string> suggestCategory(std::string_view text, bool isIncome);

std::string suggestExpenseItemCategory(const Activity& activity, std::string_view text);
std::string suggestActivityCategory(const Activity& activity, std::string_view text);

// The activity that fits an official key: the current one when it already
// leads to that key, else the key's own activity when the map holds it.
std::optional<std::string> activityForCategory(const std::optional<std::string>& key,
                                               const std::optional<std::string>& currentId,
                                               const ActivityMap& activities, std::string_view text);

std::string ntaActivityId(std::string_view key);

} // namespace app
