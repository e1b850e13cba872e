#include "app/store/transaction_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/store/discarded_folders.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/record_validation.h"
#include "app/store/record_folder_changes.h"
#include "app/store/transaction_folder.h"
#include "app/store/transaction_folder_name.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/parallel_indexes.h"

namespace app::transaction_ahead {

namespace fs = std::filesystem;

namespace {

std::atomic<std::size_t> largeFrom{2'000};

// Records read and indexed at a time while a folder is mirrored: the texts
// of a chunk are read on a few threads and dropped once indexed.
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kMinimumFilesPerThread = 256;

void removeWork(StartingWork& work) noexcept {
    work.running.release();
    std::error_code ignored;
    if (!work.folder.empty()) fs::remove_all(work.folder, ignored);
}

// The background thread, its chores in order, and the spares by root.
class Ahead {
public:
    // The remover of discarded folders, which a chore here may still call
    // as the program ends, is made first so that it goes last.
    Ahead() { discarded_folders::makeRemover(); }

    ~Ahead() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        // Left with their index for the next start, which takes them up
        // rather than making them again (and rather than this end removing
        // them, one call per record).
        for (auto& [root, spare] : spares_) leaveForNextStart(spare);
    }

    void post(std::function<void()> chore) {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        chores_.push_back(std::move(chore));
        used_ = true;
        wake_.notify_all();
    }

    void waitIdle() {
        if (!used_) return;
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return chores_.empty() && !busy_; });
    }

    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    std::optional<StartingWork> take(const fs::path& root) {
        if (!used_) return std::nullopt;
        std::lock_guard lock(mutex_);
        const auto found = spares_.find(root);
        if (found == spares_.end()) return std::nullopt;
        StartingWork spare = std::move(found->second);
        spares_.erase(found);
        return spare;
    }

    bool has(const fs::path& root) {
        std::lock_guard lock(mutex_);
        return spares_.count(root) > 0;
    }

    void keep(const fs::path& root, StartingWork spare) {
        std::optional<StartingWork> replaced;
        {
            std::lock_guard lock(mutex_);
            used_ = true;
            if (stopping_) {
                replaced = std::move(spare);
            } else {
                const auto found = spares_.find(root);
                if (found != spares_.end()) replaced = std::move(found->second);
                spares_.insert_or_assign(root, std::move(spare));
            }
        }
        if (replaced) removeWork(*replaced);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !chores_.empty(); });
            // At the exit the chores left still run: a prune cut short would
            // stay behind; a spare being prepared gives up by itself.
            if (chores_.empty()) return;
            std::function<void()> chore = std::move(chores_.front());
            chores_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                chore();
            } catch (...) {
                core::logCaught("tolvek.store", "preparing the next vehicle transaction");
            }
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> chores_;
    std::map<fs::path, StartingWork> spares_;
    std::thread thread_;
    bool busy_ = false;
    bool stopping_ = false;
    // Nothing was ever handed over: no lock is taken at all (a process that
    // forks for its tests keeps no lock held by a thread it lost).
    std::atomic<bool> used_{false};
};

Ahead& ahead() {
    static Ahead instance;
    return instance;
}

fs::path keyOf(const fs::path& root) { return fs::absolute(root).lexically_normal(); }

std::uint64_t startJournal(const fs::path& folder) {
    return std::max<std::uint64_t>(1, folder_changes::since(folder, 0).cursor);
}

// What differs between the two folders and the index, found by listing both:
// for a cursor that cannot tell, or a set too small to keep a journal.
std::set<std::string> differences(StartingWork& work) {
    bool onlyFiles = true;
    const auto inWork = folderFiles(work.folder, &onlyFiles);
    if (!onlyFiles) throw core::StateError("Unexpected entry in the transaction folder");
    const auto inData = folderFiles(work.active);
    std::set<std::string> suspects;
    for (const auto& [name, id] : inWork) {
        if (name == kTransactionRunningLock) continue;
        if (!isRecordFileName(name)) {
            fs::remove(work.folder / name);
        } else if (!inData.count(name)) {
            suspects.insert(name);
        }
    }
    for (const auto& [name, id] : inData) {
        if (!isRecordFileName(name)) continue;
        const RecordIndex::Item* item = work.index.find(name);
        const auto linked = inWork.find(name);
        if (!item || item->file == 0 || item->file != id || linked == inWork.end() || linked->second != id) {
            suspects.insert(name);
        }
    }
    for (const auto& [name, item] : work.index.items()) {
        if (!inData.count(name)) suspects.insert(name);
    }
    return suspects;
}

