#pragma once

#include <filesystem>
#include <vector>

#include "app/store/record_folder.h"
#include "app/store/record_generations.h"

namespace app {

// What a crash can leave behind, and its removal. Only what is provably left
// over goes: files and folders of the store's own naming that nothing points
// at. A record, and anything else of the user's, is never touched.

// "<target>.<32 lowercase hex>.tmp": the temporary file of a replacement.
bool isReplacementTemporary(std::string_view name) noexcept;

// Inside a section held by the caller: removes the temporary files of
// interrupted replacements in the root and the active folder, and every
// generation folder that was never finished (not active, and stamped or
// still empty), and the work folders of transactions that no longer run.
// rootEntries: the root's entries as listed already (nonRecordEntries).
void removeCrashLeftovers(const RecordFolder& folder, const std::vector<std::filesystem::path>& rootEntries);

// The temporary folders (".quorrelantiva-" + 32 hex) that interrupted saves
// of a backup file left in that folder; only plain folders holding nothing
// but plain files, and only once they are old enough that no save can still
// be writing them.
void removeBackupLeftovers(const std::filesystem::path& folder) noexcept;

} // namespace app
