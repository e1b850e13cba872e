/*
 * Recognises the sync's state files by name alone, a journal being judged by the name left without
 * its suffix.
 */
#include "app/store/sync_state_names.h"

#include "app/store/record_names.h"

namespace app::sync_files {

bool isJournaledStateName(std::string_view name) noexcept {
    if (name == kStateFile) return true;
    for (std::string_view prefix : {std::string_view("enviados-unificados-"), std::string_view("enviados-wifi-")}) {
        if (isHexRecordName(name, prefix)) return true;
    }
    return false;
}

bool isSyncStateName(std::string_view name) noexcept {
    constexpr std::string_view journal = kJournalSuffix;
    // A bare ".journal" fails the strict size test; ".sync-state.json.journal" is cut to a
    // journaled name and passes, ".sync-mesh.json.journal" does not.
    if (name.size() > journal.size() && name.substr(name.size() - journal.size()) == journal) {
        name.remove_suffix(journal.size());
        return isJournaledStateName(name);
    }
    return isJournaledStateName(name) || name == kMeshFile || name == kLinksFile || name == kConflictsFile;
}

} // namespace app::sync_files