// The first line of a spare's index: the folder it mirrors, by its name in
// the root (a restore makes another one the active folder).
std::string mirroredName(const fs::path& root, const fs::path& active) {
    return fs::absolute(active).lexically_normal() == keyOf(root) ? std::string(".") : active.filename().string();
}

// A spare left by a process before, taken up: its index read and removed
// (from here a kill leaves a plain leftover), then brought up to date by
// comparing both folders, as a spare made in the background is.
std::optional<StartingWork> takeUp(const fs::path& root, const fs::path& folder, FileLock lock, const fs::path& active) {
    std::string text;
    try {
        text = readPlainFile(folder / kSpareIndexName);
        fs::remove(folder / kSpareIndexName);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::size_t line = text.find('\n');
    if (line == std::string::npos || text.compare(0, line, mirroredName(root, active)) != 0) return std::nullopt;
    std::optional<RecordIndex> index = RecordIndex::restored(std::string_view(text).substr(line + 1));
    if (!index) return std::nullopt;
    StartingWork work;
    work.folder = folder;
    work.running = std::move(lock);
    work.active = active;
    work.index = std::move(*index);
    // Started before the comparison: a change during it is in the journal.
    work.activeCursor = startJournal(active);
    work.workCursor = startJournal(folder);
    try {
        for (const std::string& name : differences(work)) {
            try {
                relink(work, name);
            } catch (const core::Error&) {
                // Read again, and refused there, when a transaction reads it.
                work.index.put(name, 0, {});
            }
        }
        // The relinks just made are the folder's own.
        work.workCursor = std::max<std::uint64_t>(1, changesSince(work.folder, work.workCursor).cursor);
    } catch (const std::exception&) {
        core::logCaught("tolvek.store", "taking up the work folder left by the last run");
        return std::nullopt;
    }
    return work;
}

StartingWork mirrorFolder(const fs::path& root, const fs::path& active, bool background) {
    StartingWork work;
    work.active = active;
    std::vector<std::string> names;
    for (const auto& [name, id] : folderFiles(active)) {
        if (isRecordFileName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const bool keep = background || names.size() >= threshold();
    work.folder = root / newTransactionFolderName();
    fs::create_directory(work.folder);
    try {
        work.running = FileLock::acquire(work.folder / kTransactionRunningLock);
        std::vector<bool> copied(names.size(), false);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Given up at the exit; the next opening sweeps the folder.
            if (background && ahead().stopping()) throw core::StateError("Stopping");
            std::error_code error;
            fs::create_hard_link(active / names[i], work.folder / names[i], error);
            if (error) {
                writeFileUnsynced(work.folder / names[i], readTransactionRecord(active / names[i], names[i]));
                copied[i] = true;
            }
        }
        // The journals start once every link is made: linking touches each
        // data file, and those notices are no changes of the records.
        if (keep) {
            work.activeCursor = startJournal(active);
            work.workCursor = startJournal(work.folder);
        }
        const auto linked = folderFiles(work.folder);
        const auto inData = folderFiles(active);
        std::vector<std::string> texts;
        std::vector<bool> unreadable;
        for (std::size_t from = 0; from < names.size(); from += kChunk) {
            const std::size_t count = std::min(kChunk, names.size() - from);
            texts.assign(count, std::string());
            unreadable.assign(count, false);
            core::forEachIndex(count, kMinimumFilesPerThread, [&](std::size_t i) {
                const std::string& name = names[from + i];
                try {
                    texts[i] = readTransactionRecord(work.folder / name, name);
                } catch (...) {
                    // Indexed by name alone; read again, and refused there,
                    // when a transaction reads it.
                    unreadable[i] = true;
                }
            });
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& name = names[from + i];
                std::uint64_t file = 0;
                const auto here = linked.find(name);
                const auto there = inData.find(name);
                if (!copied[from + i] && !unreadable[i] && here != linked.end() && there != inData.end() &&
                    here->second == there->second) {
                    file = here->second;
                }
                work.index.put(name, file, texts[i]);
            }
        }
        // Outside the section the data may have changed before its journal
        // started: the two folders are compared once more. A change after
        // that is in the journal, for the mend.
        if (background) {
            for (const std::string& name : differences(work)) {
                try {
                    relink(work, name);
                } catch (const core::Error&) {
                    // Read again, and refused there, when a transaction reads it.
                    work.index.put(name, 0, {});
                }
            }
        }
    } catch (...) {
        removeWork(work);
        throw;
    }
    return work;
}

} // namespace

