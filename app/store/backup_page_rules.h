#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/backup_archive.h"
#include "core/civil_time.h"
#include "core/crypto.h"

namespace app {

// The file name offered for a backup made at that instant:
// "Tolvek-Revavade-2026-03-01T09-15-30Z.rovezidurera".
std::string backupFileName(const core::DateTime& instant);

// The bytes of a backup file to restore; a file above the backup size limit
// is refused ("O backup ultrapassa 64 MB.") before it is read.
core::Bytes readBackupFile(const std::filesystem::path& path);

// Why a password typed in the backup's password dialog cannot be used
// (Portuguese source text), or none. Creating asks for at least six code
// points and the repetition; restoring only for something typed.
std::optional<std::string> backupPasswordProblem(bool creating, std::string_view password);
std::optional<std::string> backupRepeatProblem(std::string_view password, std::string_view repeat);

// How many entries, contacts and custom activities a backup holds, deleted
// ones included.
struct BackupCounts {
    std::size_t entries = 0;
    std::size_t contacts = 0;
    std::size_t activities = 0;
};
BackupCounts backupCounts(const RecordSet& records);

} // namespace app
