/*
 * Writes a backup into a new temporary folder beside the target, then renames it onto the chosen
 * path, so an incomplete file never stands under that name. Working in the same folder lets the
 * rename replace the name without copying data.
 */
#include "app/store/backup_save_native.h"

#include <string_view>
#include <system_error>

#include "app/store/crash_leftovers.h"
#include "app/store/file_lock.h"
#include "core/errors.h"
#include "core/log.h"

namespace app {

namespace fs = std::filesystem;

void saveBackupFile(const fs::path& path, const std::string& suggestedName, const core::Bytes& bytes) {
    const fs::path folder = path.parent_path().empty() ? fs::current_path() : path.parent_path();
    const fs::path temporary = folder / (".quorrelantiva-" + core::newRandomId());
    // Taking the last component keeps a suggested name with folders in it inside the temporary
    // folder.
    const fs::path file = temporary / fs::path(suggestedName).filename();
    // Errors are swallowed here so that they cannot replace the exception being rethrown. After a
    // successful rename the first removal finds nothing and the second takes the emptied folder.
    auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::remove(temporary, ignored);
    };
    try {
        removeBackupLeftovers(folder);
        fs::create_directory(temporary);
        writeFileDurably(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        fs::rename(file, path);
        // "Saved" only once the new name is on the disk too.
        syncFolder(folder);
    } catch (...) {
        core::logCaught("tolvek.store", "writing a backup file; the partial file is removed");
        cleanUp();
        throw;
    }
    cleanUp();
}

} // namespace app
