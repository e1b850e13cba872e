#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/store/file_system.h"

namespace app {

// Files replaced together, each atomically, paying the disk's flushes once
// for the whole set rather than once per file: every file goes to a
// temporary beside its target, all temporaries are made durable, then all
// are renamed over their targets in the order they were last put, then each
// folder involved is made durable once.
//
// After commit returns, every file holds its new bytes durably. A crash at
// any point leaves each target entirely old or entirely new (never torn);
// the temporaries a crash leaves are the replacement temporaries the store
// removes at its next opening. Renames reach the disk in the order made on
// the journaling file systems the store runs on, so a file put later never
// survives a crash that loses one put before it.
//
// Nothing touches the disk before commit; the files put are readable from
// the batch meanwhile, so a caller that writes several records in one
// operation reads its own writes.
class DurableBatch {
public:
    // Writes through the given calls: the system's, or a test's that fail.
    explicit DurableBatch(FileSystem& files = systemFileSystem()) noexcept : fileSystem_(&files) {}

    // Replaces an earlier put of the same path: the last bytes count, renamed
    // in the place of the last put.
    // A record's file (by its name) larger than the store reads back is
    // refused here, before anything is written.
    void put(const std::filesystem::path& path, std::string bytes);
    // The same for a file only its owner may read (mode 0600 where the
    // system has modes): the device links and their secrets.
    void putOwnerOnly(const std::filesystem::path& path, std::string bytes);
    // The bytes last put for the path, or nullptr.
    const std::string* pending(const std::filesystem::path& path) const;
    // Every file put into that folder whose name begins with the prefix, in
    // the order of their last put.
    void forEachPending(const std::filesystem::path& folder, std::string_view prefix,
                        const std::function<void(const std::string& name, const std::string& bytes)>& visit) const;

    bool empty() const noexcept { return files_.empty(); }
    // How many puts the batch holds (a path put twice counts twice).
    std::size_t size() const noexcept { return files_.size(); }
    // Forgets every put after the first `count`: a step that failed takes
    // back what it put.
    void keepFirst(std::size_t count);

    // Writes the batch as described above and empties it. Throws
    // core::FileSystemException; a failure before the first rename changes
    // no target and leaves no temporary.
    void commit();
    // The same but for the folders' flushes: the folders the files were
    // renamed into are returned for the caller to flush, each once with its
    // own changes there, before it counts the files as saved.
    std::vector<std::filesystem::path> commitLeavingFolders();

    // How many batches this thread has begun to rename into place: the
    // folder's section compares it at its start and end to learn whether it
    // changed anything.
    static std::uint64_t renamesBegunOnThisThread() noexcept;
    // For renames made outside a batch (a change carried out from its
    // intent): counted as a batch begun, so the section sees the change.
    static void noteRenamesBegun() noexcept;

private:
    std::vector<std::filesystem::path> commitFiles(bool flushFolders);

    FileSystem* fileSystem_;

    // Puts in order; an earlier put of the same path is shadowed by a later one.
    std::vector<std::pair<std::filesystem::path, std::string>> files_;
    // The place of each path's last put in files_: a burst of received
    // records looks its own writes up several times per record.
    std::unordered_map<std::string, std::size_t> last_;
    std::unordered_set<std::string> ownerOnly_;
};

} // namespace app
