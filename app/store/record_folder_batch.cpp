#include "app/store/record_folder_batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "app/store/file_lock.h"
#include "app/store/plain_files.h"
#include "app/store/record_validation.h"
#include "app/store/sync_state_names.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Temporaries open at once while their data goes to the disk: enough for
// any batch the store writes, far below the descriptor limit.
constexpr std::size_t kOpenAtOnce = 128;
// Flushes waited for at once. Each flush of a new file ends in a flush of
// the disk's cache; the block layer merges the ones that wait together, so
// a group pays about one instead of one per file. More waiters than this
// only add threads.
constexpr std::size_t kFlushesAtOnce = 8;

thread_local std::uint64_t renamesBegun = 0;

struct Temporary {
    const fs::path* target = nullptr;
    const std::string* bytes = nullptr;
    fs::path path;
    int fd = -1;
    unsigned mode = 0644;
};

#ifndef _WIN32
[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw core::FileSystemException(what, path.string(), std::strerror(error));
}

void closeQuietly(FileSystem& files, Temporary& file) noexcept {
    if (file.fd >= 0) files.close(file.fd);
    file.fd = -1;
}

// Writes the temporary and starts its way to the disk without waiting, so
// that the flushes that follow find the data of the whole group under way.
void writeTemporary(FileSystem& files, Temporary& file) {
    file.fd = files.openForWriting(file.path, true, file.mode);
    if (file.fd < 0) fail("Cannot open file", file.path, errno);
    const char* data = file.bytes->data();
    std::size_t left = file.bytes->size();
    while (left > 0) {
        const long written = files.write(file.fd, data, left);
        if (written < 0) fail("Cannot write file", file.path, errno);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
#ifdef __linux__
    // Only a head start: the flush below is what makes the data durable.
    (void)::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// The data and the size of a new file: all a rename needs to expose it whole.
void flushTemporary(FileSystem& files, Temporary& file) {
    if (files.flushData(file.fd) != 0) fail("Cannot flush file", file.path, errno);
    const int fd = file.fd;
    file.fd = -1;
    if (files.close(fd) != 0) fail("Cannot close file", file.path, errno);
}

// Flushes the temporaries from `begin` to `end` on a few threads. Every one
// is flushed and closed whatever the others do; the first failure in order
// is rethrown.
void flushTemporaries(FileSystem& files, std::vector<Temporary>& temporaries, std::size_t begin, std::size_t end) {
    const std::size_t count = end - begin;
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                flushTemporary(files, temporaries[begin + i]);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < std::min(count, kFlushesAtOnce); ++t) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No thread to be had: the ones started and this one flush them all.
    }
    run();
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

void renameTemporary(FileSystem& files, const Temporary& file) { renameWith(files, file.path, *file.target); }
#else
void closeQuietly(FileSystem&, Temporary&) noexcept {}
void writeTemporary(FileSystem&, Temporary& file) { writeFileDurably(file.path, *file.bytes); }
void flushTemporaries(FileSystem&, std::vector<Temporary>&, std::size_t, std::size_t) {}
void renameTemporary(FileSystem& files, const Temporary& file) { renameWith(files, file.path, *file.target); }
#endif

void removeTemporaries(FileSystem& fileSystem, std::vector<Temporary>& files, std::size_t from) noexcept {
    for (std::size_t i = from; i < files.size(); ++i) {
        closeQuietly(fileSystem, files[i]);
        std::error_code ignored;
        if (!files[i].path.empty()) fs::remove(files[i].path, ignored);
    }
}

fs::path temporaryFor(const fs::path& target) {
    std::string name = target.filename().string();
    name += '.';
    name += core::newRandomId();
    name += ".tmp";
    return target.parent_path() / name;
}

fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

} // namespace

void DurableBatch::put(const fs::path& path, std::string bytes) {
    // What the reader would refuse is never written: a record that cannot be
    // read back would stop the opening of the books.
    const std::string name = path.filename().string();
    if (isRecordFileName(name)) requireReadableRecordSize(name, bytes.size());
    last_[path.string()] = files_.size();
    files_.emplace_back(path, std::move(bytes));
}

