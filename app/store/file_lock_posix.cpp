#ifndef _WIN32

#include "app/store/file_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/store/file_system.h"
#include "app/store/plain_files.h"
#include "core/errors.h"

namespace app {

namespace {

// The descriptor of the locked file; -1 when `wait` is false and another
// holder has the lock.
int lockFile(const std::filesystem::path& path, bool wait) {
    // A link (even a dangling one) or a pipe under the lock's name is
    // refused: the lock never creates or opens a file outside the folder.
    const int fd = openPlainFile(path, O_WRONLY | O_APPEND | O_CREAT);
    // flock locks belong to the open file description, so two descriptors in
    // one process exclude each other too (fcntl locks would not).
    int rc;
    do {
        rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (!wait && error == EWOULDBLOCK) return -1;
        throw core::FileSystemException("Cannot lock file", path.string(), std::strerror(error));
    }
    return fd;
}

} // namespace

FileLock FileLock::acquire(const std::filesystem::path& path) { return FileLock(lockFile(path, true)); }

FileLock FileLock::tryAcquire(const std::filesystem::path& path) { return FileLock(lockFile(path, false)); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = invalid;
    }
    return *this;
}

void FileLock::release() noexcept {
    if (handle_ != invalid) {
        ::close(static_cast<int>(handle_));
        handle_ = invalid;
    }
}

void writeFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    writeFileWith(systemFileSystem(), path, bytes, true);
}

void writeFileUnsynced(const std::filesystem::path& path, std::string_view bytes) {
    writeFileWith(systemFileSystem(), path, bytes, false);
}

void syncFolder(const std::filesystem::path& folder) { syncFolderWith(systemFileSystem(), folder); }

void syncFolderFiles(const std::filesystem::path& folder, const std::vector<std::string>& written) {
    syncFolderFilesWith(systemFileSystem(), folder, written);
}

void syncFolderFiles(const std::filesystem::path& folder) { syncFolderFilesWith(systemFileSystem(), folder); }

} // namespace app

#endif
