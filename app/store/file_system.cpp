/*
 * Carries out durable file writes, folder flushes and renames through a replaceable set of system
 * calls. Outside Windows the free functions write, flush and rename through the FileSystem they
 * are given, and turn its -1 and errno into core::FileSystemException. Files are flushed before
 * the folder that lists them, and errno is saved before a descriptor is closed on failure. On
 * Windows writes and flushes go to the functions of file_lock.h, and only the rename passes
 * through the given object.
 */
#include "app/store/file_system.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "app/store/file_lock.h"
#include "core/errors.h"

namespace app {

namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

// A call interrupted by a signal is made again.
template <class Call>
auto retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw core::FileSystemException(what, path.string(), std::strerror(error));
}

// Flushes an open descriptor and closes it; the descriptor is closed whatever
// the flush does.
void flushAndClose(FileSystem& files, int fd, const fs::path& path, const char* what, bool wholeFileSystem = false) {
    if ((wholeFileSystem ? files.flushFileSystem(fd) : files.flush(fd)) != 0) {
        const int error = errno;
        files.close(fd);
        fail(what, path, error);
    }
    files.close(fd);
}

} // namespace

int FileSystem::openForWriting(const fs::path& path, bool exclusive, unsigned mode) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. With exclusive an
    // existing file is an error (O_EXCL); without it, its content is dropped at once (O_TRUNC).
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
    return retried([&] { return ::open(path.c_str(), flags, static_cast<mode_t>(mode)); });
}

int FileSystem::openForFlush(const fs::path& path, bool folder) {
    // A link to a folder is accepted here, while a link in a file's place is refused; O_DIRECTORY
    // rejects anything that is not a folder.
    const int flags = O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW);
    return retried([&] { return ::open(path.c_str(), flags); });
}

long FileSystem::write(int fd, const char* data, std::size_t size) {
    return static_cast<long>(retried([&] { return ::write(fd, data, size); }));
}

int FileSystem::flush(int fd) { return ::fsync(fd); }

int FileSystem::flushData(int fd) {
#ifdef __linux__
    // fdatasync leaves out metadata that reading the data back does not need, such as the
    // modification time.
    return ::fdatasync(fd);
#else
    return ::fsync(fd);
#endif
}

int FileSystem::flushFileSystem(int fd) {
#ifdef __linux__
    return ::syncfs(fd);
#else
    // Here only the descriptor's own file or folder is flushed, so syncFolderFilesWith goes file
    // by file outside Linux.
    return ::fsync(fd);
#endif
}

// Not retried after EINTR: Linux has freed the descriptor by then, and a second close could hit a
// file another thread has just opened.
int FileSystem::close(int fd) { return ::close(fd); }

int FileSystem::rename(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()); }

void writeFileWith(FileSystem& files, const fs::path& path, std::string_view bytes, bool flush) {
    const int fd = files.openForWriting(path, false, 0644);
    if (fd < 0) fail("Cannot open file", path, errno);
    const auto failClosing = [&](const char* what) {
        const int error = errno;
        files.close(fd);
        fail(what, path, error);
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const long written = files.write(fd, data, left);
        if (written < 0) failClosing("Cannot write file");
        // A write may take less than asked: if 6 of 10 bytes are taken, the next round starts at
        // byte 6 with 4 left.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (flush && files.flush(fd) != 0) failClosing("Cannot flush file");
    // The descriptor has already been given up here, so failClosing, which closes it, must not be
    // used.
    if (files.close(fd) != 0) fail("Cannot close file", path, errno);
}

void syncFolderWith(FileSystem& files, const fs::path& folder) {
    const int fd = files.openForFlush(folder, true);
    if (fd < 0) fail("Cannot open folder", folder, errno);
    flushAndClose(files, fd, folder, "Cannot flush folder");
}

void syncFolderFilesWith(FileSystem& files, const fs::path& folder, const std::vector<std::string>& written) {
    for (const std::string& name : written) {
        const fs::path path = folder / name;
        const int fd = files.openForFlush(path, false);
        if (fd < 0) fail("Cannot open file", path, errno);
        flushAndClose(files, fd, path, "Cannot flush folder");
    }
    // The names come last, after the contents of the listed files; an empty list flushes only the
    // folder.
    syncFolderWith(files, folder);
}

void syncFolderFilesWith(FileSystem& files, const fs::path& folder) {
#ifdef __linux__
    // One flush of the file system that holds the folder instead of one per
    // file: a restore of thousands of records pays a single wait.
    const int fd = files.openForFlush(folder, true);
    if (fd < 0) fail("Cannot open folder", folder, errno);
    flushAndClose(files, fd, folder, "Cannot flush folder", true);
    syncFolderWith(files, folder);
#else
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.symlink_status().type() == fs::file_type::regular) written.push_back(entry.path().filename().string());
    }
    syncFolderFilesWith(files, folder, written);
#endif
}

void renameWith(FileSystem& files, const fs::path& from, const fs::path& to) {
    if (files.rename(from, to) != 0) fail("Cannot rename file", to, errno);
}

#else

// Windows keeps its own calls (file_lock_windows.cpp): these stand for them
// so that the store builds the same, and a test double still sees renames.
int FileSystem::openForWriting(const fs::path&, bool, unsigned) { return errno = ENOSYS, -1; }
int FileSystem::openForFlush(const fs::path&, bool) { return errno = ENOSYS, -1; }
long FileSystem::write(int, const char*, std::size_t) { return errno = ENOSYS, -1; }
int FileSystem::flush(int) { return errno = ENOSYS, -1; }
int FileSystem::flushData(int) { return errno = ENOSYS, -1; }
int FileSystem::flushFileSystem(int) { return errno = ENOSYS, -1; }
int FileSystem::close(int) { return errno = ENOSYS, -1; }
int FileSystem::rename(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // The error_code form reports a failed rename without throwing. Whatever the cause, errno
    // becomes EIO, so a caller can rely on -1 but not on errno for the reason.
    fs::rename(from, to, error);
    if (!error) return 0;
    errno = EIO;
    return -1;
}

void writeFileWith(FileSystem&, const fs::path& path, std::string_view bytes, bool flush) {
    flush ? writeFileDurably(path, bytes) : writeFileUnsynced(path, bytes);
}
void syncFolderWith(FileSystem&, const fs::path& folder) { syncFolder(folder); }
void syncFolderFilesWith(FileSystem&, const fs::path& folder) { syncFolderFiles(folder); }
void syncFolderFilesWith(FileSystem&, const fs::path& folder, const std::vector<std::string>& written) {
    syncFolderFiles(folder, written);
}
void renameWith(FileSystem& files, const fs::path& from, const fs::path& to) {
    if (files.rename(from, to) != 0) throw core::FileSystemException("Cannot rename file", to.string());
}

#endif

FileSystem& systemFileSystem() noexcept {
    // Built on first use, once even with several threads; the class has no data members, so
    // sharing one object carries no state between callers.
    static FileSystem system;
    return system;
}

} // namespace app
