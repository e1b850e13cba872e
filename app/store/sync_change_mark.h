#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/store/sync_files.h"

// A cheap mark of whether a data folder may have changed, taken without
// reading or listing it: the stamps of the folder itself (every record the
// store writes, adds or removes is renamed into it, which changes the
// folder's own stamp) and of the named files beside it (the version history
// and a link's acknowledgements, with their journals, which grow in place).
//
// For the store's sync modules only; callers hold the folder's exclusive
// section, so nothing of this program writes there while the mark is taken.
namespace app::sync_files {

struct ChangeMark {
    std::optional<FileStamp> folder;
    std::vector<std::optional<FileStamp>> files;
    friend bool operator==(const ChangeMark&, const ChangeMark&) = default;
};

ChangeMark changeMark(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Whether a change made now would show in the mark: every stamp is older
// than the clock's coarsest step, so a later write cannot keep the same
// times. A mark taken right after a write is not trusted.
bool settled(const ChangeMark& mark);

} // namespace app::sync_files
