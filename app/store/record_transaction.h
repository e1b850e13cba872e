#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/file_lock.h"
#include "app/store/record_index.h"
#include "app/store/record_intent.h"
#include "app/store/record_set.h"
#include "app/store/transaction_ahead.h"

namespace app {

// A change of several records, written whole or not at all. The work folder
// holds the active records themselves, hard-linked (every store write
// replaces a file by a rename, so no write in the work folder reaches a file
// of the data); whatever the work rewrites is its own copy. The commit reads
// and checks only the records that changed and, when the active folder
// still holds the records the transaction started from, carries them into
// it through the intent journal (record_intent.h); otherwise nothing
// changes. Over a large set the work folder and the index of its records
// are kept for the next transaction (transaction_ahead.h), so that what a
// transaction costs follows the records it reads and changes.
class RecordTransaction {
public:
    // Inside the root's section: the starting records and the work folder.
    explicit RecordTransaction(const std::filesystem::path& root);
    // Removes the work folder (a large one is kept for the next
    // transaction).
    ~RecordTransaction();
    RecordTransaction(const RecordTransaction&) = delete;
    RecordTransaction& operator=(const RecordTransaction&) = delete;

    // The records of the active folder when the transaction began, by name
    // and by the fields operations look them up by.
    const RecordIndex& index() const noexcept { return work_.index; }
    // The starting text of one record; none when the set had no such file.
    std::optional<std::string> startingText(const std::string& name) const;
    // Every starting record, in name order: reads every file of the set.
    RecordSet startingRecords() const;
    // The assets of the work folder that may link that payment now: the
    // starting ones the index names, and every asset the work wrote since.
    // None when the work folder's journal cannot tell what it wrote.
    std::optional<std::vector<std::string>> assetsPaidBy(const std::string& entryId) const;

    // The root of the work folder: a Ledger over it runs every store
    // operation unchanged.
    const std::filesystem::path& workFolder() const noexcept { return work_.folder; }
    // Replaces (or adds) a record of the work folder with a new file.
    void put(const std::string& name, std::string_view text) const;

    // Inside the root's section. Refuses, changing nothing, when a changed
    // record is not acceptable or the active records are no longer the
    // starting ones. Records the work removed are removed from the data;
    // the sync state and everything else in the active folder stay. The
    // observer is told each step of the journal as it reaches the disk.
    void commit(const std::function<void(record_intent::Step)>& observe = {});
    // After the commit: every record it wrote, as written; none when it
    // removed a record's file (the books then read whole again).
    const std::optional<RecordSet>& committed() const noexcept { return committed_; }

private:
    std::filesystem::path root_;
    transaction_ahead::StartingWork work_;
    std::optional<RecordSet> committed_;
};

// Inside the root's section: removes the work folders of transactions that
// no longer run (killed, or whose clean-up failed); a folder whose
// transaction still holds it stays.
void removeTransactionLeftovers(const std::filesystem::path& root) noexcept;
// The same over the root's entries as listed already (nonRecordEntries).
void removeTransactionLeftovers(const std::filesystem::path& root, const std::vector<std::filesystem::path>& rootEntries) noexcept;

} // namespace app
