#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What changed in a data folder, by this program or any other (the
// operating system's change notices of the folder): the files created,
// written, renamed or removed since a reader last asked. Where the folder
// cannot be watched, or the notices were lost (the system's queue ran over,
// more changes than are kept), the answer is "everything", so whoever relies
// on it only loses the saving, never a change.
namespace app::sync_files {

struct FolderChanges {
    // Pass it back next time; it rises with every change.
    std::uint64_t cursor = 0;
    // The names are not known: anything may have changed.
    bool everything = true;
    // The files changed since the cursor given, each once, in no set order
    // (temporary files left out).
    std::vector<std::string> names;
};

// Since `cursor`, a value this returned before; 0 (no reading yet) gives
// "everything".
FolderChanges folderChangesSince(const std::filesystem::path& folder, std::uint64_t cursor);

} // namespace app::sync_files
