#include "app/store/transaction_ahead.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/record_generations.h"
#include "app/store/transaction_folder.h"
#include "app/store/record_validation.h"
#include "core/errors.h"
#include "core/log.h"

namespace app::transaction_ahead {

namespace fs = std::filesystem;

namespace {

std::atomic<std::size_t> largeFrom{2'000};

struct HeldText {
    std::uint64_t id = 0;
    std::string text;
};

struct Spare {
    fs::path folder;
    FileLock running;
    std::unordered_map<std::string, HeldText> records;
};

void removeSpare(Spare& spare) noexcept {
    spare.running.release();
    std::error_code ignored;
    fs::remove_all(spare.folder, ignored);
}

// The background thread, its chores in order, and the spares by root.
class Ahead {
public:
    ~Ahead() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        // Nothing else will start from them; a spare left behind would be
        // swept at the next opening, one removal per record.
        for (auto& [root, spare] : spares_) removeSpare(spare);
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

    std::optional<Spare> take(const fs::path& root) {
        if (!used_) return std::nullopt;
        std::lock_guard lock(mutex_);
        const auto found = spares_.find(root);
        if (found == spares_.end()) return std::nullopt;
        Spare spare = std::move(found->second);
        spares_.erase(found);
        return spare;
    }

    bool has(const fs::path& root) {
        std::lock_guard lock(mutex_);
        return spares_.count(root) > 0;
    }

    void keep(const fs::path& root, Spare spare) {
        std::optional<Spare> replaced;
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
        if (replaced) removeSpare(*replaced);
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
    std::map<fs::path, Spare> spares_;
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

// Links every record of the active folder into a new work folder and reads
// each through its link. No section is held: whatever changes meanwhile is
// found out and mended when a transaction adopts the spare.
void prepareSpare(const fs::path& root) {
    const fs::path active = RecordFolder(root).directory();
    const std::optional<std::unordered_map<std::string, std::uint64_t>> activeIds = plainFileIds(active);
    if (!activeIds) return;
    Spare spare;
    spare.folder = root / newTransactionFolderName();
    fs::create_directory(spare.folder);
    try {
        spare.running = FileLock::acquire(spare.folder / kTransactionRunningLock);
        for (const auto& item : *activeIds) {
            if (!isRecordFileName(item.first)) continue;
            // Given up at the exit; the next opening sweeps the folder.
            if (ahead().stopping()) {
                spare.running.release();
                return;
            }
            std::error_code error;
            fs::create_hard_link(active / item.first, spare.folder / item.first, error);
        }
        const std::optional<std::unordered_map<std::string, std::uint64_t>> ids = plainFileIds(spare.folder);
        if (!ids) throw core::StateError("No file ids in the work folder");
        for (const auto& [name, id] : *ids) {
            if (!isRecordFileName(name)) continue;
            try {
                spare.records.emplace(name, HeldText{id, readTransactionRecord(spare.folder / name, name)});
            } catch (...) {
                // Read again, and refused there, when a transaction starts.
            }
        }
    } catch (...) {
        removeSpare(spare);
        throw;
    }
    ahead().keep(keyOf(root), std::move(spare));
}

} // namespace

std::size_t threshold() noexcept { return largeFrom.load(); }
void setThreshold(std::size_t records) noexcept { largeFrom.store(records); }

void waitIdle() { ahead().waitIdle(); }

std::optional<StartingWork> adoptSpare(const fs::path& root, const fs::path& active) {
    std::optional<Spare> spare = ahead().take(keyOf(root));
    if (!spare) return std::nullopt;
    try {
        bool onlyFiles = true;
        const auto activeIds = plainFileIds(active);
        const auto spareIds = plainFileIds(spare->folder, &onlyFiles);
        if (!activeIds || !spareIds || !onlyFiles) {
            removeSpare(*spare);
            return std::nullopt;
        }
        StartingWork work;
        work.folder = spare->folder;
        work.running = std::move(spare->running);
        for (const auto& item : *spareIds) {
            if (item.first == kTransactionRunningLock) continue;
            if (!isRecordFileName(item.first) || !activeIds->count(item.first)) fs::remove(work.folder / item.first);
        }
        std::vector<std::string> mended;
        for (const auto& [name, id] : *activeIds) {
            if (!isRecordFileName(name)) continue;
            const auto held = spare->records.find(name);
            const auto there = spareIds->find(name);
            if (held != spare->records.end() && there != spareIds->end() && there->second == id && held->second.id == id) {
                work.linked.emplace(name, id);
                work.starting.emplace_back(name, std::move(held->second.text));
            } else {
                mended.push_back(name);
            }
        }
        // Records changed, added or not readable since the spare was made.
        for (const std::string& name : mended) {
            fs::remove(work.folder / name);
            std::error_code error;
            fs::create_hard_link(active / name, work.folder / name, error);
            std::string text = readTransactionRecord((error ? active : work.folder) / name, name);
            if (error) writeFileUnsynced(work.folder / name, text);
            work.starting.emplace_back(name, std::move(text));
        }
        if (!mended.empty()) {
            const auto ids = plainFileIds(work.folder);
            for (const std::string& name : mended) {
                const auto linked = ids->find(name);
                if (linked != ids->end() && linked->second == activeIds->at(name)) work.linked.emplace(name, linked->second);
            }
        }
        return work;
    } catch (...) {
        removeSpare(*spare);
        throw;
    }
}

void keepAsSpare(const fs::path& root, StartingWork work) {
    Spare spare;
    spare.folder = std::move(work.folder);
    spare.running = std::move(work.running);
    for (auto& [name, text] : work.starting) {
        const auto linked = work.linked.find(name);
        if (linked != work.linked.end()) spare.records.emplace(name, HeldText{linked->second, std::move(text)});
    }
    ahead().keep(keyOf(root), std::move(spare));
}

void prepareAhead(const fs::path& root) {
    const fs::path key = keyOf(root);
    if (ahead().has(key)) return;
    ahead().post([root, key] {
        if (ahead().stopping() || ahead().has(key)) return;
        std::size_t records = 0;
        std::error_code error;
        const fs::path active = RecordFolder(root).directory();
        for (fs::directory_iterator it(active, error), end; !error && it != end && records < threshold(); it.increment(error)) {
            if (isRecordFileName(it->path().filename().string())) ++records;
        }
        if (records >= threshold()) prepareSpare(root);
    });
}

} // namespace app::transaction_ahead
