#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/activity.h"
#include "app/store/business.h"
#include "app/store/contact.h"
#include "app/store/entry.h"
#include "app/store/backup_repository.h"
#include "app/store/record_folder.h"
#include "app/store/record_set.h"
#include "app/store/sync_state.h"
#include "app/store/usage.h"
#include "core/crypto.h"
#include "core/json.h"

namespace app {

using core::wifiFingerprint;

// The one entry to the data folder of the books: one JSON file per record.
// A thin front over the folder itself (RecordFolder: files, lock,
// generations, atomic replacement) and one repository per kind of record;
// the modules that must write records of several kinds in one operation use
// RecordFolder and the repositories directly.
//
// Every call is synchronous and may run on any thread; writes, and reads of
// several files that must agree, run inside the folder's exclusive section.
class Ledger {
public:
    using Record = RecordFolder::Record;

    // The user's data folder. Throws core::StateError when the platform gives
    // no data folder. Creates no folder; in one that exists it first removes
    // what a crash left behind (removeCrashLeftovers).
    static Ledger open();
    explicit Ledger(std::filesystem::path root);

    const std::filesystem::path& root() const noexcept { return folder_.root(); }

    // Inside its own section: removes the temporary files of interrupted
    // writes, the generation folders that were never finished and the work
    // folders of transactions that no longer run. Never a record; a failure
    // is logged, never thrown.
    void removeCrashLeftovers();

    // The books as they are now, for the reads of one opening: in one section
    // the contacts are migrated, the active folder is listed once and each
    // record file read once; the record reads of the view answer from those
    // texts, and its backup status hashes them. Writes through the view go to
    // the disk as ever (and are not seen by its reads).
    Ledger readingView() const;

    // The folder that holds the records: the root, or the restored generation
    // that root/".active-generation" names. Worked out anew at every call;
    // throws core::FormatException for a bad or dangling marker.
    std::filesystem::path directory() const { return folder_.directory(); }
    // The file of that name in the active folder.
    std::filesystem::path file(std::string_view name) const { return folder_.file(name); }
    // A cheap mark that differs once the records changed (see RecordFolder).
    std::string changeMark() const { return folder_.changeMark(); }

    // "wifiDeleted" is true.
    static bool isDeleted(const core::Json& record) noexcept { return RecordFolder::isDeleted(record); }
    // "lancamento-" + 32 lowercase hex + ".json".
    static bool isLanEntryId(std::string_view text) noexcept;

    // --- Entries ---------------------------------------------------------

    // The live entries, newest first. Takes no section.
    std::vector<Entry> readEntries() const;
    static Entry entryFromRecord(const std::string& id, const core::Json& record) {
        return app::entryFromRecord(id, record);
    }

    // The vehicle book deletes its own operations (with everything tied to
    // them); deleteEntry hands entries of a vehicle to the deleter it is
    // given, and without one refuses them (core::StateError) before writing.
    // The program deletes entries through VehicleLedger::deleteEntry.
    using VehicleOperationDeleter = std::function<void(Ledger&, const std::string& entryId)>;

    Entry addEntry(const Entry& entry);
    Entry updateEntry(const Entry& entry);
    void deleteEntry(const std::string& id, const VehicleOperationDeleter& vehicleOperations = {});
    Entry completeEntry(const std::string& id, const std::optional<std::string>& activityId,
                        const std::optional<std::string>& category);

    // --- Contacts --------------------------------------------------------

    struct Accounting {
        std::vector<Entry> entries;
        std::vector<Contact> contacts;
    };

    std::vector<Contact> readContacts();
    Accounting readAccounting();
    void addContact(const Contact& contact);
    void deleteContact(const Contact& contact);
    void renameContact(const Contact& contact, std::string_view newName);

    static Contact contactFromRecord(const core::Json& record) { return app::contactFromRecord(record); }

    // --- Business, fiscal years, declaration mirror, language -------------

    std::optional<Business> readBusiness() const;
    void saveBusiness(const Business& business);

    // The activities the user added (deleted ones included), in listing order.
    std::vector<Activity> readActivities() const;
    Activity addActivity(const std::string& portuguese, const std::string& japanese, bool isIncome,
                         const std::string& example, const std::optional<std::string>& fiscalCategory);

    // A flat object of text keys to integers; empty when none was saved.
    core::Json readFiscalYear(int year);
    void saveFiscalYear(int year, const core::Json& values);
    std::optional<core::Json> readDeclarationMirror(int year);
    void saveDeclarationMirror(int year, const core::Json& draft);
    // From the draft's compact JSON text, its folder's flush left to the
    // caller (see BusinessRepository::writeDeclarationMirror).
    std::optional<std::filesystem::path> writeDeclarationMirror(int year, std::string_view draftJson);

    void saveLanguage(std::string_view code);
    std::optional<std::string> readSavedLanguage();

    // --- Money accounts and movements ------------------------------------
    // The money types live in the books; named here by elaborated type so
    // that this header does not pull the books in.

    // The live accounts and movements in listing order, with the given
    // entries or else every live entry.
    class FinanceBook readFinance(std::optional<std::vector<Entry>> entries = std::nullopt);
    // The same book sharing the given entries instead of a copy of them.
    class FinanceBook readFinanceSharing(std::shared_ptr<const std::vector<Entry>> entries);
    // Refusals are core::FormatException with translated messages; nothing
    // is written before every check passed.
    void saveAccount(const struct MoneyAccount& account);
    void saveMovement(const struct MoneyMovement& movement);
    // Soft deletion; an id that is not "movimento-" + 32 hex + ".json" throws
    // core::ArgumentError carrying it.
    void deleteMovement(const std::string& id);
    // "conta" or "movimento" + "-" + 32 hex + ".json"; any other kind throws
    // core::ArgumentError. Writes nothing.
    static std::string newFinanceId(std::string_view kind);
    // Chooses (or, with none, clears) the account of an entry paid at once.
    void assignEntryAccount(const std::string& entryId, const std::optional<std::string>& accountId);

