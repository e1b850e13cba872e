#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The change journal of record folders: what the operating system says was
// created, written, renamed or removed in a folder, by this program or any
// other. The one journal of a folder: RecordFolder's change mark (the polls
// of the pages) and the offers of sync both read it.
namespace app {

struct FolderChanges {
    // Pass it back next time; it rises with every change.
    std::uint64_t cursor = 0;
    // The names are not known: anything may have changed.
    bool everything = true;
    // The files changed since the cursor given, each once, in no set order
    // (replacement temporaries and the folder's lock file left out).
    std::vector<std::string> names;
};

namespace folder_changes {

// Since `cursor`, a value this returned before for the same folder; 0 (no
// reading yet) gives "everything". Where the folder cannot be watched, or
// notices were lost (the system's queue ran over, a reader lagged further
// than the names kept), the answer is "everything", so whoever relies on it
// only loses the saving, never a change.
FolderChanges since(const std::filesystem::path& folder, std::uint64_t cursor);

// The journal's position for the folder, which moves with every change in
// it; nullopt where the folder cannot be watched. Positions never repeat in
// one process, even for a folder removed and made again.
std::optional<std::uint64_t> position(const std::filesystem::path& folder);

} // namespace folder_changes

} // namespace app
