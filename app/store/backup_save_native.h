#pragma once

#include <filesystem>
#include <string>

#include "core/crypto.h"

namespace app {

// Saves a backup's bytes at the path the user chose in the save dialog,
// through a temporary folder beside it (named ".quorrelantiva-…") holding a
// file of the suggested name, renamed into place once complete; so a failed
// write leaves nothing next to the chosen path. Failures propagate.
void saveBackupFile(const std::filesystem::path& path, const std::string& suggestedName, const core::Bytes& bytes);

} // namespace app
