#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

// How the store looks at the files of a data folder. A link is never
// followed: a record, a state file or a generation is the entry itself, so
// nothing outside the folder is ever read as the user's data, and the books
// and their backup always see the same files. Every reader of the store goes
// through these.

// A regular file itself (not a link to one, not a folder).
bool isPlainFile(const std::filesystem::path& path) noexcept;
bool isPlainFile(const std::filesystem::directory_entry& entry) noexcept;
// A folder itself, not a link to one.
bool isPlainFolder(const std::filesystem::path& path) noexcept;
// A link of any kind (also a dangling one).
bool isLink(const std::filesystem::directory_entry& entry) noexcept;
// Whether a listed entry whose name is a record's may be read as one: only a
// plain file. A link under a record's name is reported in the log (it is
// the sign of a tampered folder) and left alone.
bool isRecordEntry(const std::filesystem::directory_entry& entry);

// The largest a record file can be: a vehicle carrying its whole attachment
// allowance as base64 is the largest valid record; twice that leaves room
// for its texts, events and JSON escapes.
std::uintmax_t recordFileLimit() noexcept;

#ifndef _WIN32
// Opens a file of the data folder for the given access (open(2) flags; with
// O_CREAT the file is made with `mode`). A link is never followed, even a
// dangling one, and nothing but a regular file is kept: a named pipe or a
// device is refused without waiting for its other end, so no caller ever
// blocks on one while it holds the folder's lock. Throws
// core::FileSystemException ("is a link", "not a regular file", or the
// system's reason); the descriptor is the caller's to close.
int openPlainFile(const std::filesystem::path& path, int flags, unsigned mode = 0644);
#endif

#ifndef _WIN32
// Every entry of a folder but "." and "..", in the listing's order, with the
// type the listing gives (no call to the system per entry) and its inode
// number. Throws core::FileSystemException when the folder cannot be listed.
enum class ListedType { regular, other, unknown };
void forEachListed(const std::filesystem::path& folder,
                   const std::function<void(std::string_view name, ListedType type, std::uint64_t inode)>& visit);
#endif

// Refuses (with the reader's own translated text) a record of that file name
// whose text is larger than recordFileLimit: what could not be read back is
// never written.
void requireReadableRecordSize(const std::string& fileName, std::uintmax_t size);

// The whole file's bytes. Refuses a link or anything but a regular file
// (core::FileSystemException), and, with a limit, a file larger than it
// before reading a byte (a translated core::FormatException naming the file).
std::string readPlainFile(const std::filesystem::path& path, std::optional<std::uintmax_t> limit = std::nullopt);

// Several files read as readPlainFile reads each, with the same refusals:
// all opened and their reading asked of the system before the first is
// read, so that from a cold cache the disk serves them together instead of
// one small file after another.
std::vector<std::string> readPlainFiles(const std::vector<std::filesystem::path>& paths,
                                        std::optional<std::uintmax_t> limit = std::nullopt);

// A record file: readPlainFile bounded by recordFileLimit.
inline std::string readRecordFile(const std::filesystem::path& path) { return readPlainFile(path, recordFileLimit()); }

// The plain files of a folder by name, each with the number that tells its
// file apart from every other file of the same file system while it exists
// (the inode), read from the listing alone. None where the system gives no
// such number cheaply: the caller then compares contents. `onlyFiles`, when
// given, tells whether the folder holds nothing but plain files.
std::optional<std::unordered_map<std::string, std::uint64_t>> plainFileIds(const std::filesystem::path& folder,
                                                                         bool* onlyFiles = nullptr);

} // namespace app
