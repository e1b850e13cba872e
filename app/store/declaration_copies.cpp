/*
 * Overwrites copies of one year's declaration mirror with the active folder's text where the
 * caller's predicate refuses them: in the root, the other generation folders and the recovery
 * backup. The active copy is the source, so nothing is written unless it exists and passes the
 * predicate itself. The pass runs inside the folder's exclusive section and returns how many
 * copies it replaced.
 */
#include "app/store/declaration_copies.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/store/backup_archive.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "core/errors.h"

namespace fs = std::filesystem;

namespace app {

int replaceOtherDeclarationMirrors(const Ledger& ledger, int year,
                                   const std::function<bool(const core::Json& record)>& keep) {
    if (year < 1000 || year > 9999) throw core::ArgumentError("Invalid argument", std::to_string(year));
    const std::string name = "declaracao-" + std::to_string(year) + ".json";
    // A text that cannot be parsed throws from here: the loop over folders catches that, while for
    // the active copy or the backup's it ends the call.
    const auto kept = [&](const std::string& text) { return keep(core::parseObject(text)); };
    const RecordFolder folder(ledger.root());
    return folder.exclusive([&] {
        const fs::path active = folder.directory();
        if (!isPlainFile(active / name)) return 0;
        const std::string activeText = readRecordFile(active / name);
        if (!kept(activeText)) return 0;
        const fs::path& root = folder.root();
        std::vector<fs::path> others;
        std::error_code error;
        // Left out when the root is itself the active folder, which is the source and not another
        // copy.
        if (!fs::equivalent(root, active, error)) others.push_back(root);
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            const fs::path path = it->path();
            std::error_code same;
            if (RecordFolder::isGenerationName(path.filename().string()) && isPlainFolder(path) &&
                !fs::equivalent(path, active, same)) {
                others.push_back(path);
            }
        }
        int changed = 0;
        // The folders are collected before the first write, so replacing a file in the root does
        // not disturb the listing of it.
        for (const fs::path& other : others) {
            if (!isPlainFile(other / name)) continue;
            try {
                if (kept(readRecordFile(other / name))) continue;
            } catch (const core::Error&) {
                // An unreadable copy is replaced like a refused one.
            } catch (const core::Json::exception&) {
                // The same for one that is not JSON.
            }
            RecordFolder::replaceFile(other, name, activeText);
            ++changed;
        }
        const fs::path recovery = ledger.recoveryBackup();
        if (!isPlainFile(recovery)) return changed;
        const std::string text = readPlainFile(recovery, BackupArchive::maxFileBytes);
        const core::Bytes bytes(text.begin(), text.end());
        // A protected recovery backup holds nothing in the clear.
        if (BackupArchive::requiresPassword(bytes)) return changed;
        const BackupArchive archive = BackupArchive::decrypt(bytes, {});
        RecordSet records = archive.records();
        bool replaced = false;
        for (auto& [recordName, recordText] : records) {
            // Just this year's mirror is swapped; the backup's other records and its date are
            // written back as read.
            if (recordName == name && !kept(recordText)) {
                recordText = activeText;
                replaced = true;
            }
        }
        if (!replaced) return changed;
        RecordFolder::replaceBytes(recovery, BackupArchive(archive.date(), std::move(records)).encrypt({}));
        // The backup counts as one copy: two folders replaced and then the backup give 3.
        return changed + 1;
    });
}

} // namespace app
