// Data folders as a hostile or unlucky disk leaves them: links, misnamed and
// oversized files, misfiled records and the leftovers of crashes.

#include <cstdlib>
#include <optional>
#include <typeinfo>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/backup_save_native.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "app/store/vehicles.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using namespace ledger_test;

// Plants troublesome files in a temporary folder and checks what the store reads, refuses,
// replaces or removes. Each test fills its own TempFolder, then opens a Ledger on it or calls the
// plain-file and backup-saving functions directly. The helpers reduce results to values that
// compare easily: sets of names or descriptions, and the text of a refusal. Where a test must show
// that reading or refusing changed nothing, it compares file contents from before and after.
// Process-wide settings such as the memory limit, LOCALAPPDATA and the language are confined to a
// child process or put back, so that later tests do not inherit them.
std::string entryText(const std::string& description) {
    return core::compactJson(entryRecord(description, 1000, true, "2026-03-01T03:00:00.000Z"));
}

std::set<std::string> namesOf(const Ledger::RecordSet& records) {
    std::set<std::string> names;
    for (const auto& record : records) names.insert(record.first);
    return names;
}

// As a set it ignores reading order, but entries with equal descriptions collapse into one, so a
// test must give its entries distinct texts to tell them apart.
std::set<std::string> descriptionsOf(const std::vector<app::Entry>& entries) {
    std::set<std::string> descriptions;
    for (const app::Entry& entry : entries) descriptions.insert(entry.description);
    return descriptions;
}

template <class F>
std::string refusalOf(F&& action) {
    // Exceptions other than app::Refusal pass through and fail the test, so a parse error is not
    // mistaken for a refusal. The fixed text for success makes a missing refusal readable in the
    // failed comparison.
    try {
        action();
    } catch (const app::Refusal& e) {
        return e.message();
    }
    return "(accepted)";
}

// The books and their backup see exactly the same records, and nothing
// outside the data folder is read or written through a link.
TEST(LedgerHostileFolder, NoReaderOrWriterFollowsALink) {
    TempFolder temp;
    const fs::path root = temp.path() / "data";
    const fs::path outside = temp.path() / "outside";
    writeText(root / entryName('a'), entryText("own"));
    writeText(outside / "entry.json", entryText("outside"));
    writeText(outside / "business.json", R"({"name":"Outside"})");
    writeText(outside / "contact.json", R"({"name":"Zé","isCustomer":true,"wifiRevision":1})");
    // The JSON targets are well formed, so a followed link would show up as an extra record
    // instead of being dropped for its content. The other links cover a file that is no record, a
    // missing target and a folder.
    fs::create_symlink(outside / "entry.json", root / entryName('b'));
    fs::create_symlink("/etc/passwd", root / entryName('c'));
    fs::create_symlink(outside / "missing.json", root / entryName('d'));
    fs::create_symlink(outside / "business.json", root / "empresa.json");
    fs::create_symlink(outside / "contact.json", root / ("contato-" + hexId('e') + ".json"));
    fs::create_symlink(outside, root / ("lancamento-" + hexId('f') + ".json"));
    // Taken before the ledger exists, so the comparison at the end covers the readings as well as
    // both writes.
    const auto outsideBefore = snapshot(outside);

    Ledger ledger(root);
    EXPECT_EQ(descriptionsOf(ledger.readEntries()), (std::set<std::string>{"own"}));
    EXPECT_FALSE(ledger.readBusiness());
    EXPECT_TRUE(ledger.readContacts().empty());
    EXPECT_EQ(namesOf(ledger.backupRecords()), (std::set<std::string>{entryName('a')}));

    // Writing a name that is a link replaces the link, never its target.
    ledger.saveBusiness({"Oficina", std::nullopt, app::Usage::commercial});
    ledger.addContact({"Zé", true, std::nullopt});
    EXPECT_TRUE(app::isPlainFile(root / "empresa.json"));
    EXPECT_EQ(ledger.readBusiness()->name, "Oficina");
    EXPECT_EQ(snapshot(outside), outsideBefore);
}

