#include "app/store/discarded_folders.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/transaction_folder_name.h"
#include "core/log.h"

namespace app::discarded_folders {

namespace fs = std::filesystem;

namespace {

// Files removed between two looks at whether the program is ending.
constexpr std::size_t kBetweenLooks = 512;

class Remover {
public:
    ~Remover() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // What is left goes at the next opening: the end does not wait for it.
        if (thread_.joinable()) thread_.join();
    }

    void post(fs::path root) {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        roots_.push_back(std::move(root));
        used_ = true;
        wake_.notify_all();
    }

    void waitIdle() {
        if (!used_) return;
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return roots_.empty() && !busy_; });
    }

private:
    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void run() {
#if defined(__linux__)
        // Behind everything the user waits for.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
#endif
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !roots_.empty(); });
            if (stopping_) return;
            const fs::path root = std::move(roots_.front());
            roots_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                removeIn(root);
            } catch (...) {
                core::logCaught("tolvek.store", "removing the folders of finished transactions");
            }
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    void removeIn(const fs::path& root) {
        std::error_code error;
        std::vector<fs::path> found;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (isDiscardedTransactionFolderName(it->path().filename().string()) && isPlainFolder(it->path())) {
                found.push_back(it->path());
            }
        }
        for (const fs::path& folder : found) {
            if (!removeFolder(folder)) return;
        }
    }

    // False when the program began to end meanwhile.
    bool removeFolder(const fs::path& folder) {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            // Only plain files of its own: anything else is not provably ours.
            if (!isPlainFile(*it)) return true;
            files.push_back(it->path());
        }
        if (error) return true;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i % kBetweenLooks == 0 && stopping()) return false;
            fs::remove(files[i], error);
        }
        fs::remove(folder, error);
        return true;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<fs::path> roots_;
    std::thread thread_;
    bool busy_ = false;
    bool stopping_ = false;
    // Nothing was ever handed over: no lock is taken (a process that forks
    // for its tests keeps no lock held by a thread it lost).
    std::atomic<bool> used_{false};
};

Remover& remover() {
    static Remover instance;
    return instance;
}

} // namespace

bool discard(const fs::path& folder) {
    const fs::path root = folder.parent_path();
    std::error_code error;
    fs::rename(folder, root / (std::string(kDiscardedTransactionPrefix) + RecordFolder::newId()), error);
    if (error) return false;
    remover().post(root);
    return true;
}

void removeLeftIn(const fs::path& root) { remover().post(root); }

void waitIdle() { remover().waitIdle(); }

void makeRemover() { remover(); }

} // namespace app::discarded_folders