void DurableBatch::putOwnerOnly(const fs::path& path, std::string bytes) {
    ownerOnly_.insert(path.string());
    put(path, std::move(bytes));
}

const std::string* DurableBatch::pending(const fs::path& path) const {
    const auto found = last_.find(path.string());
    return found == last_.end() ? nullptr : &files_[found->second].second;
}

void DurableBatch::forEachPending(const fs::path& folder, std::string_view prefix,
                                  const std::function<void(const std::string&, const std::string&)>& visit) const {
    std::unordered_set<std::string> seen;
    std::vector<std::size_t> last;
    for (std::size_t i = files_.size(); i-- > 0;) {
        const fs::path& path = files_[i].first;
        if (folderOf(path) != folder || !seen.insert(path.string()).second) continue;
        if (core::startsWith(path.filename().string(), prefix)) last.push_back(i);
    }
    for (auto it = last.rbegin(); it != last.rend(); ++it) {
        visit(files_[*it].first.filename().string(), files_[*it].second);
    }
}

void DurableBatch::keepFirst(std::size_t count) {
    if (count >= files_.size()) return;
    files_.resize(count);
    last_.clear();
    for (std::size_t i = 0; i < files_.size(); ++i) last_[files_[i].first.string()] = i;
}

std::uint64_t DurableBatch::renamesBegunOnThisThread() noexcept { return renamesBegun; }
void DurableBatch::noteRenamesBegun() noexcept { ++renamesBegun; }

void DurableBatch::commit() { commitFiles(true); }

std::vector<fs::path> DurableBatch::commitLeavingFolders() { return commitFiles(false); }

std::vector<fs::path> DurableBatch::commitFiles(bool flushFolders) {
    if (files_.empty()) return {};
    // The last put of each path, in the order of those puts.
    std::vector<Temporary> files;
    {
        std::unordered_set<std::string> seen;
        for (std::size_t i = files_.size(); i-- > 0;) {
            if (!seen.insert(files_[i].first.string()).second) continue;
            const unsigned mode = ownerOnly_.count(files_[i].first.string()) > 0 ? 0600 : 0644;
            files.push_back({&files_[i].first, &files_[i].second, {}, -1, mode});
        }
        std::reverse(files.begin(), files.end());
    }
    std::size_t renamed = 0;
    std::vector<fs::path> folders;
    try {
        for (std::size_t start = 0; start < files.size(); start += kOpenAtOnce) {
            const std::size_t end = std::min(files.size(), start + kOpenAtOnce);
            for (std::size_t i = start; i < end; ++i) {
                files[i].path = temporaryFor(*files[i].target);
                writeTemporary(*fileSystem_, files[i]);
            }
            flushTemporaries(*fileSystem_, files, start, end);
        }
        // Counted before the first rename: a batch that fails halfway may
        // still have changed a file. The sync's own state is no change of
        // the books.
        if (std::any_of(files.begin(), files.end(), [](const Temporary& file) {
                return !sync_files::isSyncStateName(file.target->filename().string());
            }))
            ++renamesBegun;
        for (; renamed < files.size(); ++renamed) renameTemporary(*fileSystem_, files[renamed]);
        for (const Temporary& file : files) {
            fs::path folder = folderOf(*file.target);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
        }
        // The renames themselves must reach the disk before the batch counts as saved.
        if (flushFolders)
            for (const fs::path& folder : folders) syncFolderWith(*fileSystem_, folder);
    } catch (...) {
        core::logCaught("tolvek.store", "replacing files together; the temporary files left are removed");
        removeTemporaries(*fileSystem_, files, renamed);
        files_.clear();
        last_.clear();
        ownerOnly_.clear();
        throw;
    }
    files_.clear();
    last_.clear();
    ownerOnly_.clear();
    return folders;
}

} // namespace app
