/*
 * Forwards calls on the books to a repository built on the spot over the shared folder_, so no
 * repository carries state from one call to the next. Opening, cleaning up after a crash and the
 * reads that must agree with each other are put together here, the last two inside
 * folder_.exclusive. A Ledger from open() has had its folder prepared and tidied; one built
 * straight from a path has not.
 */
#include "app/store/ledger.h"

#include <system_error>

#include "app/i18n/app_language.h"
#include "app/store/asset_repository.h"
#include "app/store/business_repository.h"
#include "app/store/contact_repository.h"
#include "app/store/crash_leftovers.h"
#include "app/store/entry_repository.h"
#include "app/store/import_repository.h"
#include "app/store/money_repository.h"
#include "app/store/owner_only_files.h"
#include "app/store/record_generations.h"
#include "app/store/record_validation.h"
#include "app/store/root_entries.h"
#include "app/store/storage_native.h"
#include "core/errors.h"
#include "core/log.h"

namespace app {

namespace fs = std::filesystem;

Ledger Ledger::open() {
    const std::optional<fs::path> root = initializeStorage();
    // Thrown before a Ledger exists, so no caller ever holds one without a root.
    if (!root) throw core::StateError(tr("Pasta de dados indisponível."));
    Ledger ledger(*root);
    // Runs before the cleanup, so the folder is restricted to its owner before its contents are
    // worked on.
    keepDataFolderToItsOwner(*root);
    ledger.removeCrashLeftovers();
    return ledger;
}

void Ledger::removeCrashLeftovers() {
    std::error_code missing;
    // The error_code overload answers false where the other one would throw, which matters because
    // this test stands outside the try block. A missing folder ends the call before the section is
    // entered.
    if (!fs::is_directory(root(), missing)) return; // nothing was ever written
    try {
        // The listing is taken inside the section, so another holder of it cannot add or finish a
        // folder between the listing and the removals.
        folder_.exclusive([&] {
            // One listing of the root serves both: a big book holds a
            // hundred thousand records there.
            const std::vector<fs::path> entries = nonRecordEntries(root());
            // The app:: qualifier is needed: inside this method the bare name finds the member,
            // which takes no arguments. The second pass gets the same list, so it may meet paths
            // that this one has already removed.
            app::removeCrashLeftovers(folder_, entries);
            pruneStaleVehicleGenerations(folder_, entries);
        });
    } catch (...) {
        // Leftovers never stand in the way of the books; the readers report
        // a folder that cannot be used.
        core::logCaught("tolvek.store", "removing what a crash left in the data folder");
    }
}

// Takes the root as given and runs neither the storage setup nor the cleanup of open().
// applyAssetRelief relies on this to put a Ledger over a transaction's work folder.
Ledger::Ledger(fs::path root) : folder_(std::move(root)) {}

Ledger Ledger::readingView() const {
    return folder_.exclusive([&] {
        // Must come before the listing: the view answers from the texts it took, so contacts
        // migrated afterwards would stay in their old form for as long as the view lives.
        ContactRepository(folder_).migrateContacts();
        // The active folder is worked out inside the section too, so the listing belongs to the
        // generation that the migration has just written to.
        return Ledger(folder_.readingFrom(RecordListing::take(folder_.directory())));
    });
}

bool Ledger::isLanEntryId(std::string_view text) noexcept { return isEntryId(text); }

// --- Entries ---------------------------------------------------------------

std::vector<Entry> Ledger::readEntries() const { return EntryRepository(folder_).readEntries(); }
Entry Ledger::addEntry(const Entry& entry) { return EntryRepository(folder_).addEntry(entry); }
Entry Ledger::updateEntry(const Entry& entry) { return EntryRepository(folder_).updateEntry(entry); }

void Ledger::deleteEntry(const std::string& id, const VehicleOperationDeleter& vehicleOperations) {
    // The repository's callback knows only an entry id; the lambda adds this Ledger, so that the
    // deleter works on the same folder.
    EntryRepository(folder_).deleteEntry(id, [&](const std::string& entryId) {
        // Tested only when the repository calls back, so ordinary entries can be deleted with no
        // deleter given. Without the test, calling the empty std::function would throw
        // std::bad_function_call instead of this message.
        if (!vehicleOperations) throw core::StateError("No vehicle book is available to delete a vehicle operation");
        vehicleOperations(*this, entryId);
    });
}

Entry Ledger::completeEntry(const std::string& id, const std::optional<std::string>& activityId,
                            const std::optional<std::string>& category) {
    return EntryRepository(folder_).completeEntry(id, activityId, category);
}

// --- Contacts --------------------------------------------------------------

std::vector<Contact> Ledger::readContacts() { return ContactRepository(folder_).readContacts(); }

Ledger::Accounting Ledger::readAccounting() {
    // One section around both reads: with separate calls, a write in between could pair old
    // entries with newer contacts.
    return folder_.exclusive([&] {
        const ContactRepository contacts(folder_);
        // Migrates before either list is read, so both show the folder as the migration left it.
        contacts.migrateContacts();
        Accounting accounting;
        accounting.entries = EntryRepository(folder_).readEntries();
        // The variant for a caller that is already in the section, which this lambda is.
        accounting.contacts = contacts.readContactsInSection();
        return accounting;
    });
}

void Ledger::addContact(const Contact& contact) { ContactRepository(folder_).addContact(contact); }
void Ledger::deleteContact(const Contact& contact) { ContactRepository(folder_).deleteContact(contact); }
void Ledger::renameContact(const Contact& contact, std::string_view newName) {
    ContactRepository(folder_).renameContact(contact, newName);
}

// --- Business, activities, fiscal years, declaration mirror, language -------

std::optional<Business> Ledger::readBusiness() const { return BusinessRepository(folder_).readBusiness(); }
void Ledger::saveBusiness(const Business& business) { BusinessRepository(folder_).saveBusiness(business); }
std::vector<Activity> Ledger::readActivities() const { return BusinessRepository(folder_).readActivities(); }

Activity Ledger::addActivity(const std::string& portuguese, const std::string& japanese, bool isIncome,
                             const std::string& example, const std::optional<std::string>& fiscalCategory) {
    return BusinessRepository(folder_).addActivity(portuguese, japanese, isIncome, example, fiscalCategory);
}

core::Json Ledger::readFiscalYear(int year) { return BusinessRepository(folder_).readFiscalYear(year); }
void Ledger::saveFiscalYear(int year, const core::Json& values) {
    BusinessRepository(folder_).saveFiscalYear(year, values);
}
std::optional<core::Json> Ledger::readDeclarationMirror(int year) {
    return BusinessRepository(folder_).readDeclarationMirror(year);
}
void Ledger::saveDeclarationMirror(int year, const core::Json& draft) {
    BusinessRepository(folder_).saveDeclarationMirror(year, draft);
}
std::optional<fs::path> Ledger::writeDeclarationMirror(int year, std::string_view draftJson) {
    return BusinessRepository(folder_).writeDeclarationMirror(year, draftJson);
}

void Ledger::saveLanguage(std::string_view code) { LanguageRepository(folder_).saveLanguage(code); }
std::optional<std::string> Ledger::readSavedLanguage() { return LanguageRepository(folder_).readSavedLanguage(); }

// --- Money accounts and movements -------------------------------------------

FinanceBook Ledger::readFinance(std::optional<std::vector<Entry>> entries) {
    // Taken by value and moved on: a caller that hands over its vector pays for no copy. With
    // nullopt the entries come from the folder.
    return MoneyRepository(folder_).readFinance(std::move(entries));
}
// For a caller that goes on using its entries: the book and the caller hold the same vector, and
// the const element type keeps either from changing it under the other through this pointer.
FinanceBook Ledger::readFinanceSharing(std::shared_ptr<const std::vector<Entry>> entries) {
    return MoneyRepository(folder_).readFinanceSharing(std::move(entries));
}
void Ledger::saveAccount(const MoneyAccount& account) { MoneyRepository(folder_).saveAccount(account); }
void Ledger::saveMovement(const MoneyMovement& movement) { MoneyRepository(folder_).saveMovement(movement); }
void Ledger::deleteMovement(const std::string& id) { MoneyRepository(folder_).deleteMovement(id); }
std::string Ledger::newFinanceId(std::string_view kind) { return MoneyRepository::newFinanceId(kind); }
void Ledger::assignEntryAccount(const std::string& entryId, const std::optional<std::string>& accountId) {
    MoneyRepository(folder_).assignEntryAccount(entryId, accountId);
}

// --- Fixed assets -------------------------------------------------------------

std::string Ledger::newAssetId() { return AssetRepository::newAssetId(); }
std::vector<FixedAsset> Ledger::readAssets() { return AssetRepository(folder_).readAssets(); }
void Ledger::saveAsset(const FixedAsset& asset, bool recordPayment) {
    AssetRepository(folder_).saveAsset(asset, recordPayment);
}
void Ledger::deleteAsset(const std::string& assetId) { AssetRepository(folder_).deleteAsset(assetId); }

// --- Record sets, validation, backup and restore ------------------------------

bool Ledger::isBackupRecordName(std::string_view name) noexcept { return isRecordFileName(name); }
void Ledger::verifyBackupRecords(const RecordSet& records) { verifyRecords(records); }
Ledger::RecordSet Ledger::backupRecords() { return BackupRepository(folder_).backupRecords(); }
std::string Ledger::recordsFingerprint(const RecordSet& records) {
    return BackupRepository::recordsFingerprint(records);
}
Ledger::BackupStatus Ledger::backupStatus() { return BackupRepository(folder_).backupStatus(); }
std::optional<core::DateTime> Ledger::readBackupDate() const { return BackupRepository(folder_).readBackupDate(); }
void Ledger::saveBackupDate(const core::DateTime& date, const RecordSet& records) {
    BackupRepository(folder_).saveBackupDate(date, records);
}
fs::path Ledger::recoveryBackup() const { return BackupRepository(folder_).recoveryBackup(); }

// Take backupRecords() first and pass that set as expected. If one entry is added in between, the
// active folder holds one record more than expected and the restore is refused, so the new entry
// is not lost.
void Ledger::restoreRecords(const RecordSet& records, const RecordSet& expected) {
    BackupRepository(folder_).restoreRecords(records, expected, RestoreOptions{});
}
void Ledger::restoreRecords(const RecordSet& records, const RecordSet& expected, const RestoreOptions& options) {
    BackupRepository(folder_).restoreRecords(records, expected, options);
}

// --- Statement import -----------------------------------------------------------

bool Ledger::importStatement(const StatementMark& mark, std::optional<std::int64_t> accountAmount,
                             const std::string& action, const std::optional<std::string>& category,
                             const std::optional<core::DateTime>& dueDate, std::optional<std::int64_t> amount,
                             const std::optional<std::string>& matchId,
                             const std::optional<std::string>& otherAccountId,
                             const std::optional<std::string>& paymentAccountId) {
    // Passes no follow-up and keeps only the written flag, so the import's progress is not decided
    // here. A caller that wants an import it can resume uses importStatementLine.
    return importStatementLine(mark, accountAmount, action, category, dueDate, amount, matchId, otherAccountId,
                               paymentAccountId)
        .written;
}
// LineFollowUp must stay the same type as the std::function spelled out in ledger.h; if one
// changes alone, this definition no longer matches its declaration.
StatementImport Ledger::importStatementLine(const StatementMark& mark, std::optional<std::int64_t> accountAmount,
                                            const std::string& action, const std::optional<std::string>& category,
                                            const std::optional<core::DateTime>& dueDate,
                                            std::optional<std::int64_t> amount,
                                            const std::optional<std::string>& matchId,
                                            const std::optional<std::string>& otherAccountId,
                                            const std::optional<std::string>& paymentAccountId,
                                            const LineFollowUp& followUp) {
    return ImportRepository(folder_).importStatement(mark, accountAmount, action, category, dueDate, amount, matchId,
                                                     otherAccountId, paymentAccountId, followUp);
}
std::vector<StatementMark> Ledger::readStatementMarks() { return ImportRepository(folder_).readStatementMarks(); }
// The choice belongs to the account record, so it is part of the backups and outlives
// clearImportSession, unlike the source and progress below.
void Ledger::saveCsvColumns(const std::string& accountId,
                            const std::vector<std::pair<std::string, std::string>>& columns) {
    ImportRepository(folder_).saveCsvColumns(accountId, columns);
}
// Source and progress are separate writes, so a stop between them can leave halves of two imports.
// With the source of file B saved and the progress still naming file A, readImportSession answers
// none rather than resuming B at A's position.
void Ledger::saveImportSource(const core::Json& source) { ImportRepository(folder_).saveImportSource(source); }
void Ledger::saveImportProgress(const core::Json& progress) { ImportRepository(folder_).saveImportProgress(progress); }
std::optional<core::Json> Ledger::readImportSession() { return ImportRepository(folder_).readImportSession(); }
void Ledger::clearImportSession() { ImportRepository(folder_).clearImportSession(); }

} // namespace app
