/*
 * Holds an exclusive Windows file lock in an object and writes or flushes files through Win32
 * handles. A lock is an open handle kept as an integer: lockFile opens and locks the file, a
 * FileLock passes the handle on when moved, and release closes it. Writes run in the order open,
 * write, optional flush, close, and a step that fails throws core::FileSystemException with the
 * numeric system error.
 */
#ifdef _WIN32

#include "app/store/file_lock.h"

#include <string>
#include <windows.h>

#include "core/errors.h"

namespace app {

namespace {

// GetLastError keeps only this thread's latest code, so the text must be built before another
// system call such as CloseHandle can replace it.
std::string lastErrorText() {
    return "error " + std::to_string(static_cast<unsigned long>(::GetLastError()));
}

} // namespace

namespace {

// The handle of the locked file; nullptr when `wait` is false and another
// holder has the lock.
HANDLE lockFile(const std::filesystem::path& path, bool wait) {
    // Sharing is fully open, so a second lockFile call gets past this step and meets the holder at
    // LockFileEx instead. OPEN_ALWAYS keeps the content of an existing file.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw core::FileSystemException("Cannot open file", path.string(), lastErrorText());
    }
    // The whole file, from its first byte without upper bound.
    OVERLAPPED overlapped{};
    const DWORD flags = wait ? LOCKFILE_EXCLUSIVE_LOCK : LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    if (!::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &overlapped)) {
        const DWORD code = ::GetLastError();
        const std::string reason = lastErrorText();
        ::CloseHandle(file);
        if (!wait && code == ERROR_LOCK_VIOLATION) return nullptr;
        throw core::FileSystemException("Cannot lock file", path.string(), reason);
    }
    return file;
}

} // namespace

FileLock FileLock::acquire(const std::filesystem::path& path) {
    return FileLock(reinterpret_cast<std::intptr_t>(lockFile(path, true)));
}

FileLock FileLock::tryAcquire(const std::filesystem::path& path) {
    HANDLE file = lockFile(path, false);
    // A null handle cast to an integer is 0, not the invalid -1, so wrapping it would make held()
    // answer true for a lock that was not obtained.
    return file == nullptr ? FileLock() : FileLock(reinterpret_cast<std::intptr_t>(file));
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
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = invalid;
    }
}

namespace {

void writeFile(const std::filesystem::path& path, std::string_view bytes, bool flush) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw core::FileSystemException("Cannot open file", path.string(), lastErrorText());
    }
    auto fail = [&](const char* what) {
        const std::string reason = lastErrorText();
        ::CloseHandle(file);
        throw core::FileSystemException(what, path.string(), reason);
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile counts in 32 bits, so a larger buffer goes in pieces of at most 0x40000000
        // bytes (1 GiB): 2.5 GiB is written as 1, 1 and 0.5. Empty input skips the loop and leaves
        // an empty file.
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) fail("Cannot write file");
        data += written;
        left -= written;
    }
    if (flush && !::FlushFileBuffers(file)) fail("Cannot flush file");
    // The fail helper would close the handle a second time, so this failure throws by itself.
    if (!::CloseHandle(file)) {
        throw core::FileSystemException("Cannot close file", path.string(), lastErrorText());
    }
}

} // namespace

void writeFileDurably(const std::filesystem::path& path, std::string_view bytes) { writeFile(path, bytes, true); }

void writeFileUnsynced(const std::filesystem::path& path, std::string_view bytes) { writeFile(path, bytes, false); }

// A rename on NTFS is journalled with the file's metadata; the folder itself
// cannot be flushed through a plain handle.
void syncFolder(const std::filesystem::path&) {}

namespace {

void flushFile(const std::filesystem::path& path) {
    // FlushFileBuffers needs a handle with write access, and OPEN_EXISTING makes a missing name an
    // error instead of creating it.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw core::FileSystemException("Cannot open file", path.string(), lastErrorText());
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const std::string reason = flushed ? std::string() : lastErrorText();
    ::CloseHandle(file);
    if (!flushed) throw core::FileSystemException("Cannot flush file", path.string(), reason);
}

} // namespace

void syncFolderFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // symlink_status looks at the link itself, so links are skipped, as are subfolders, whose
        // files are not visited.
        if (entry.symlink_status().type() != std::filesystem::file_type::regular) continue;
        flushFile(entry.path());
    }
}

void syncFolderFiles(const std::filesystem::path& folder, const std::vector<std::string>& written) {
    for (const std::string& name : written) flushFile(folder / name);
}

} // namespace app

#endif
