#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/record_folder.h"
#include "app/store/record_set.h"
#include "core/civil_time.h"
#include "core/crypto.h"

namespace app {

struct BackupStatus {
    bool changed = true;
    std::optional<core::DateTime> date;
    bool hasData = false;
};

struct RestoreOptions {
    // Carry the sync state files of the active folder over.
    bool preserveSyncState = false;
    // When set: a backup file of the data as it was, kept as the recovery backup.
    std::optional<core::Bytes> recoveryBytes;
    // A vehicle transaction: the new generation remembers the one before it.
    bool vehicleOperation = false;
};

// The record set of one data folder as a whole: reading it, the backup
// status, and replacing it by switching to a new generation.
class BackupRepository {
public:
    explicit BackupRepository(const RecordFolder& folder) : folder_(folder) {}

    RecordSet backupRecords() const;
    RecordSet readBackupRecordsInSection() const;
    static std::string recordsFingerprint(const RecordSet& records);
    BackupStatus backupStatus() const;
    std::optional<core::DateTime> readBackupDate() const;
    void saveBackupDate(const core::DateTime& date, const RecordSet& records) const;
    std::filesystem::path recoveryBackup() const;
    // Inside its own section. Nothing changes on failure (except a recovery
    // backup written just before the switch).
    void restoreRecords(const RecordSet& records, const RecordSet& expected, const RestoreOptions& options) const;
    // Inside a section held by the caller: makes a folder of the root that
    // already holds the next records (checked, and nothing else) the new
    // generation, as restoreRecords does for a vehicle operation that keeps
    // the sync state. On failure the folder is removed and nothing changes.
    // `written`: the records written into the folder; the others are links
    // to the active folder's files, already on the disk. Returns the
    // generation that the replaced one followed, which is no longer needed:
    // the caller prunes it (pruneVehicleGeneration), at once or later.
    std::optional<std::string> installPreparedGeneration(const std::filesystem::path& prepared,
                                                         std::vector<std::string> written) const;

private:
    bool storedFingerprintDiffers(const std::vector<std::pair<std::string_view, std::string_view>>& records) const;

    const RecordFolder& folder_;
};

// Removes a generation folder of the root left by a vehicle operation, one
// that nothing names any more; anything not provably such a folder stays.
// A failure is logged and leaves the rest for later: the data stand as they
// are.
void pruneVehicleGeneration(const std::filesystem::path& root, const std::string& name) noexcept;

// Inside a section held by the caller, at the opening: prunes every
// generation left by a vehicle operation except the active one and the one
// it keeps (the folder it replaced). Operations cut short by a crash leave
// theirs behind otherwise, each a full set of the books.
void pruneStaleVehicleGenerations(const RecordFolder& folder) noexcept;

} // namespace app
