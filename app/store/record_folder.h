#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/file_lock.h"
#include "app/store/file_system.h"
#include "app/store/record_listing.h"
#include "core/crypto.h"
#include "core/json.h"

namespace app {

// One data folder on disk: its record files, its exclusive section, its
// generations and the atomic replacement of a file. The store's repositories
// work through it, and so do the modules that write records of several kinds
// in one operation; the rest of the program uses Ledger.
//
// Keeps no cache and no open file between calls; every read lists the folder
// again. Every call is synchronous and may run on any thread. Calls that
// write, or that read several files that must agree, run inside the folder's
// exclusive section: one operation at a time per root folder, first come first
// served in this process, and an exclusive OS lock on "lancamentos.lock"
// against other processes. Members documented as "inside a section held by
// the caller" take no section themselves. An action running inside the
// section must never enter the section of the same root again (it would wait
// for itself); doing so on the same thread throws core::StateError instead.
class RecordFolder {
public:
    using Record = std::pair<std::string, core::Json>;

    // Every file it replaces goes through `files`.
    explicit RecordFolder(std::filesystem::path root, FileSystem& files = systemFileSystem());

    const std::filesystem::path& root() const noexcept { return root_; }
    FileSystem& fileSystem() const noexcept { return *files_; }

    // The folder that holds the records: the root, or the restored generation
    // that root/".active-generation" names. Worked out anew at every call;
    // throws core::FormatException for a bad or dangling marker.
    std::filesystem::path directory() const;
    // The file of that name in the active folder.
    std::filesystem::path file(std::string_view name) const;

    // Runs the action inside this root's exclusive section and returns its
    // result, or rethrows its failure. The section is released either way.
    template <class F>
    decltype(auto) exclusive(F&& action) const {
        Section section(root_);
        return std::forward<F>(action)();
    }

    // A cheap mark of the records' state, for polls that want to know whether
    // anything changed without reading it: it differs after any section of
    // this process that replaced a file of this root, and after a change of
    // the active folder or of its modification time (which catches writes of
    // another process). Taken without the section; equal marks taken before
    // and after a read mean the read is still current.
    std::string changeMark() const;

    // Every record file of the active folder whose name begins with the
    // prefix, in listing order, deleted ones included. Only names of the
    // record pattern count, and a link is never a record (it is skipped, and
    // logged). One malformed or oversized file fails the whole read.
    std::vector<Record> readRecords(std::string_view prefix) const;
    // The same files unparsed: each one's name and text, in listing order,
    // for readers that decode the text themselves.
    void forEachText(std::string_view prefix,
                     const std::function<void(const std::string& name, std::string_view text)>& visit) const;

    // The same folder, whose readRecords answer from the listing instead of
    // the disk: the readers of one opening share one listing. Only for
    // reading; writes through it go to the disk as ever.
    RecordFolder readingFrom(std::shared_ptr<const RecordListing> listing) const;
    // The listing this folder reads from, or nullptr when it reads the disk.
    const RecordListing* listing() const noexcept { return listing_.get(); }
    // A whole record file as UTF-8 JSON that must be an object; a file larger
    // than any valid record is refused unread.
    static core::Json readRecord(const std::filesystem::path& path);
    // A whole file's bytes; core::FileSystemException when it cannot be read
    // or is a link.
    static std::string readText(const std::filesystem::path& path);
    // Inside its own section: replaces the named record of the active folder.
    void write(const std::string& name, const core::Json& record) const;
    // Atomic and durable replacement through a temporary file beside the
    // target: the file is flushed, renamed, and the folder flushed (a
    // DurableBatch of one file; several files written in one operation go
    // through one batch, which pays those flushes once).
    static void replaceFile(const std::filesystem::path& folder, const std::string& name, std::string_view text,
                            FileSystem& files = systemFileSystem());
    static void replaceBytes(const std::filesystem::path& path, std::string_view bytes,
                             FileSystem& files = systemFileSystem());
    static void replaceBytes(const std::filesystem::path& path, const core::Bytes& bytes,
                             FileSystem& files = systemFileSystem());

    // 32 lowercase hex digits from a secure random source.
    static std::string newId();
    // Now in microseconds since the epoch, or the record's revision + 1 when
    // that is larger.
    static std::int64_t newRevision(const core::Json* record);
    // Soft deletion of the named record, inside a section held by the caller.
    // A missing or already deleted record is left alone. Answers the text
    // written (none when nothing was).
    std::optional<std::string> markDeleted(const std::string& name) const;
    // "wifiDeleted" is true.
    static bool isDeleted(const core::Json& record) noexcept;

    // ".restore-" + 32 lowercase hex: a generation folder inside the root.
    static bool isGenerationName(std::string_view name) noexcept;
    // Inside a section held by the caller: makes the named generation folder
    // (already written and checked) the active one.
    void activateGeneration(const std::string& generation) const;

private:
    // Holds the exclusive section of one root while it lives.
    class Section {
    public:
        explicit Section(const std::filesystem::path& root);
        ~Section();
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        std::string key_;
        FileLock lock_;
        // The thread's batch count at the start: a section that renamed a
        // file moves its root's change count on as it ends.
        std::uint64_t renamesAtStart_ = 0;
    };

    std::filesystem::path root_;
    FileSystem* files_;
    std::shared_ptr<const RecordListing> listing_;
};

} // namespace app
