#pragma once

#include <filesystem>
#include <optional>

namespace core {

// Where the books are kept when no folder is named: "RezivoZerazozu" under
// LOCALAPPDATA wherever that is set; otherwise, outside Windows, under the
// XDG data home, else under ~/.local/share. None when the environment names
// no place. The one rule for the store and for whatever must tell two
// installations' books apart (the running instance of each).
std::optional<std::filesystem::path> defaultDataFolder();

} // namespace core
