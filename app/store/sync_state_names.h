#pragma once

#include <string_view>

// The names of the sync's own state files in a data folder. Kept apart from
// the sync modules so that the record writing below them can tell these
// files from the books.
namespace app::sync_files {

inline constexpr const char* kStateFile = ".sync-state.json";
inline constexpr const char* kMeshFile = ".sync-mesh.json";
inline constexpr const char* kLinksFile = "vinculos-unificados.json";
inline constexpr const char* kConflictsFile = ".sync-conflicts.json";
// What a journaled file's changes are appended to, beside it.
inline constexpr const char* kJournalSuffix = ".journal";

// The sync files kept with a journal: the version history and the
// acknowledgement files of every link.
bool isJournaledStateName(std::string_view name) noexcept;
// Every file of the sync's own state (its journal, links, mesh, conflicts):
// none of them is part of the books, so writing one never moves the
// records' change mark.
bool isSyncStateName(std::string_view name) noexcept;

} // namespace app::sync_files