    // --- Fixed assets ------------------------------------------------------

    static std::string newAssetId();
    // The live assets by use date, then name, then id. Own section.
    std::vector<struct FixedAsset> readAssets();
    // Validates the asset and the amounts it takes from its payments, then
    // writes it (and, with recordPayment, its own acquisition payment entry
    // when that does not exist yet), all in one section.
    void saveAsset(const struct FixedAsset& asset, bool recordPayment = false);
    void deleteAsset(const std::string& assetId);
    // Applies an exchange or replacement relief as one all-or-nothing batch:
    // on a scratch copy of the records it checks the facts' version hashes of
    // both stored assets, prepares the linked pair, reconciles the relief
    // disposals with the entries and saves both assets; the copy then
    // replaces the data. Nothing changes on any failure.
    void applyAssetRelief(const std::string& sourceId, const std::string& replacementId, const core::Json& facts,
                          const std::function<struct PreparedAssetRelief(const struct FixedAsset&,
                                                                         const struct FixedAsset&, const core::Json&)>&
                              prepare);

    // --- Record sets, validation, backup and restore -----------------------

    // Record file name -> the file's complete text, in listing order.
    using RecordSet = app::RecordSet;

    // True for the file names that are records of a data folder.
    static bool isBackupRecordName(std::string_view name) noexcept;
    // Checks each record by the kind its name gives and throws for the first
    // one that is not acceptable (core::FormatException with a translated
    // message, or the JSON parser's and record readers' own failures). Pure:
    // touches no file, takes no lock, safe on any thread.
    static void verifyBackupRecords(const RecordSet& records);

    // Every record file of the active folder, deleted ones included.
    RecordSet backupRecords();
    // Order-independent SHA-256 of a record set (64 lowercase hex).
    static std::string recordsFingerprint(const RecordSet& records);

    using BackupStatus = app::BackupStatus;
    BackupStatus backupStatus();
    // The instant of the last confirmed backup; none when absent or unreadable.
    std::optional<core::DateTime> readBackupDate() const;
    // Records that a backup of exactly these records was made at that instant.
    void saveBackupDate(const core::DateTime& date, const RecordSet& records);
    // The recovery backup written by the last restore from a backup file.
    std::filesystem::path recoveryBackup() const;

    using RestoreOptions = app::RestoreOptions;
    // Installs the records as a new generation and switches to it, refusing
    // when the active record set differs from expected. Nothing changes on
    // failure (except a recovery backup written just before the switch).
    void restoreRecords(const RecordSet& records, const RecordSet& expected);
    void restoreRecords(const RecordSet& records, const RecordSet& expected, const RestoreOptions& options);

    // --- Statement import ------------------------------------------------

    // Writes the outcome of one statement line ("ignore", "new", "match" or
    // "transfer") and then the line's mark, in one section, after every
    // check. False when the same line was already written with the same
    // amount, direction and date; refusals are core::FormatException with
    // translated messages and leave the folder unchanged.
    bool importStatement(const struct StatementMark& mark, std::optional<std::int64_t> accountAmount,
                         const std::string& action, const std::optional<std::string>& category,
                         const std::optional<core::DateTime>& dueDate, std::optional<std::int64_t> amount,
                         const std::optional<std::string>& matchId, const std::optional<std::string>& otherAccountId,
                         const std::optional<std::string>& paymentAccountId);
    // The same, answering with what the folder holds afterwards, so that a
    // caller can follow the change without reading the books again. A
    // follow-up, when given, runs inside the same section once the line is
    // checked (also when it was there already) and decides the import's
    // progress, which is written with the line's records in one durable
    // batch; it must not call the store.
    struct StatementImport importStatementLine(
        const struct StatementMark& mark, std::optional<std::int64_t> accountAmount, const std::string& action,
        const std::optional<std::string>& category, const std::optional<core::DateTime>& dueDate,
        std::optional<std::int64_t> amount, const std::optional<std::string>& matchId,
        const std::optional<std::string>& otherAccountId, const std::optional<std::string>& paymentAccountId,
        const std::function<struct ImportSessionAfter(const struct StatementImport&)>& followUp = {});
    // Every mark of the active folder, deleted ones included, in listing order.
    std::vector<struct StatementMark> readStatementMarks();
    // Keeps the column choice in the account record. A malformed id throws
    // core::ArgumentError; an unreadable choice "Confira os dados da conta.".
    void saveCsvColumns(const std::string& accountId, const std::vector<std::pair<std::string, std::string>>& columns);
    // The import in progress, kept in the root folder (not a record): written
    // unchanged, each file on its own.
    void saveImportSource(const core::Json& source);
    void saveImportProgress(const core::Json& progress);
    // {"source": S, "progress": P} when both files exist and name the same
    // file; none otherwise.
    std::optional<core::Json> readImportSession();
    // Removes the import in progress, whatever state it is in (also one that
    // can no longer be resumed). Nothing to remove is fine.
    void clearImportSession();

    // --- Sync between linked devices ----------------------------------------

    // Versions, offers, links, the mesh file, receiving and preserved versions.
    SyncRepository sync() const { return SyncRepository(folder_); }

private:
    explicit Ledger(RecordFolder folder) : folder_(std::move(folder)) {}

    RecordFolder folder_;
};

} // namespace app
