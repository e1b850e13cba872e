// Where a data folder's generations are written, switched to and pruned.
#include "app/store/record_generations.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/store/plain_files.h"
#include "app/store/sync_files.h"
#include "core/errors.h"
#include "core/log.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// Prunes an older generation left by a vehicle transaction, only when it is a
// plain folder of plain files directly inside the root and was made by one.
void removeVehicleGeneration(const fs::path& root, const std::string& name) {
    // Both paths are made canonical so that the parent comparison below holds even when the root
    // itself is reached through a link.
    const fs::path realRoot = fs::canonical(root);
    const fs::path folder = root / name;
    if (!fs::exists(folder)) return;
    const fs::path realFolder = fs::canonical(folder);
    // A name that is a link leading out of the root resolves to another parent, and the folder it
    // points to is left alone.
    if (realFolder.parent_path() != realRoot) return;
    if (!fs::exists(realFolder / kVehicleOperation)) return;
    std::vector<fs::path> files;
    // The whole listing is checked before the first removal: one subfolder or link among the
    // entries leaves the folder complete, not half emptied.
    for (const auto& entry : fs::directory_iterator(realFolder)) {
        if (!isPlainFile(entry)) return;
        files.push_back(entry.path());
    }
    // Its mark goes last: a removal cut short still shows whose folder it is.
    std::stable_partition(files.begin(), files.end(), [](const fs::path& file) { return file.filename() != kVehicleOperation; });
    for (const auto& file : files) fs::remove(file);
    // Not remove_all: if a file has appeared since the listing, this throws and the newcomer
    // stays.
    fs::remove(realFolder);
}

} // namespace

void clearUnfinishedStamp(const fs::path& generation) noexcept {
    const fs::path stamp = generation / kUnfinishedGenerationStamp;
    if (!isPlainFile(stamp)) return;
    std::error_code error;
    fs::remove(stamp, error);
    if (!error) {
        try {
            // The removal lasts through a crash only once the folder is flushed, so a failed flush
            // ends in the same warning as a failed removal.
            syncFolder(generation);
            return;
        } catch (...) {
            core::logCaught("tolvek.store", "syncing a finished generation");
        }
    }
    core::logWarning("tolvek.store", "the stamp of a finished generation stays until the next opening");
}

// A journal is judged by the state file it belongs to; a name that journalTarget gives nothing for
// is judged as it stands. `target` owns the text behind the view, so it has to live until the call
// returns.
bool isSyncStateName(std::string_view name) noexcept {
    const std::optional<std::string> target = sync_files::journalTarget(name);
    return sync_files::isJournaledStateName(target ? std::string_view(*target) : name);
}

// Nothing is checked here, neither stamp nor mark, and subfolders go too: the caller must be sure
// that the folder is not the active one.
void removeUnfinishedGeneration(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    fs::remove(folder);
}

// path::filename() would be empty for a path with a closing separator. Here "/data/g2/" yields the
// parts "/", "data", "g2" and "", and the result is "g2"; a bare "/" gives an empty name.
std::string generationName(const fs::path& folder) {
    std::string name;
    for (const auto& part : folder) {
        const std::string segment = part.string();
        if (!segment.empty() && segment != "/" && segment != "\\") name = segment;
    }
    return name;
}

std::optional<std::string> replacedByVehicleOperation(const fs::path& active) {
    if (!isPlainFile(active / kVehicleOperation)) return std::nullopt;
    return readPlainFile(active / kVehicleOperation);
}

std::optional<std::string> generationToPrune(const std::string& previous, const std::string& generation,
                                             const std::string& replaced) {
    // With a switch from B to C where B had followed A, `previous` is A and is returned. If it
    // equals C it is the active folder, and if it equals B it is the one still kept, so neither is
    // given.
    if (!RecordFolder::isGenerationName(previous) || previous == generation || previous == replaced) return std::nullopt;
    return previous;
}

void markVehicleGeneration(const fs::path& generation, const fs::path& replaced) {
    // Only the bare name is stored, which is what pruneStaleVehicleGenerations compares with the
    // names of the root's entries.
    writeFileUnsynced(generation / kVehicleOperation, generationName(replaced));
}

void prunePreviousGeneration(const fs::path& root, const std::string& previous, const std::string& generation,
                             const std::string& replaced) noexcept {
    // Being chosen here is not enough to be deleted: removeVehicleGeneration still leaves a folder
    // without the mark in place.
    if (const std::optional<std::string> older = generationToPrune(previous, generation, replaced)) {
        pruneVehicleGeneration(root, *older);
    }
}

void pruneVehicleGeneration(const fs::path& root, const std::string& name) noexcept {
    try {
        removeVehicleGeneration(root, name);
    } catch (...) {
        // An old generation that cannot be pruned now is harmless.
        core::logCaught("tolvek.store", "pruning the generation before a vehicle operation");
    }
}

void pruneStaleVehicleGenerations(const RecordFolder& folder, const std::vector<fs::path>& rootEntries) noexcept {
    try {
        const fs::path& root = folder.root();
        const fs::path active = folder.directory();
        const std::string activeName = generationName(active);
        // If the active generation has no mark this is empty and equals no name below, so only the
        // active folder is spared among the marked ones. If the mark cannot be read, the exception
        // ends the pruning before anything is removed.
        const std::optional<std::string> kept = replacedByVehicleOperation(active);
        std::vector<std::string> stale;
        for (const fs::path& entry : rootEntries) {
            const std::string name = entry.filename().string();
            if (!RecordFolder::isGenerationName(name) || name == activeName || name == kept) continue;
            // Only a vehicle operation's own folder; a restored one stays.
            if (isPlainFolder(entry) && isPlainFile(entry / kVehicleOperation)) stale.push_back(name);
        }
        // Each call catches its own failure, so one folder that cannot be removed does not keep
        // the others.
        for (const std::string& name : stale) pruneVehicleGeneration(root, name);
    } catch (...) {
        core::logCaught("tolvek.store", "pruning the generations of interrupted vehicle operations");
    }
}

} // namespace app
