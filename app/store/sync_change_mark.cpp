#include "app/store/sync_change_mark.h"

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

namespace app::sync_files {

namespace {

constexpr std::string_view kLockFile = "lancamentos.lock";
// Names kept for readers that lag behind; one who lags further is told
// "everything".
constexpr std::size_t kKeptNames = 20000;

bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// One watch per folder for the life of the program; the folders of one run
// are few (the data folder and the generations a restore opens).
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder) {
#ifdef __linux__
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor_ >= 0 &&
            ::inotify_add_watch(descriptor_, folder.c_str(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
#else
        (void)folder;
#endif
        // Whatever happened before the watch is unknown.
        unknownUpTo_ = sequence_ = 1;
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch() {
#ifdef __linux__
        if (descriptor_ >= 0) ::close(descriptor_);
#endif
    }

    FolderChanges since(std::uint64_t cursor) {
        take();
        FolderChanges changes;
        if (descriptor_ < 0) {
            // Unwatched: every reading counts as a change of everything.
            unknownUpTo_ = ++sequence_;
        }
        changes.cursor = sequence_;
        if (cursor == 0 || cursor < unknownUpTo_ || cursor > sequence_) return changes;
        changes.everything = false;
        std::unordered_set<std::string> seen;
        // The log is in rising order: read back from its end to the cursor.
        for (auto it = log_.rbegin(); it != log_.rend() && it->first > cursor; ++it) {
            if (seen.insert(it->second).second) changes.names.push_back(it->second);
        }
        return changes;
    }

private:
    void note(std::string_view name) {
        ++sequence_;
        if (name.empty()) {
            // The folder itself, or notices lost.
            unknownUpTo_ = sequence_;
            return;
        }
        // The store's temporaries become their targets by a rename, which
        // is noticed under the target's name.
        if (endsWith(name, ".tmp")) return;
        if (!log_.empty() && log_.back().second == name) {
            log_.back().first = sequence_;
            return;
        }
        log_.emplace_back(sequence_, std::string(name));
        if (log_.size() > kKeptNames) {
            unknownUpTo_ = std::max(unknownUpTo_, log_.front().first);
            log_.pop_front();
        }
    }

    // Reads the notices queued since the last reading.
    void take() {
#ifdef __linux__
        if (descriptor_ < 0) return;
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(descriptor_, buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                    at += ssize_t(sizeof(struct inotify_event) + event->len);
                    const std::string_view name = event->len == 0 ? std::string_view() : std::string_view(event->name);
                    // The folder's lock file is opened by every store call,
                    // reading ones too: no change of the books.
                    if (name == kLockFile) continue;
                    note((event->mask & IN_Q_OVERFLOW) != 0 ? std::string_view() : name);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN: nothing more queued. Anything else: the watch is gone,
            // and every reading counts as a change of everything from now on.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(descriptor_);
                descriptor_ = -1;
                unknownUpTo_ = ++sequence_;
            }
            return;
        }
#endif
    }

    int descriptor_ = -1;
    std::uint64_t sequence_ = 0;
    // Readers whose cursor is below this are told "everything".
    std::uint64_t unknownUpTo_ = 0;
    std::deque<std::pair<std::uint64_t, std::string>> log_;
};

} // namespace

FolderChanges folderChangesSince(const std::filesystem::path& folder, std::uint64_t cursor) {
    static std::mutex mutex;
    static std::map<std::string, FolderWatch> watches;
    std::lock_guard lock(mutex);
    return watches.try_emplace(folder.string(), folder).first->second.since(cursor);
}

} // namespace app::sync_files
