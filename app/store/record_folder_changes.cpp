#include "app/store/record_folder_changes.h"
#include "app/store/sync_state_names.h"
#include "app/store/transaction_folder_name.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <utility>

#ifdef __linux__
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace app::folder_changes {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockFile = "lancamentos.lock";
// Names kept per folder for readers that lag behind; one who lags further
// is told "everything".
constexpr std::size_t kKeptNames = 20000;

bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// What one watched folder went through, at positions of the process-wide
// sequence.
struct Journal {
    // Readers whose cursor is below this are told "everything".
    std::uint64_t unknownUpTo = 0;
    // The position of the folder's last change.
    std::uint64_t last = 0;
    std::deque<std::pair<std::uint64_t, std::string>> log;
};

// One notification queue for every folder the process watches: the system
// gives each user only a few queues, and the folders of one run are many in
// a test and few in the program (the data folder and the generations a
// restore opens), each one watch of that queue.
class Watcher {
public:
    Watcher() {
#ifdef __linux__
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    ~Watcher() {
#ifdef __linux__
        if (descriptor_ >= 0) ::close(descriptor_);
#endif
    }

    FolderChanges since(const fs::path& folder, std::uint64_t cursor) {
        std::lock_guard lock(mutex_);
        FolderChanges changes;
        Journal* journal = journalFor(folder);
        if (journal == nullptr) {
            // Unwatched: every reading counts as a change of everything.
            changes.cursor = ++sequence_;
            return changes;
        }
        changes.cursor = journal->last;
        if (cursor == 0 || cursor < journal->unknownUpTo || cursor > journal->last) return changes;
        changes.everything = false;
        std::unordered_set<std::string> seen;
        // The log is in rising order: read back from its end to the cursor.
        for (auto it = journal->log.rbegin(); it != journal->log.rend() && it->first > cursor; ++it) {
            if (seen.insert(it->second).second) changes.names.push_back(it->second);
        }
        return changes;
    }

    std::optional<std::uint64_t> position(const fs::path& folder) {
        std::lock_guard lock(mutex_);
        const Journal* journal = journalFor(folder);
        if (journal == nullptr) return std::nullopt;
        return journal->last;
    }

private:
    // The folder's journal brought up to date, or nullptr when the folder
    // cannot be watched (missing now, no queue, the system's watches used up:
    // asked again next time).
    Journal* journalFor(const fs::path& folder) {
#ifdef __linux__
        if (descriptor_ < 0) return nullptr;
        const std::string key = folder.string();
        auto known = paths_.find(key);
        if (known == paths_.end()) {
            const int watch = ::inotify_add_watch(descriptor_, folder.c_str(),
                                                  IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                                      IN_MOVED_TO | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                                      IN_MOVE_SELF | IN_ONLYDIR);
            if (watch < 0) return nullptr;
            // A second name of a folder already watched shares its journal.
            auto [journal, added] = journals_.try_emplace(watch);
            if (added) {
                // Whatever happened before the watch is unknown.
                journal->second.unknownUpTo = journal->second.last = ++sequence_;
            }
            known = paths_.emplace(key, watch).first;
        }
        const int watch = known->second;
        take();
        const auto journal = journals_.find(watch);
        return journal == journals_.end() ? nullptr : &journal->second;
#else
        (void)folder;
        return nullptr;
#endif
    }

    void note(Journal& journal, std::string_view name) {
        journal.last = ++sequence_;
        if (name.empty()) {
            // The folder itself.
            journal.unknownUpTo = journal.last;
            return;
        }
        if (!journal.log.empty() && journal.log.back().second == name) {
            journal.log.back().first = journal.last;
            return;
        }
        journal.log.emplace_back(journal.last, std::string(name));
        if (journal.log.size() > kKeptNames) {
            journal.unknownUpTo = std::max(journal.unknownUpTo, journal.log.front().first);
            journal.log.pop_front();
        }
    }

    // Notices were lost: nothing is known of any folder up to now.
    void lost() {
        const std::uint64_t now = ++sequence_;
        for (auto& [watch, journal] : journals_) journal.unknownUpTo = journal.last = now;
    }

    // The folder behind the watch is gone or moved away: its name may next
    // stand for another folder, watched anew when asked.
    void forget(int watch) {
        journals_.erase(watch);
        for (auto it = paths_.begin(); it != paths_.end();) {
            it = it->second == watch ? paths_.erase(it) : std::next(it);
        }
    }

#ifdef __linux__
    // Reads the notices queued since the last reading.
    void take() {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(descriptor_, buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                    at += ssize_t(sizeof(struct inotify_event) + event->len);
                    dispatch(*event);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN: nothing more queued. Anything else: the queue is gone,
            // and no folder is watched from now on.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(descriptor_);
                descriptor_ = -1;
                journals_.clear();
                paths_.clear();
            }
            return;
        }
    }

    void dispatch(const struct inotify_event& event) {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            lost();
            return;
        }
        const auto journal = journals_.find(event.wd);
        if (journal == journals_.end()) return;
        if ((event.mask & IN_IGNORED) != 0) {
            forget(event.wd);
            return;
        }
        const std::string_view name = event.len == 0 ? std::string_view() : std::string_view(event.name);
        // The folder's lock file is opened by every store call, reading ones
        // too; the store's temporaries become their targets by a rename,
        // which is noticed under the target's name; a transaction's work
        // folder (kept beside the records by the vehicle book) reaches the
        // records only by renames into the folder, noticed under their names,
        // and goes under another name once no transaction uses it.
        // The sync's own state files are not the books: writing them moves no
        // reader's mark.
        if (name == kLockFile || endsWith(name, ".tmp") || isTransactionFolderName(name) ||
            isDiscardedTransactionFolderName(name) || sync_files::isSyncStateName(name))
            return;
        note(journal->second, name);
        if ((event.mask & IN_MOVE_SELF) != 0) {
            ::inotify_rm_watch(descriptor_, event.wd);
            forget(event.wd);
        }
    }
#endif

    std::mutex mutex_;
    int descriptor_ = -1;
    std::uint64_t sequence_ = 0;
    std::map<int, Journal> journals_;        // by watch
    std::map<std::string, int> paths_;       // the watch of each folder name asked for
};

Watcher& watcher() {
    // Never destroyed: readers on other threads may ask until the process ends.
    static Watcher* const instance = new Watcher;
    return *instance;
}

} // namespace

FolderChanges since(const fs::path& folder, std::uint64_t cursor) { return watcher().since(folder, cursor); }

std::optional<std::uint64_t> position(const fs::path& folder) { return watcher().position(folder); }

} // namespace app::folder_changes
