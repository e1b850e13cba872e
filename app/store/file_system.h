#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The calls the store's durable writes are made of: a new or emptied file
// written, flushed and closed, a rename over the target, a folder's entries
// flushed. The store takes one of these (the system's unless told otherwise)
// where it replaces files, so that a test can make any one call fail as a
// full or failing disk would and check that nothing is lost or left half
// written. Each call answers as the system call it stands for: a descriptor
// or 0 on success, -1 with errno set on failure; write may write less than
// asked.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens a file for writing, never through a link: created (exclusively
    // when `exclusive`, else created or emptied) with `mode`.
    virtual int openForWriting(const std::filesystem::path& path, bool exclusive, unsigned mode);
    // An existing file or folder opened for reading, only for its flush.
    virtual int openForFlush(const std::filesystem::path& path, bool folder);
    virtual long write(int fd, const char* data, std::size_t size);
    // A file with its metadata, or a folder's entries.
    virtual int flush(int fd);
    // A file's data and size only: all a rename needs to expose it whole.
    virtual int flushData(int fd);
    // Every file of the file system that holds the descriptor's file.
    virtual int flushFileSystem(int fd);
    virtual int close(int fd);
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
};

// The system's own calls.
FileSystem& systemFileSystem() noexcept;

// writeFileDurably, writeFileUnsynced, syncFolder and syncFolderFiles
// (file_lock.h) through the given calls; the same failures, thrown as
// core::FileSystemException with the system's reason.
void writeFileWith(FileSystem& files, const std::filesystem::path& path, std::string_view bytes, bool flush);
void syncFolderWith(FileSystem& files, const std::filesystem::path& folder);
void syncFolderFilesWith(FileSystem& files, const std::filesystem::path& folder);
void syncFolderFilesWith(FileSystem& files, const std::filesystem::path& folder,
                         const std::vector<std::string>& written);
// A rename through the given calls; core::FileSystemException naming the target.
void renameWith(FileSystem& files, const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace app
