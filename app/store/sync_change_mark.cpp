#include "app/store/sync_change_mark.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#ifdef __linux__
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace app::sync_files {

namespace {

constexpr std::string_view kLockFile = "lancamentos.lock";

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
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch() {
#ifdef __linux__
        if (descriptor_ >= 0) ::close(descriptor_);
#endif
    }

    std::uint64_t count() {
        if (changedSinceLastRead()) ++count_;
        return count_;
    }

private:
    bool changedSinceLastRead() {
#ifdef __linux__
        if (descriptor_ < 0) return true;
        bool changed = false;
        alignas(struct inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(descriptor_, buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                    // The folder's lock file is opened by every store call,
                    // reading ones too: no change of the books.
                    if (event->len == 0 || std::string_view(event->name) != kLockFile) changed = true;
                    at += ssize_t(sizeof(struct inotify_event) + event->len);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN: nothing more queued. Anything else: the watch is gone,
            // and every read counts as a change from now on.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(descriptor_);
                descriptor_ = -1;
                return true;
            }
            return changed;
        }
#else
        return true;
#endif
    }

    int descriptor_ = -1;
    std::uint64_t count_ = 0;
};

} // namespace

std::uint64_t folderChangeCount(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::map<std::string, FolderWatch> watches;
    std::lock_guard lock(mutex);
    return watches.try_emplace(folder.string(), folder).first->second.count();
}

} // namespace app::sync_files
