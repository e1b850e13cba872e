#include "app/store/record_transaction.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/i18n/refusal.h"
#include "app/store/discarded_folders.h"
#include "app/store/plain_files.h"
#include "app/store/file_lock.h"
#include "app/store/record_folder.h"
#include "app/store/record_intent.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_validation.h"
#include "app/store/root_entries.h"
#include "app/store/transaction_folder.h"
#include "app/store/transaction_folder_name.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRunningLock = kTransactionRunningLock;

namespace ahead = transaction_ahead;

std::string readChecked(const fs::path& path, const std::string& name) { return readTransactionRecord(path, name); }

[[noreturn]] void refuseChangedMeanwhile() {
    throw Refusal("Os dados mudaram durante a preparação. Tente restaurar novamente.");
}

// The roots whose leftover work folders are still to be looked for in this
// process: each at its first transaction, and again after a work folder
// could not be removed. A leftover of another process is one that was
// killed, and the opening sweeps those; looking at every transaction would
// list the whole data folder each time.
std::mutex sweepMutex;
std::set<std::string> sweptRoots;

std::string sweepKey(const fs::path& root) { return fs::absolute(root).lexically_normal().string(); }

bool sweepDue(const fs::path& root) {
    std::lock_guard lock(sweepMutex);
    return sweptRoots.insert(sweepKey(root)).second;
}

void sweepAgain(const fs::path& root) {
    std::lock_guard lock(sweepMutex);
    sweptRoots.erase(sweepKey(root));
}

// A name of the work folder that is no record: removed when it is a plain
// file (the work's own scrap), refused otherwise.
void removeOther(const fs::path& folder, const std::string& name) {
    std::error_code missing;
    const fs::file_type type = fs::symlink_status(folder / name, missing).type();
    if (type == fs::file_type::not_found) return;
    if (type != fs::file_type::regular) throw core::StateError("Unexpected entry in the transaction folder: " + name);
    fs::remove(folder / name);
}

} // namespace

RecordTransaction::RecordTransaction(const fs::path& root) : root_(root) {
    // The work left by the transaction before (its pruning, this one's
    // work folder) is done first.
    ahead::waitIdle();
    const RecordFolder main(root_);
    main.exclusive([&] {
        if (sweepDue(root_)) removeTransactionLeftovers(root_);
        const fs::path active = main.directory();
        if (std::optional<ahead::StartingWork> prepared = ahead::adoptSpare(root_, active)) {
            work_ = std::move(*prepared);
            return;
        }
        if (std::optional<ahead::StartingWork> left = ahead::restoreSpare(root_, active)) {
            work_ = std::move(*left);
            return;
        }
        work_ = ahead::mirror(root_, active);
    });
}

RecordTransaction::~RecordTransaction() {
    if (work_.folder.empty()) return;
    if (work_.kept() && work_.running.held()) {
        // The links stay for the next operation: after a commit they are
        // the data's; what a refused one changed there is mended when the
        // next one starts.
        try {
            ahead::keepAsSpare(root_, std::move(work_));
            return;
        } catch (...) {
            core::logCaught("tolvek.store", "keeping a transaction folder for the next one");
        }
    }
    work_.running.release();
    std::error_code error;
    fs::remove_all(work_.folder, error);
    if (error) {
        // A folder left behind goes at the next transaction or opening.
        sweepAgain(root_);
        core::logWarning("tolvek.store", "a transaction folder stays until the next opening");
    }
}

std::optional<std::string> RecordTransaction::startingText(const std::string& name) const {
    const RecordIndex::Item* item = work_.index.find(name);
    if (!item) return std::nullopt;
    const fs::path linked = work_.folder / name;
    // Still the very file indexed: no need to check its text.
    if (item->file != 0 && plainFileId(linked) == item->file) return readChecked(linked, name);
    for (const fs::path& path : {linked, work_.active / name}) {
        if (!isPlainFile(path)) continue;
        std::string text = readChecked(path, name);
        if (RecordIndex::digestOf(text) == item->digest) return text;
    }
    // The work replaced it and so did another writer: the commit would fail.
    refuseChangedMeanwhile();
}

RecordSet RecordTransaction::startingRecords() const {
    RecordSet records;
    records.reserve(work_.index.size());
    for (const auto& [name, item] : work_.index.items()) records.emplace_back(name, *startingText(name));
    return records;
}

