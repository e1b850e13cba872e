#ifndef _WIN32

#include "app/store/file_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

namespace {

void writeFile(const std::filesystem::path& path, std::string_view bytes, bool flush) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw core::FileSystemException("Cannot open file", path.string(), std::strerror(errno));
    }
    auto fail = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        throw core::FileSystemException(what, path.string(), std::strerror(error));
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write file");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (flush && ::fsync(fd) != 0) fail("Cannot flush file");
    if (::close(fd) != 0) {
        throw core::FileSystemException("Cannot close file", path.string(), std::strerror(errno));
    }
}

int openFolder(const std::filesystem::path& folder) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw core::FileSystemException("Cannot open folder", folder.string(), std::strerror(errno));
    return fd;
}

void flushFolder(int fd, const std::filesystem::path& folder) {
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw core::FileSystemException("Cannot flush folder", folder.string(), std::strerror(error));
    }
}

} // namespace

void writeFileDurably(const std::filesystem::path& path, std::string_view bytes) { writeFile(path, bytes, true); }

void writeFileUnsynced(const std::filesystem::path& path, std::string_view bytes) { writeFile(path, bytes, false); }

void syncFolder(const std::filesystem::path& folder) {
    const int fd = openFolder(folder);
    flushFolder(fd, folder);
    ::close(fd);
}

void syncFolderFiles(const std::filesystem::path& folder, const std::vector<std::string>& written) {
    for (const std::string& name : written) {
        const std::filesystem::path path = folder / name;
        int file;
        do {
            file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        } while (file < 0 && errno == EINTR);
        if (file < 0) throw core::FileSystemException("Cannot open file", path.string(), std::strerror(errno));
        flushFolder(file, path);
        ::close(file);
    }
    syncFolder(folder);
}

void syncFolderFiles(const std::filesystem::path& folder) {
#ifdef __linux__
    // One flush of the file system that holds the folder instead of one per
    // file: a restore of thousands of records pays a single wait.
    const int fd = openFolder(folder);
    if (::syncfs(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw core::FileSystemException("Cannot flush folder", folder.string(), std::strerror(error));
    }
    flushFolder(fd, folder);
    ::close(fd);
#else
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.symlink_status().type() != std::filesystem::file_type::regular) continue;
        int file;
        do {
            file = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        } while (file < 0 && errno == EINTR);
        if (file < 0) throw core::FileSystemException("Cannot open file", entry.path().string(), std::strerror(errno));
        flushFolder(file, entry.path());
        ::close(file);
    }
    syncFolder(folder);
#endif
}

} // namespace app

#endif
