#pragma once

#include <cstdint>
#include <filesystem>

// The store-wide change counter of a data folder: it rises whenever any file
// in the folder was created, written, renamed or removed since it was last
// read, by this program or any other (the operating system's change notices
// of the folder). Where the folder cannot be watched, it rises on every
// read, so whoever relies on it only loses the saving, never a change.
//
// A reader that saw the same count twice knows that nothing in the folder
// changed in between, without listing or reading it.
namespace app::sync_files {

std::uint64_t folderChangeCount(const std::filesystem::path& folder);

} // namespace app::sync_files
