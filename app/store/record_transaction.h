#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/store/file_lock.h"
#include "app/store/record_intent.h"
#include "app/store/record_set.h"
#include "app/store/transaction_folder.h"

namespace app {

// A change of several records, written whole or not at all. The work folder
// starts as the active records themselves, hard-linked (every store write
// replaces a file by a rename, so no write in the work folder reaches a file
// of the data); whatever the work rewrites is its own copy. The commit reads
// and checks only the records that changed and, when the active folder
// still holds the records the transaction started from, carries them into
// it through the intent journal (record_intent.h); otherwise nothing
// changes. A large set's work folder, then holding the data's own files
// again, is kept as the start of the next transaction (transaction_ahead.h).
class RecordTransaction {
public:
    // Inside the root's section: the starting records and the work folder.
    explicit RecordTransaction(const std::filesystem::path& root);
    // Removes the work folder (a large one is kept for the next
    // transaction).
    ~RecordTransaction();
    RecordTransaction(const RecordTransaction&) = delete;
    RecordTransaction& operator=(const RecordTransaction&) = delete;

    // Every record of the active folder when the transaction began.
    const RecordSet& starting() const noexcept { return starting_; }
    // The root of the work folder: a Ledger over it runs every store
    // operation unchanged.
    const std::filesystem::path& workFolder() const noexcept { return work_; }
    // Replaces (or adds) a record of the work folder with a new file.
    void put(const std::string& name, std::string_view text) const;

    // Inside the root's section. Refuses, changing nothing, when a changed
    // record is not acceptable or the active records are no longer the
    // starting ones. Records the work removed are removed from the data;
    // the sync state and everything else in the active folder stay. The
    // observer is told each step of the journal as it reaches the disk.
    void commit(const std::function<void(record_intent::Step)>& observe = {});

private:
    void start(const std::filesystem::path& active);
    void link(const std::filesystem::path& active);
    bool large() const noexcept;
    // After the commit: the starting records and links become the data's.
    void takeCommitted(const std::filesystem::path& active,
                       const std::optional<std::unordered_map<std::string, std::uint64_t>>& workIds, RecordSet changed,
                       const std::vector<std::string>& removed, const std::vector<std::string>& rewrittenAlike);

    std::filesystem::path root_;
    std::filesystem::path work_;
    RecordSet starting_;
    // The file each starting record was linked to; a record copied instead
    // (the file system refused the link) has none.
    std::unordered_map<std::string, std::uint64_t> linked_;
    FileLock running_;
};

// Inside the root's section: removes the work folders of transactions that
// no longer run (killed, or whose clean-up failed); a folder whose
// transaction still holds it stays.
void removeTransactionLeftovers(const std::filesystem::path& root) noexcept;

} // namespace app