TEST(LedgerHostileFolder, AGenerationIsNeverReadThroughALink) {
    TempFolder temp;
    const fs::path root = temp.path() / "data";
    const fs::path outside = temp.path() / "outside";
    const std::string generation = ".restore-" + hexId('1');
    writeText(outside / entryName('a'), entryText("outside"));
    // Nothing has been written under root yet, and creating the link needs its parent folder.
    fs::create_directories(root);

    fs::create_directory_symlink(outside, root / generation);
    writeText(root / ".active-generation", generation);
    // Construction succeeds even with a bad generation. The marker is examined at each reading, so
    // this same object gives a different refusal once the marker is replaced below.
    Ledger ledger(root);
    EXPECT_EQ(refusalOf([&] { ledger.readEntries(); }), "Geração de dados ausente.");
    EXPECT_EQ(refusalOf([&] { ledger.backupRecords(); }), "Geração de dados ausente.");

    // A marker that is itself a link names no generation.
    fs::remove(root / ".active-generation");
    writeText(outside / "marker", generation);
    fs::create_symlink(outside / "marker", root / ".active-generation");
    // The link leads to the same valid generation name as before, so the change of message comes
    // from the marker being a link and not from its text.
    EXPECT_EQ(refusalOf([&] { ledger.readEntries(); }), "Geração de dados inválida.");
}

// A file named outside the record pattern is no record on either side.
TEST(LedgerHostileFolder, NamesOutsideThePatternAreNotRecordsAnywhere) {
    TempFolder temp;
    writeText(temp.path() / entryName('a'), entryText("own"));
    // Two names have the full 32 characters but in capitals, and the middle one has a single
    // digit.
    for (const std::string& stray : {"lancamento-" + std::string(32, 'A') + ".json", std::string("lancamento-1.json"),
                                     "contato-" + std::string(32, 'B') + ".json"}) {
        // One text carries the fields of both a contact and an entry, so a stray that got past the
        // name check would parse and appear in one of the lists.
        writeText(temp.path() / stray, R"({"name":"Stray","isCustomer":true,"description":"stray","amount":1,)"
                                       R"("isIncome":true,"date":"2026-01-01"})");
    }
    Ledger ledger(temp.path());
    EXPECT_EQ(descriptionsOf(ledger.readEntries()), (std::set<std::string>{"own"}));
    EXPECT_TRUE(ledger.readContacts().empty());
    EXPECT_EQ(namesOf(ledger.backupRecords()), (std::set<std::string>{entryName('a')}));
}

TEST(LedgerHostileFolder, MigrationRefusesAContactFiledAsAnotherAndKeepsIt) {
    TempFolder temp;
    const std::string name = "contato-" + hexId('a') + ".json";
    // The stableId inside ends in the b digits while the file is named with the a digits; this
    // mismatch is what the reading refuses.
    const std::string text =
        R"({"name":"Ana","isCustomer":true,"wifiRevision":5,"stableId":"contato-)" + hexId('b') + R"(.json"})";
    writeText(temp.path() / name, text);
    Ledger ledger(temp.path());

    // Named, so the user can find the file among thousands.
    EXPECT_EQ(refusalOf([&] { ledger.readContacts(); }), "Contato inválido. Arquivo: " + name);
    // Compares the whole text, because a migration that rewrote the contact before refusing would
    // leave the file present but altered.
    EXPECT_EQ(snapshot(temp.path()).at(name), text);
    EXPECT_FALSE(fs::exists(temp.path() / ".contatos-cadastrados")); // tried again at the next reading
}

// A record filed under a name that is not its own opens with the books but
// blocks the backup: the refusal names the file, in the user's language.
TEST(LedgerHostileFolder, BackupRefusalNamesTheMisfiledRecord) {
    TempFolder temp;
    const std::string file = "conta-" + hexId('a') + ".json";
    app::MoneyAccount account;
    account.id = "conta-" + hexId('b') + ".json";
    account.name = "Banco";
    account.openingDate = core::DateTime::local(2026, 1, 1);
    writeText(temp.path() / file, core::compactJson(account.toJson()));
    Ledger ledger(temp.path());
    // Gathering the records does not compare names with ids, so it succeeds here. The mismatch
    // surfaces in verifyBackupRecords, which runs on this one set once per language.
    const Ledger::RecordSet records = ledger.backupRecords();

    EXPECT_EQ(refusalOf([&] { Ledger::verifyBackupRecords(records); }), "Conta inválida. Arquivo: " + file);
    app::AppLanguage::loadTables(fs::path(TOLVEK_SOURCE_DIR) / "assets");
    app::AppLanguage::select("en");
    EXPECT_EQ(refusalOf([&] { Ledger::verifyBackupRecords(records); }), "Invalid account. File: " + file);
    app::AppLanguage::select("ja");
    EXPECT_EQ(refusalOf([&] { Ledger::verifyBackupRecords(records); }), "口座が正しくありません。ファイル: " + file);
    // The selected language outlives the test, so it goes back to Portuguese for the tests that
    // compare Portuguese messages.
    app::AppLanguage::select("pt");
}

