#include "app/store/owner_only_files.h"

#include <array>
#include <system_error>

#include "app/store/record_folder.h"
#include "app/store/root_entries.h"
#include "app/store/sync_files.h"
#include "core/log.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwnerOnlyJournal = ".journal";

// Sets the mode when it differs, on a plain file or folder only.
void restrictOwnerPath(const fs::path& path, fs::file_type type, fs::perms wanted) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() != type) return;
    if ((status.permissions() & fs::perms::all) == wanted) return;
    fs::permissions(path, wanted, fs::perm_options::replace, error);
    if (error) core::logWarning("tolvek.store", "Cannot keep " + path.string() + " to its owner: " + error.message());
}

void restrictOwnerFolder(const fs::path& folder) {
    restrictOwnerPath(folder, fs::file_type::directory, fs::perms::owner_all);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (isOwnerOnlyStateName(it->path().filename().string())) {
            restrictOwnerPath(it->path(), fs::file_type::regular, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    if (error) core::logWarning("tolvek.store", "Cannot list " + folder.string() + ": " + error.message());
}

} // namespace

bool isOwnerOnlyStateName(std::string_view name) noexcept {
    if (name.size() > kOwnerOnlyJournal.size() && name.substr(name.size() - kOwnerOnlyJournal.size()) == kOwnerOnlyJournal) {
        name.remove_suffix(kOwnerOnlyJournal.size());
    }
    static constexpr std::array<std::string_view, 6> kNamed = {
        sync_files::kStateFile, sync_files::kMeshFile, sync_files::kLinksFile,
        sync_files::kConflictsFile, "vinculo-pwa.json", "vinculo-wifi.json"};
    for (std::string_view named : kNamed) {
        if (name == named) return true;
    }
    // Named by a digest of the key, or by the key itself in older folders.
    return name.starts_with("enviados-unificados-") || name.starts_with("enviados-wifi-");
}

void keepDataFolderToItsOwner(const fs::path& root) noexcept {
    try {
        std::error_code error;
        fs::path folder = root;
        // A root that is a link is the user's own choice of where the books
        // live: its target is the folder.
        if (fs::symlink_status(root, error).type() == fs::file_type::symlink) folder = fs::canonical(root, error);
        if (error) return;
        // One listing of the root for its own files and its generations.
        restrictOwnerPath(folder, fs::file_type::directory, fs::perms::owner_all);
        for (const fs::path& entry : nonRecordEntries(folder)) {
            const std::string name = entry.filename().string();
            if (isOwnerOnlyStateName(name)) {
                restrictOwnerPath(entry, fs::file_type::regular, fs::perms::owner_read | fs::perms::owner_write);
            } else if (RecordFolder::isGenerationName(name)) {
                restrictOwnerFolder(entry);
            }
        }
    } catch (...) {
        core::logCaught("tolvek.store", "keeping the data folder to its owner");
    }
}

} // namespace app
