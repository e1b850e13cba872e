#ifndef _WIN32

#include "app/store/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/errors.h"

namespace app {

FileLock FileLock::acquire(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw core::FileSystemException("Cannot open file", path.string(), std::strerror(errno));
    }
    // flock locks belong to the open file description, so two descriptors in
    // one process exclude each other too (fcntl locks would not).
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        throw core::FileSystemException("Cannot lock file", path.string(), std::strerror(error));
    }
    return FileLock(fd);
}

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
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    if (::fsync(fd) != 0) fail("Cannot flush file");
    if (::close(fd) != 0) {
        throw core::FileSystemException("Cannot close file", path.string(), std::strerror(errno));
    }
}

} // namespace app

#endif