// The largest valid record: a vehicle with its whole attachment allowance.
std::string largestVehicle(const std::string& id) {
    app::Vehicle vehicle;
    vehicle.id = id;
    vehicle.name = "Carro";
    vehicle.notes = std::string(2000, '"'); // each one escaped in the file
    // Two files of half the allowance use it up together. Base64 turns every 3 bytes into 4
    // characters, so the record on disk is about a third larger than the attachments themselves.
    const std::size_t each = app::Vehicle::maxAttachmentBytes / 2;
    for (int i = 0; i < 2; ++i) {
        core::Bytes pdf(each, 'x');
        // Copies five characters without the terminating null, giving the filler the opening bytes
        // that its declared PDF type calls for.
        std::copy_n("%PDF-", 5, pdf.begin());
        vehicle.attachments.push_back({"nota" + std::to_string(i) + ".pdf", "application/pdf", core::base64Encode(pdf)});
    }
    for (std::size_t i = 0; i < app::Vehicle::maxEvents; ++i) {
        vehicle.events.push_back({{"date", "2026-01-01"}, {"basis", 0}, {"purpose", "resale"}});
    }
    return core::compactJson(vehicle.toJson());
}

TEST(LedgerHostileFolder, RecordFilesAreBoundedByTheLargestValidRecord) {
    TempFolder temp;
    const std::string vehicleName = "veiculo-" + hexId('a') + ".json";
    const std::string vehicle = largestVehicle(vehicleName);
    // Stops the test here if the limit is too tight, since the checks below would then fail for a
    // reason of size and say little about the record.
    ASSERT_LT(vehicle.size(), app::recordFileLimit());
    writeText(temp.path() / vehicleName, vehicle);
    Ledger ledger(temp.path());
    EXPECT_NO_THROW(Ledger::verifyBackupRecords(ledger.backupRecords()));

    // One byte over the bound is refused before a byte is read (the file is
    // sparse: reading it would give zeros that are no JSON).
    const std::string huge = entryName('b');
    writeText(temp.path() / huge, "");
    fs::resize_file(temp.path() / huge, app::recordFileLimit() + 1);
    // Both readers must give the same text, so the books and the backup keep to one bound. The
    // valid vehicle beside the file does not soften the refusal.
    const std::string refusal = "O arquivo " + huge + " é grande demais para ser um registro.";
    EXPECT_EQ(refusalOf([&] { ledger.readEntries(); }), refusal);
    EXPECT_EQ(refusalOf([&] { ledger.backupRecords(); }), refusal);
}