std::optional<std::vector<std::string>> RecordTransaction::assetsPaidBy(const std::string& entryId) const {
    const ahead::FolderChanges inWork = ahead::changesSince(work_.folder, work_.workCursor);
    if (inWork.everything) return std::nullopt;
    std::vector<std::string> names = work_.index.assetsPaidBy(entryId);
    for (const std::string& name : inWork.names) {
        if (core::startsWith(name, "bem-") && isRecordFileName(name)) names.push_back(name);
    }
    return names;
}

void RecordTransaction::put(const std::string& name, std::string_view text) const {
    // A name is a file inside the work folder, never a path.
    if (!isRecordFileName(name)) throw core::ArgumentError("Not a record name", name);
    // Removed first: the file may be a link to a record of the data.
    fs::remove(work_.folder / name);
    writeFileUnsynced(work_.folder / name, text);
}

void RecordTransaction::commit(const std::function<void(record_intent::Step)>& observe) {
    const RecordFolder main(root_);
    main.exclusive([&] {
        const fs::path active = main.directory();
        if (active != work_.active) refuseChangedMeanwhile();
        const RecordIndex& index = work_.index;
        const fs::path& folder = work_.folder;

        // The names the work may have changed: told by the work folder's
        // journal, else found by listing it.
        std::set<std::string> touched;
        const ahead::FolderChanges inWork = ahead::changesSince(folder, work_.workCursor);
        if (inWork.everything) {
            bool onlyFiles = true;
            const auto files = ahead::folderFiles(folder, &onlyFiles);
            if (!onlyFiles) throw core::StateError("Unexpected entry in the transaction folder");
            for (const auto& [name, id] : files) {
                if (name == kRunningLock) continue;
                if (!isRecordFileName(name)) {
                    removeOther(folder, name);
                    continue;
                }
                const RecordIndex::Item* item = index.find(name);
                if (!item || item->file == 0 || item->file != id) touched.insert(name);
            }
            for (const auto& [name, item] : index.items()) {
                if (!files.count(name)) touched.insert(name);
            }
        } else {
            for (const std::string& name : inWork.names) {
                if (name == kRunningLock) continue;
                if (isRecordFileName(name)) {
                    touched.insert(name);
                } else {
                    removeOther(folder, name);
                }
            }
        }

        // What the work changed: a file that is no longer the one indexed
        // is read and checked; the rest is the data's own.
        RecordSet changed;
        std::vector<std::string> removed;
        std::vector<std::string> alike; // rewritten with the same text
        for (const std::string& name : touched) {
            const RecordIndex::Item* item = index.find(name);
            const fs::path path = folder / name;
            if (!isPlainFile(path)) {
                if (item) removed.push_back(name);
                continue;
            }
            if (item && item->file != 0 && plainFileId(path) == item->file) continue;
            std::string text = readChecked(path, name);
            if (item && RecordIndex::digestOf(text) == item->digest) {
                alike.push_back(name);
            } else {
                changed.emplace_back(name, std::move(text));
            }
        }
        verifyRecordFiles(changed);

        // The active folder must still hold the starting records. A record
        // whose data file is still the one indexed, while the work folder
        // holds that file too, is the same by its file alone: the link
        // keeps that file, so no other can take its place under the same id.
        std::vector<std::string> stale; // rewritten alike beside the work
        const auto sameAsStarted = [&](const std::string& name, std::optional<std::uint64_t> id) {
            const RecordIndex::Item* item = index.find(name);
            if (!item || !isPlainFile(active / name)) return false;
            const bool work = touched.count(name) > 0;
            const auto sameText = [&] { return RecordIndex::digestOf(readChecked(active / name, name)) == item->digest; };
            if (id && *id != 0 && *id == item->file) {
                // Once the work dropped its link, the id alone could be a
                // new file's: the text tells.
                return !work || sameText();
            }
            // Another file: a rewrite alike stands, unless the work changed it too.
            if (work || !sameText()) return false;
            stale.push_back(name);
            return true;
        };
        const ahead::FolderChanges inData = ahead::changesSince(active, work_.activeCursor);
        if (inData.everything) {
            const auto files = ahead::folderFiles(active);
            std::size_t records = 0;
            for (const auto& [name, id] : files) {
                if (!isRecordFileName(name)) continue;
                ++records;
                if (!sameAsStarted(name, id)) refuseChangedMeanwhile();
            }
            if (records != index.size()) refuseChangedMeanwhile();
        } else {
            for (const std::string& name : inData.names) {
                if (!isRecordFileName(name)) continue;
                const bool there = isPlainFile(active / name);
                if (!there && !index.find(name)) continue; // came and went
                if (!there || !sameAsStarted(name, plainFileId(active / name))) refuseChangedMeanwhile();
            }
        }

        // In name order: the same change is carried out the same way.
        std::sort(changed.begin(), changed.end());
        std::vector<record_intent::Put> puts;
        puts.reserve(changed.size());
        for (const auto& record : changed) puts.push_back({record.first, folder / record.first});
        record_intent::apply(root_, active, puts, removed, observe);
        if (removed.empty()) committed_ = changed;

        // From here the work folder and its index are the data's again.
        // The change stands whatever fails now: the folder then goes.
        try {
            for (auto& [name, text] : changed) work_.index.put(name, ahead::sharedFile(folder / name, active / name), text);
            for (const std::string& name : removed) work_.index.erase(name);
            for (const std::string& name : alike) ahead::relink(work_, name);
            for (const std::string& name : stale) ahead::relink(work_, name);
            if (work_.kept()) {
                work_.activeCursor = std::max<std::uint64_t>(1, ahead::changesSince(active, inData.cursor).cursor);
                work_.workCursor = std::max<std::uint64_t>(1, ahead::changesSince(folder, inWork.cursor).cursor);
            }
        } catch (...) {
            core::logCaught("tolvek.store", "following a committed change in the transaction folder");
            work_.workCursor = 0;
        }
    });
}

