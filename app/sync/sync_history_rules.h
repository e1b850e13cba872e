#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/store/sync_state.h"

namespace app::sync {

// How the preserved-versions screen describes one kept version.
std::string conflictTitle(const SyncConflict& conflict);
std::string platformLabel(const std::optional<std::string>& platform);
std::string platformBadge(const std::optional<std::string>& platform);
std::string originText(const SyncConflict& conflict);
// Local time in the language's order; "Data não registrada" when unreadable.
std::string formatConflictDate(const std::optional<std::string>& date);
// The sum of the lengths of the record's list members.
int itemCount(const SyncConflict& conflict);
// "label: value" lines of the members worth showing, in the record's order.
std::vector<std::string> fieldLines(const SyncConflict& conflict);
// The confirmation text of putting a version back.
std::string recoverQuestion(const SyncConflict& conflict);

} // namespace app::sync
