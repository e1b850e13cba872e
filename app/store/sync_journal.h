#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json.h"

// The large sync files (version history, acknowledgements) change by one
// member per record. Each is kept as its JSON object file plus an
// append-only journal beside it, one changed member per line, so a change
// costs one flushed line instead of a rewrite of the whole file. The journal
// is folded into the file when it outgrows it and when the engine closes; a
// reader takes the file and then the journal's complete lines, so a line torn
// by a crash is ignored. The object files keep their format: a program that
// knows only them reads a consistent, if older, state.
//
// For the store's sync modules only; callers hold the folder's exclusive
// section.
namespace app::sync_files {

// What tells a file apart from its earlier contents without reading it. A
// replaced file is a new file (rename over the target), so its identity
// changes along with its time.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t identity = 0;
    std::uint64_t node = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

// Stamps of the files of one folder, looked up by name relative to the open
// folder rather than by whole path.
class FolderStamps {
public:
    explicit FolderStamps(std::filesystem::path folder);
    ~FolderStamps();
    FolderStamps(const FolderStamps&) = delete;
    FolderStamps& operator=(const FolderStamps&) = delete;
    std::optional<FileStamp> of(const std::string& name) const;

private:
    std::filesystem::path folder_;
    int descriptor_ = -1;
};

std::string journalName(const std::string& name);
// True for "<file>.journal", naming the file it belongs to.
std::optional<std::string> journalTarget(std::string_view name);

// The members of one journaled object, in their stored order.
class JournaledObject {
public:
    const core::Json* find(const std::string& key) const;
    std::size_t size() const noexcept { return order_.size(); }
    core::Json toJson() const;
    void set(const std::string& key, core::Json value);

private:

    std::vector<std::string> order_;
    std::unordered_map<std::string, core::Json> members_;
};

using MemberChange = std::pair<std::string, core::Json>;

// The object stored under `name` in `folder` (an empty one when absent),
// read again only as far as the file or its journal changed since the last
// call. The reference stays valid until the next call for the same file.
const JournaledObject& readJournaled(const std::filesystem::path& folder, const std::string& name);
// Whether an appended line is flushed to the disk before the call returns.
// An acknowledgement may go unflushed: losing one to a power cut only makes
// the record travel again and be acknowledged again.
enum class Flush { now, later };

// Appends the changed members to the journal and folds the journal into the
// file once it is larger than the file.
void writeMembers(const std::filesystem::path& folder, const std::string& name,
                  const std::vector<MemberChange>& changes, Flush flush = Flush::now);
// Writes the whole object as the file and removes the journal.
void foldJournal(const std::filesystem::path& folder, const std::string& name);

// Moves the object stored under `from` (file and journal) to `to`. When `to`
// already holds members, those it lacks are taken from `from`, and its own
// win.
void moveJournaled(const std::filesystem::path& folder, const std::string& from, const std::string& to);

// Changes to one journaled object during one store call: looked up before
// the stored members, written together.
class MemberEdit {
public:
    MemberEdit(std::filesystem::path folder, std::string name);
    const core::Json* find(const std::string& key) const;
    void set(const std::string& key, core::Json value);
    bool empty() const noexcept { return changes_.empty(); }
    // The change made to the key in this edit, if any; restore puts such a
    // change back (none: the stored member counts again), so a step that
    // failed takes back what it set.
    std::optional<core::Json> change(const std::string& key) const;
    void restore(const std::string& key, std::optional<core::Json> change);
    void write(Flush flush = Flush::now);

private:
    std::filesystem::path folder_;
    std::string name_;
    const JournaledObject* stored_;
    std::vector<MemberChange> changes_;
    std::unordered_map<std::string, std::size_t> changed_;
};

} // namespace app::sync_files
