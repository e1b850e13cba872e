#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// An exclusive operating-system lock on a whole file, held against other
// processes while the object lives. The file is opened for appending (created
// empty when missing) and nothing is ever written to it.
class FileLock {
public:
    FileLock() = default;
    // Waits for as long as another process holds the lock. Throws
    // core::FileSystemException when the file cannot be opened or the system
    // refuses the lock (the file is closed again then).
    static FileLock acquire(const std::filesystem::path& path);
    // The same without waiting: an unheld lock when another holder has it.
    static FileLock tryAcquire(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = invalid; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    bool held() const noexcept { return handle_ != invalid; }
    // Closing the file releases the lock.
    void release() noexcept;

private:
    static constexpr std::intptr_t invalid = -1;
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = invalid;
};

// Creates or empties the file, writes the bytes and flushes them to the disk
// before closing it. Throws core::FileSystemException on any failure.
void writeFileDurably(const std::filesystem::path& path, std::string_view bytes);
// The same without the flush: for files that a later syncFolderFiles (or
// nothing, for scratch copies) makes durable.
void writeFileUnsynced(const std::filesystem::path& path, std::string_view bytes);
// Makes the folder's own entries (names created, renamed or removed in it)
// durable. Throws core::FileSystemException.
void syncFolder(const std::filesystem::path& folder);
// Makes every file written into the folder and the folder's entries durable,
// in one pass where the system allows it rather than one flush per file.
void syncFolderFiles(const std::filesystem::path& folder);
// The same for a folder of which only the named files were written; the
// others are links to files already on the disk.
void syncFolderFiles(const std::filesystem::path& folder, const std::vector<std::string>& written);

} // namespace app