std::size_t threshold() noexcept { return largeFrom.load(); }
void setThreshold(std::size_t records) noexcept { largeFrom.store(records); }

void waitIdle() { ahead().waitIdle(); }

FolderChanges changesSince(const fs::path& folder, std::uint64_t cursor) {
    if (cursor == 0) return {};
    app::FolderChanges seen = folder_changes::since(folder, cursor);
    return {seen.everything, std::move(seen.names), seen.cursor};
}

std::unordered_map<std::string, std::uint64_t> folderFiles(const fs::path& folder, bool* onlyFiles) {
    if (std::optional<std::unordered_map<std::string, std::uint64_t>> ids = plainFileIds(folder, onlyFiles)) {
        return std::move(*ids);
    }
    std::unordered_map<std::string, std::uint64_t> files;
    if (onlyFiles != nullptr) *onlyFiles = true;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (isPlainFile(entry)) {
            files.emplace(entry.path().filename().string(), 0);
        } else if (onlyFiles != nullptr) {
            *onlyFiles = false;
        }
    }
    return files;
}

std::uint64_t sharedFile(const fs::path& link, const fs::path& data) {
    const std::optional<std::uint64_t> a = plainFileId(link);
    return a && a == plainFileId(data) ? *a : 0;
}

void relink(StartingWork& work, const std::string& name) {
    const fs::path there = work.folder / name;
    const fs::path data = work.active / name;
    fs::remove(there);
    if (!isPlainFile(data)) {
        work.index.erase(name);
        return;
    }
    std::error_code refused;
    fs::create_hard_link(data, there, refused);
    const std::string text = readTransactionRecord(refused ? data : there, name);
    if (refused) writeFileUnsynced(there, text);
    work.index.put(name, refused ? 0 : sharedFile(there, data), text);
}

StartingWork mirror(const fs::path& root, const fs::path& active) { return mirrorFolder(root, active, false); }

void mend(StartingWork& work) {
    const FolderChanges inWork = changesSince(work.folder, work.workCursor);
    const FolderChanges inData = changesSince(work.active, work.activeCursor);
    std::set<std::string> suspects;
    if (inWork.everything || inData.everything) {
        suspects = differences(work);
    } else {
        for (const std::string& name : inWork.names) {
            if (name == kTransactionRunningLock) continue;
            if (isRecordFileName(name)) {
                suspects.insert(name);
                continue;
            }
            std::error_code missing;
            const fs::file_type type = fs::symlink_status(work.folder / name, missing).type();
            if (type == fs::file_type::not_found) continue;
            if (type != fs::file_type::regular) throw core::StateError("Unexpected entry in the transaction folder: " + name);
            fs::remove(work.folder / name);
        }
        for (const std::string& name : inData.names) {
            if (isRecordFileName(name)) suspects.insert(name);
        }
    }
    for (const std::string& name : suspects) relink(work, name);
    if (work.kept()) {
        // The relinks just made are the work folder's own.
        work.workCursor = std::max<std::uint64_t>(1, changesSince(work.folder, inWork.cursor).cursor);
        // Linking touches the data file: those notices are the mend's own.
        work.activeCursor = std::max<std::uint64_t>(1, changesSince(work.active, inData.cursor).cursor);
    }
}