// Files read in a group, as the opening reads a big book, are refused for
// what reading each alone refuses, and otherwise give the same texts.
TEST(LedgerHostileFolder, AGroupOfFilesIsReadAndRefusedAsEachAlone) {
    TempFolder temp;
    const fs::path plain = temp.path() / "plain.json";
    writeText(plain, "{\"a\":1}");
    writeText(temp.path() / "empty.json", "");
    // One byte more than the limit of 64 passed to both readers below.
    writeText(temp.path() / "large.json", std::string(65, 'x'));
    fs::create_symlink(plain, temp.path() / "link.json");
    fs::create_directory(temp.path() / "folder.json");
    // Opening a pipe that has no writer normally blocks a reader, so code that opened it like a
    // regular file would hang here instead of refusing.
    ASSERT_EQ(::mkfifo((temp.path() / "pipe.json").c_str(), 0600), 0);
    // Folds a text or an exception into one string. The exception's type is part of it, so equal
    // outcomes mean the same class and the same message.
    const auto outcome = [](auto&& read) -> std::string {
        try {
            return "read: " + read();
        } catch (const std::exception& e) {
            return std::string("refused: ") + typeid(e).name() + ": " + e.what();
        }
    };
    for (const char* name : {"plain.json", "empty.json", "large.json", "link.json", "folder.json", "pipe.json",
                             "missing.json"}) {
        SCOPED_TRACE(name);
        const fs::path path = temp.path() / name;
        const std::string alone = outcome([&] { return app::readPlainFile(path, 64); });
        const std::string grouped = outcome([&] {
            // The path under test sits between two copies of a readable file. Texts returned out
            // of order would fail the checks, and one bad file must refuse the whole group
            // although its neighbours are fine.
            const std::vector<std::string> texts = app::readPlainFiles({plain, path, plain}, 64);
            EXPECT_EQ(texts.size(), 3u);
            EXPECT_EQ(texts.front(), texts.back());
            return texts.at(1);
        });
        EXPECT_EQ(grouped, alone);
        // Finding the prefix at position 0 means the file was read. An empty file counts as read
        // and gives an empty text; the other five names must be refused.
        EXPECT_EQ(alone.rfind("read: ", 0) == 0, std::string(name) == "plain.json" || std::string(name) == "empty.json");
    }
}

