#pragma once

#include <filesystem>
#include <functional>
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
    // Told how many records are written of how many (from 0, and once all
    // are, just before the switch); answering false cancels the restore,
    // which then leaves the active data as it was and throws a Refusal.
    std::function<bool(std::size_t written, std::size_t total)> progress;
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

private:
    bool storedFingerprintDiffers(const std::vector<std::pair<std::string_view, std::string_view>>& records) const;

    const RecordFolder& folder_;
};

} // namespace app