std::optional<StartingWork> adoptSpare(const fs::path& root, const fs::path& active) {
    std::optional<StartingWork> spare = ahead().take(keyOf(root));
    if (!spare) return std::nullopt;
    if (spare->active != active) {
        removeWork(*spare);
        return std::nullopt;
    }
    try {
        mend(*spare);
        return spare;
    } catch (const core::StateError&) {
        // Something not of the store's making: a fresh folder instead.
        removeWork(*spare);
        return std::nullopt;
    } catch (...) {
        removeWork(*spare);
        throw;
    }
}

void keepAsSpare(const fs::path& root, StartingWork work) { ahead().keep(keyOf(root), std::move(work)); }

std::optional<StartingWork> restoreSpare(const fs::path& root, const fs::path& active) {
    std::error_code error;
    std::vector<fs::path> left;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (isTransactionFolderName(path.filename().string()) && isPlainFolder(path) && isPlainFile(path / kSpareIndexName)) {
            left.push_back(path);
        }
    }
    std::optional<StartingWork> restored;
    for (const fs::path& folder : left) {
        FileLock lock = FileLock::tryAcquire(folder / kTransactionRunningLock);
        if (!lock.held()) continue; // another process took it up
        if (!restored) restored = takeUp(root, folder, std::move(lock), active);
        // One spare is enough; one that could not be taken up is no spare.
        if (!restored || restored->folder != folder) discarded_folders::discard(folder);
    }
    return restored;
}

void leaveForNextStart(StartingWork& work) noexcept {
    try {
        // A folder its journals no longer follow may not match its index.
        std::error_code gone;
        if (!work.folder.empty() && work.kept() && work.running.held() && fs::is_directory(work.folder, gone)) {
            const fs::path written = work.folder / (std::string(kSpareIndexName) + ".tmp");
            writeFileUnsynced(written, mirroredName(work.folder.parent_path(), work.active) + "\n" + work.index.saved());
            fs::rename(written, work.folder / kSpareIndexName);
        }
    } catch (...) {
        // Without its index the folder goes at the next opening.
        core::logCaught("tolvek.store", "leaving the work folder for the next start");
    }
    work.running.release();
}

std::optional<std::vector<std::string>> entriesOfVehicle(const fs::path& root, const fs::path& active,
                                                         const std::string& vehicleId) {
    std::optional<StartingWork> spare;
    try {
        spare = adoptSpare(root, active);
    } catch (const std::exception&) {
        // A record it could not read again, a file it could not link: the
        // caller's own reading meets the fault, or not, as without a spare.
        return std::nullopt;
    }
    if (!spare) return std::nullopt;
    std::vector<std::string> names = spare->index.entriesOfVehicle(vehicleId);
    keepAsSpare(root, std::move(*spare));
    return names;
}

void prepareAhead(const fs::path& root) {
    const fs::path key = keyOf(root);
    if (ahead().has(key)) return;
    ahead().post([root, key] {
        if (ahead().stopping() || ahead().has(key)) return;
        const fs::path active = RecordFolder(root).directory();
        if (std::optional<StartingWork> restored = restoreSpare(root, active)) {
            ahead().keep(key, std::move(*restored));
            return;
        }
        std::size_t records = 0;
        std::error_code error;
        for (fs::directory_iterator it(active, error), end; !error && it != end && records < threshold(); it.increment(error)) {
            if (isRecordFileName(it->path().filename().string())) ++records;
        }
        if (records < threshold()) return;
        StartingWork work = mirrorFolder(root, active, true);
        ahead().keep(key, std::move(work));
    });
}

} // namespace app::transaction_ahead
