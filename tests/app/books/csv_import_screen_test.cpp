/*
 * Checks how the import state and what the ledger holds on disk become the values that a screen
 * draws. The tests move a plain state object through loading, choosing a file, storing it and
 * stepping along its lines, then ask csvImportScreen for a snapshot and compare its fields. The
 * ledger works in a temporary folder made for one test, so a fresh state can be loaded from what
 * an earlier state stored. The last test needs no ledger and covers the flags that decide when a
 * refused click waits and when a draft may be saved.
 */
#include "app/books/csv_import_screen.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "core/crypto.h"
#include "support/money_records.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::string accountIdCsvImportScreen(char digit) { return "conta-" + std::string(32, digit) + ".json"; }

const char* const kCsvImportScreenBankCsv =
    "日付,摘要,出金,入金\n"
    "2026/03/10,コンビニ,1200,\n"
    "2026/03/11,給与,,50000\n";
const char* const kWalletCsv =
    "Date & Time,Amount Outgoing (Yen),Amount Incoming (Yen),Business Name\n"
    "2026/03/10 10:00:00,500,,Loja\n";

class ImportScreen : public ::testing::Test {
protected:
    // The random suffix keeps tests running at the same time out of each other's folder. This must
    // stay declared before ledger, because members are initialised in declaration order and ledger
    // is built from this path.
    fs::path folder = fs::temp_directory_path() / ("import-screen-" + core::newRandomId());
    Ledger ledger{folder};
    CsvImportState state;

    void SetUp() override {
        fs::create_directories(folder);
        state.year = "2026";
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed removal through it instead of throwing a
        // filesystem error, so leftovers in the temporary folder do not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void addAccount(char digit, const std::string& name) {
        ledger.saveAccount(accountOf(accountIdCsvImportScreen(digit), name, AccountKind::bank, 0, core::DateTime::local(2025, 1, 1)));
    }
    void choose(const char* text, const std::string& name) {
        applyChosenFile(state, readChosenStatement(text, {}, name));
    }
};

TEST_F(ImportScreen, MappingOffersTheAccountsAndSaysWhenThereIsNoneOnlyOnceNothingLoads) {
    loadImport(state, ledger);
    EXPECT_EQ(csvImportScreen(state, true).noAccounts, false) << "the accounts may still be loading";
    CsvImportScreen idle = csvImportScreen(state, false);
    EXPECT_EQ(idle.part, CsvImportScreen::Part::mapping);
    EXPECT_TRUE(idle.noAccounts);
    EXPECT_EQ(idle.account, -1);
    EXPECT_FALSE(idle.withFile);
    EXPECT_FALSE(idle.yearShown);

    addAccount('a', "Banco Azul");
    addAccount('b', "Banco Verde");
    // The accounts were added after the first load, so the test starts from an empty state and
    // loads again to have them offered.
    state = CsvImportState{};
    loadImport(state, ledger);
    state.accountId = accountIdCsvImportScreen('b');
    idle = csvImportScreen(state, false);
    ASSERT_EQ(idle.accounts.size(), 2u);
    EXPECT_FALSE(idle.noAccounts);
    EXPECT_EQ(idle.accounts[static_cast<std::size_t>(idle.account)].name, "Banco Verde");
    state.accountId = accountIdCsvImportScreen('z');
    EXPECT_EQ(csvImportScreen(state, false).account, -1) << "an account no longer offered is not shown as chosen";

    const CsvImportScreen busy = csvImportScreen(state, true);
    EXPECT_FALSE(busy.enabled);
    EXPECT_TRUE(idle.enabled);
}

TEST_F(ImportScreen, AChosenFileShowsItsLinesAndTheYearFieldUnlessItIsAWallets) {
    addAccount('a', "Banco Azul");
    loadImport(state, ledger);
    choose(kCsvImportScreenBankCsv, "banco.csv");
    const CsvImportScreen bank = csvImportScreen(state, false);
    EXPECT_TRUE(bank.withFile);
    EXPECT_EQ(bank.fileName, "banco.csv");
    // The heading line is not counted: the bank text has three lines and two of them are records.
    EXPECT_EQ(bank.fileLines, 2u);
    EXPECT_FALSE(bank.wallet);
    EXPECT_TRUE(bank.yearShown);

    choose(kWalletCsv, "carteira.csv");
    const CsvImportScreen wallet = csvImportScreen(state, false);
    EXPECT_EQ(wallet.fileLines, 1u);
    EXPECT_TRUE(wallet.wallet);
    EXPECT_FALSE(wallet.yearShown) << "a wallet's dates carry their year";
    EXPECT_NE(wallet.scrollKey, bank.scrollKey) << "another file goes back to the top";
}

TEST_F(ImportScreen, AStoredImportShowsItsCardAndTheReviewItsLineEachOnItsOwn) {
    addAccount('a', "Banco Azul");
    loadImport(state, ledger);
    choose(kCsvImportScreenBankCsv, "banco.csv");
    storeSource(state, ledger);
    const ImportStart start = checkStart(state);
    startReview(state, ledger, mapCsvWork(start.table, start.columns, start.year));
    storeSource(state, ledger);

    const CsvImportScreen review = csvImportScreen(state, false);
    EXPECT_EQ(review.part, CsvImportScreen::Part::review);
    EXPECT_TRUE(review.accounts.empty()) << "the mapping is not worked out behind the review";
    const std::string first = review.scrollKey;
    ++state.index;
    EXPECT_NE(csvImportScreen(state, false).scrollKey, first) << "the next line goes back to the top";

    state = CsvImportState{};
    loadImport(state, ledger);
    ASSERT_TRUE(state.storedImport.has_value());
    state.error = "Arquivo recusado.";
    const CsvImportScreen stored = csvImportScreen(state, false);
    EXPECT_EQ(stored.part, CsvImportScreen::Part::stored);
    EXPECT_EQ(stored.storedFile, "banco.csv");
    EXPECT_EQ(stored.resume.next, 1);
    EXPECT_EQ(stored.resume.count, 2);
    EXPECT_EQ(stored.error, std::optional<std::string>("Arquivo recusado."));
}

TEST(ImportActivity, AClickRefusedDuringTheQuietSaveWaitsOnceAndNoOtherDoes) {
    CsvImportActivity activity;
    EXPECT_FALSE(activity.holdRetry(true)) << "another action holds the runner: the click is dropped";
    // A retry is held when three things meet: the click was refused, the quiet save is what holds
    // the runner, and no retry is waiting yet. The calls below break one condition at a time.
    activity.quietSave = true;
    EXPECT_FALSE(activity.holdRetry(false));
    EXPECT_TRUE(activity.holdRetry(true));
    EXPECT_FALSE(activity.holdRetry(true)) << "one retry at a time";
    activity.retryPending = false;
    EXPECT_TRUE(activity.holdRetry(true));

    CsvImportState state;
    state.sourceStored = true;
    state.table = CsvTable{};
    // The quiet save flag is still set and a retry is pending here, yet the draft is allowed;
    // raising busy is what refuses it.
    EXPECT_TRUE(activity.draftAllowed(state));
    activity.busy = true;
    EXPECT_FALSE(activity.draftAllowed(state)) << "no delayed save while an action runs";
}

} // namespace
} // namespace app
