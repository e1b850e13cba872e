#pragma once

#include <filesystem>
#include <string_view>

namespace app {

// The files of a data folder that hold link keys or what the links did:
// the links, the mesh seed, the version history, the preserved versions and
// the acknowledgement files of every link (journals included), under their
// present and their older names.
bool isOwnerOnlyStateName(std::string_view name) noexcept;

// A data folder made by an older version, or by hand, may be open to other
// users: the root and its generation folders become the owner's alone
// (0700), and the key and state files in them too (0600). Links and other
// special files are never followed. What cannot be changed is logged and
// left, so the books still open.
void keepDataFolderToItsOwner(const std::filesystem::path& root) noexcept;

} // namespace app