void removeTransactionLeftovers(const fs::path& root) noexcept {
    try {
        removeTransactionLeftovers(root, nonRecordEntries(root));
    } catch (...) {
        core::logCaught("tolvek.store", "listing the folders of interrupted transactions");
    }
}

void removeTransactionLeftovers(const fs::path& root, const std::vector<fs::path>& rootEntries) noexcept {
    try {
        std::vector<fs::path> leftovers;
        bool discardedLeft = false;
        for (const fs::path& entry : rootEntries) {
            const std::string name = entry.filename().string();
            if (isTransactionFolderName(name) && isPlainFolder(entry)) leftovers.push_back(entry);
            discardedLeft = discardedLeft || isDiscardedTransactionFolderName(name);
        }
        // The newest spare left for the next start stays for it; any other
        // is no longer needed.
        std::optional<std::pair<fs::file_time_type, fs::path>> newestSpare;
        for (const fs::path& folder : leftovers) {
            // Its transaction still runs (or the folder is kept for the
            // next one): a look at the lock alone, not at every record.
            const fs::path lock = folder / kRunningLock;
            FileLock held;
            if (isPlainFile(lock)) {
                held = FileLock::tryAcquire(lock);
                if (!held.held()) continue;
            }
            if (isPlainFile(folder / kSpareIndexName)) {
                std::error_code timeError;
                const auto written = fs::last_write_time(folder / kSpareIndexName, timeError);
                if (!timeError && (!newestSpare || newestSpare->first < written)) {
                    if (newestSpare) discarded_folders::discard(newestSpare->second);
                    newestSpare.emplace(written, folder);
                    continue;
                }
            }
            // Only plain files of its own: anything else is not provably ours.
            std::vector<fs::path> files;
            bool plain = true;
            for (const auto& entry : fs::directory_iterator(folder)) {
                plain = plain && isPlainFile(entry);
                files.push_back(entry.path());
            }
            if (!plain) continue;
            // Renamed at once and removed in the background: a folder of a
            // large set holds a link per record.
            if (discarded_folders::discard(folder)) {
                discardedLeft = false;
                continue;
            }
            for (const fs::path& file : files) fs::remove(file);
            fs::remove(folder);
        }
        if (discardedLeft) discarded_folders::removeLeftIn(root);
    } catch (...) {
        core::logCaught("tolvek.store", "removing the folders of interrupted transactions");
    }
}

} // namespace app
