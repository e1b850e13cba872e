#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/store/file_lock.h"
#include "app/store/record_set.h"

namespace app {

// The work folder a transaction over a large record set starts from.
// Linking every record into a work folder and reading every record cost one
// file operation per record; from a few thousand records on that is most of
// an operation. So a work folder (a "spare": every record linked, and read
// through its link) is prepared once on a background thread, each
// transaction leaves its own as the next one's spare, and the next
// transaction starts from the spare, made to match the data again record by
// record: a link still sharing its file with the data holds that very file
// (no other file can have its id while the link exists, and no store write
// changes a file in place), so its text read ahead is the record's text.
namespace transaction_ahead {

// A work folder as a transaction starts from it.
struct StartingWork {
    std::filesystem::path folder;
    FileLock running; // held for as long as the folder is a work folder
    RecordSet starting;
    // The data file each record shares with the work folder; a record
    // copied instead (the file system refused the link) has none.
    std::unordered_map<std::string, std::uint64_t> linked;
};

// From this many records on, a set is large enough for the work ahead.
std::size_t threshold() noexcept;
void setThreshold(std::size_t records) noexcept;

// Returns once the background work handed over so far is done. A new
// transaction waits for it: the spare is then ready, and no removal of an
// older generation runs beside it.
void waitIdle();

// Inside the root's section: the root's spare, made to hold exactly the
// records of `active` (the active folder); none when there is no spare or
// the system gives no file ids (the spare is dropped then).
std::optional<StartingWork> adoptSpare(const std::filesystem::path& root, const std::filesystem::path& active);

// A work folder that was not committed becomes the root's spare.
void keepAsSpare(const std::filesystem::path& root, StartingWork work);

// In the background: prepares the root's spare when it has none and its
// set is large, so that even the first operation of a session starts from
// one. Called where operations are about to be made (the vehicle page).
void prepareAhead(const std::filesystem::path& root);

} // namespace transaction_ahead

} // namespace app