// Under a memory limit, a file of gigabytes ends in the refusal, not in an
// exhausted process.
TEST(LedgerHostileFolder, AHugeSparseRecordIsRefusedUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    TempFolder temp;
    writeText(temp.path() / entryName('a'), "");
    // 3 << 30 is 3,221,225,472 bytes of apparent size, more than the 2,147,483,648 bytes of
    // address space the child gets, so the file cannot be loaded whole.
    fs::resize_file(temp.path() / entryName('a'), std::uintmax_t{3} << 30);
    // The child lowers its hard limit too, which an ordinary process cannot raise again, so the
    // limit is set there and the test process keeps its memory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t twoGigabytes = rlim_t{2} << 30;
        const rlimit limit{twoGigabytes, twoGigabytes};
        ::setrlimit(RLIMIT_AS, &limit);
        // The exit code carries the result to the parent: 0 for a refusal naming the file, 1 for
        // no exception or a refusal that does not name it, 2 for anything else, such as
        // std::bad_alloc. Leaving by _exit also skips the destructors of the objects copied by
        // fork.
        int code = 1;
        try {
            Ledger(temp.path()).readEntries();
        } catch (const app::Refusal& e) {
            if (e.message().find(entryName('a')) != std::string::npos) code = 0;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal fails WIFEXITED, so running out of memory cannot pass for a
    // refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Points LOCALAPPDATA at a folder for the life of the object and restores the earlier state in the
// destructor, which also runs when a failed ASSERT leaves the test early.
class LocalAppData {
public:
    explicit LocalAppData(const fs::path& path) {
        // Copied into a string before setenv, because changing the variable may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("LOCALAPPDATA")) saved_ = old;
        ::setenv("LOCALAPPDATA", path.c_str(), 1);
    }
    ~LocalAppData() {
        if (saved_) {
            ::setenv("LOCALAPPDATA", saved_->c_str(), 1);
        } else {
            ::unsetenv("LOCALAPPDATA");
        }
    }

private:
    // Stays empty if the variable was unset, which differs from a variable holding an empty text:
    // the first is unset again, the second is set back.
    std::optional<std::string> saved_;
};

TEST(LedgerHostileFolder, OpeningRemovesOnlyWhatCrashesProvablyLeft) {
    TempFolder temp;
    LocalAppData env(temp.path());
    // Ledger::open takes no path and finds its folder below LOCALAPPDATA, so this name must match
    // the one it uses.
    const fs::path root = temp.path() / "RezivoZerazozu";
    const std::string active = ".restore-" + hexId('1');
    const std::string earlier = ".restore-" + hexId('2');
    const std::string unfinished = ".restore-" + hexId('3');
    const std::string odd = ".restore-" + hexId('4');
    const std::string tmp = "." + hexId('9') + ".tmp";

    writeText(root / entryName('a'), entryText("before the first restore"));
    writeText(root / (".active-generation" + tmp), active);
    writeText(root / (".last-backup" + tmp), "x");
    // These two stay: one has no digits before .tmp, the other has capitals there.
    writeText(root / "notas.tmp", "the user's");
    writeText(root / ("notas." + std::string(32, 'A') + ".tmp"), "the user's");
    // A draft save killed while it wrote its pending or previous copy.
    writeText(root / "declaracao-2026.dpapi", "protected");
    writeText(root / ("declaracao-2026.dpapi.pending" + tmp), "a whole protected draft");
    writeText(root / ("declaracao-2026.dpapi.previous" + tmp), "a whole protected draft");
    // The suffix equals that of the two files above, but 20x6 is no year. The suffix alone does
    // not prove a leftover; the name before it must be one the store writes.
    writeText(root / ("declaracao-20x6.dpapi.pending" + tmp), "the user's");
    writeText(root / ".active-generation", active);
    writeText(root / active / entryName('b'), entryText("active"));
    writeText(root / active / (entryName('b') + tmp), "half");
    // The marker outweighs the stamp: this folder is active, so it stays and loses just the stamp
    // and the half-written file.
    writeText(root / active / ".generation-unfinished", ""); // crashed right after its switch
    writeText(root / earlier / entryName('c'), entryText("earlier"));
    writeText(root / unfinished / entryName('d'), entryText("never active"));
    writeText(root / unfinished / ".generation-unfinished", "");
    writeText(root / odd / ".generation-unfinished", "");
    fs::create_directories(root / odd / "photos"); // not the store's own making
    const std::string empty = ".restore-" + hexId('5');  // cut off before its stamp
    fs::create_directories(root / empty);

    const Ledger ledger = Ledger::open();
    // Folders are not part of this list, so the generations are checked one by one below. The lock
    // file is the one name here that the test did not plant.
    EXPECT_EQ(fileNames(root), (std::set<std::string>{entryName('a'), "notas.tmp",
                                                      "notas." + std::string(32, 'A') + ".tmp", ".active-generation",
                                                      "lancamentos.lock", "declaracao-2026.dpapi",
                                                      "declaracao-20x6.dpapi.pending" + tmp}));
    EXPECT_EQ(fileNames(root / active), (std::set<std::string>{entryName('b')}));
    EXPECT_EQ(fileNames(root / earlier), (std::set<std::string>{entryName('c')}));
    EXPECT_FALSE(fs::exists(root / unfinished));
    EXPECT_FALSE(fs::exists(root / empty));
    EXPECT_TRUE(fs::exists(root / odd / "photos"));
    // The entry lying directly in root is still on disk but is not read, because the marker
    // directs the reading to the active generation.
    EXPECT_EQ(descriptionsOf(ledger.readEntries()), (std::set<std::string>{"active"}));
}

TEST(LedgerHostileFolder, SavingABackupRemovesOnlyOldPartialSaves) {
    TempFolder temp;
    const fs::path old = temp.path() / (".quorrelantiva-" + hexId('1'));
    const fs::path fresh = temp.path() / (".quorrelantiva-" + hexId('2'));
    const fs::path foreign = temp.path() / (".quorrelantiva-" + hexId('3'));
    writeText(old / "backup.rovezidurera", "partial");
    writeText(fresh / "backup.rovezidurera", "being written");
    writeText(foreign / "sub" / "file", "someone else's");
    writeText(temp.path() / "outro.rovezidurera", "the user's");
    const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    // The times are set after the files are written, since adding a file renews its folder's time.
    // The foreign folder is made just as old, so what spares it is its content and not its age.
    for (const fs::path& folder : {old, foreign}) fs::last_write_time(folder, twoHoursAgo);

    app::saveBackupFile(temp.path() / "novo.rovezidurera", "novo.rovezidurera", core::Bytes{'o', 'k'});
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh / "backup.rovezidurera"));
    EXPECT_TRUE(fs::exists(foreign / "sub" / "file"));
    // The spared folders are not listed here. The list shows that the other backup stayed and that
    // the save left no temporary file beside its result.
    EXPECT_EQ(fileNames(temp.path()), (std::set<std::string>{"outro.rovezidurera", "novo.rovezidurera"}));
    EXPECT_EQ(readText(temp.path() / "novo.rovezidurera"), "ok");
}

} // namespace
