#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/store/file_lock.h"
#include "app/store/record_index.h"

namespace app {

// The work folder a transaction starts from: every record of the active
// folder hard-linked into it, and the index of those records. Linking and
// reading every record cost one file operation per record, so over a large
// set the folder and its index outlive the transaction: each transaction
// leaves its own as the next one's "spare", and the next one brings it up
// to date record by record, told by the change journal of both folders
// (record_folder_changes.h) which names changed; where a journal cannot tell,
// both folders are listed and compared by file id. A link still sharing its
// file with the data holds that very file (no other file can have its id
// while the link exists, and no store write changes a file in place), so a
// record whose link and data file are the same needs no reading. No text
// of a record is kept.
namespace transaction_ahead {

// A work folder as a transaction starts from it.
struct StartingWork {
    std::filesystem::path folder;
    FileLock running; // held for as long as the folder is a work folder
    std::filesystem::path active; // the data folder it mirrors
    // Every record of `active`; an item's file is the one it shares with
    // the work folder (0: copied, the file system refused the link).
    RecordIndex index;
    // Journal cursors of `active` and of the work folder, as of the index;
    // 0 for a set too small to keep (its folders are compared by listing).
    std::uint64_t activeCursor = 0;
    std::uint64_t workCursor = 0;

    bool kept() const noexcept { return workCursor != 0; }
};

// From this many records on, a set is large enough to keep its work folder.
std::size_t threshold() noexcept;
void setThreshold(std::size_t records) noexcept;

// Returns once the background work handed over so far is done. A new
// transaction waits for it: the spare is then ready, and no removal of an
// older generation runs beside it.
void waitIdle();

// Inside the root's section: a new work folder mirroring `active` (the
// active folder), kept for the next transaction when the set is large.
StartingWork mirror(const std::filesystem::path& root, const std::filesystem::path& active);

// Inside the root's section: the root's spare, brought up to date with
// `active`; none when there is no spare or it mirrors another folder (it
// is dropped then).
std::optional<StartingWork> adoptSpare(const std::filesystem::path& root, const std::filesystem::path& active);

// Brings a work folder and its index up to date with its data folder,
// inside the root's section: whatever the work or another writer changed
// since the cursors is linked again, read and indexed.
void mend(StartingWork& work);

// The data's record of that name linked into the work folder again (or
// removed there when the data has none), and indexed anew.
void relink(StartingWork& work, const std::string& name);
// The plain files of a folder with their file ids (0 where the system gives
// none); `onlyFiles` as plainFileIds.
std::unordered_map<std::string, std::uint64_t> folderFiles(const std::filesystem::path& folder,
                                                           bool* onlyFiles = nullptr);
// The id of the file a work link shares with the data, or 0.
std::uint64_t sharedFile(const std::filesystem::path& link, const std::filesystem::path& data);

// A work folder, committed or not, becomes the root's spare.
void keepAsSpare(const std::filesystem::path& root, StartingWork work);

// Inside the root's section, or before a transaction's journals start: the
// spare a process before this one left as it ended (with its index), taken
// up and brought up to date with `active` by comparing both folders file by
// file, which costs a listing of each; none when there is none, or it
// mirrors another folder or cannot be taken up (it is discarded then).
std::optional<StartingWork> restoreSpare(const std::filesystem::path& root, const std::filesystem::path& active);

// As the program ends: the spare's index written beside its links and the
// folder let go, for the next start's restoreSpare (kept by the spares held
// here as the process ends; public for the tests of a process's end).
void leaveForNextStart(StartingWork& work) noexcept;

// Inside the root's section: the entries of `active` that name that vehicle
// ("vehicleId"), as the root's spare indexes them once brought up to date,
// which costs what changed since it was last used; the spare stays for the
// next transaction. None when there is no spare or it could not be brought
// up to date: the caller then reads the entries itself. The caller reads
// the entries named and checks them.
std::optional<std::vector<std::string>> entriesOfVehicle(const std::filesystem::path& root,
                                                         const std::filesystem::path& active,
                                                         const std::string& vehicleId);

// In the background: prepares the root's spare when it has none and its
// set is large, so that even the first operation of a session starts from
// one. Called where operations are about to be made (the vehicle page).
void prepareAhead(const std::filesystem::path& root);

// The names a journal cursor of a folder missed: `everything` when it
// cannot tell (cursor 0 included). `cursor` is the one to pass next.
struct FolderChanges {
    bool everything = true;
    std::vector<std::string> names;
    std::uint64_t cursor = 0;
};
FolderChanges changesSince(const std::filesystem::path& folder, std::uint64_t cursor);

} // namespace transaction_ahead

} // namespace app
