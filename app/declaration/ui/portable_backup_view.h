#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace app {

// The screen parts of the portable fiscal backup; the file work is in
// portable_fiscal_backup and FiscalDraftBackup.

// "Backup fiscal": for an export, twice and with the switch to go without a
// password (switched on at first); for a restore, once.
std::optional<std::string> backupPassword(QWidget* page, bool forExport);
// The file to restore from (filter "Tolvek fiscal"); none when cancelled.
std::optional<std::filesystem::path> chooseBackupToRestore(QWidget* page);
// Where the export goes, suggested "Tolvek-fiscal-<year>.zuvirizadevi".
std::optional<std::filesystem::path> chooseBackupDestination(int year);
// "Restaurar rascunho fiscal" with the confirmation text; true for "Restaurar este rascunho".
bool confirmDraftRestore(QWidget* page, const std::string& text);

} // namespace app
