/*
 * Drives the statement import as its screen would, against a real ledger in a temporary folder. A
 * chosen file becomes a table in the state, the start check hands table, columns and year to the
 * mapping, and the mapped rows open the review. The ledger keeps the import as two records, the
 * source and the progress, from which a fresh state can resume. Until a found import is resumed or
 * discarded, another file is refused and saves leave the stored records alone. Several tests
 * therefore reload into an empty state and compare what was kept. The last suite covers plain text
 * rules and needs no ledger.
 */
#include "app/books/csv_import_flow.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/books/csv_import_state.h"
#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "support/money_records.h"
#include "support/user_refusals.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Repeats one character 32 times, so a test can name an account by a single letter and refer to it
// again later.
std::string accountId(char digit) { return "conta-" + std::string(32, digit) + ".json"; }

// Money out and money in have separate columns, and no two lines share a date, description or
// amount. Several tests depend on there being three lines.
const char* const kBankCsv =
    "日付,摘要,出金,入金\n"
    "2026/03/10,コンビニ,1200,\n"
    "2026/03/11,給与,,50000\n"
    "2026/03/12,書店,800,\n";

class ImportFlow : public ::testing::Test {
protected:
    // Must stay declared before the ledger, which is built from it; members are initialised in
    // declaration order. The random part keeps parallel or repeated runs apart.
    fs::path folder = fs::temp_directory_path() / ("import-flow-" + core::newRandomId());
    Ledger ledger{folder};
    CsvImportState state;

    void SetUp() override {
        // The folder has to exist before the first account is saved into it.
        fs::create_directories(folder);
        addAccount('a', "Banco Azul", AccountKind::bank);
        state.year = "2026";
    }
    void TearDown() override {
        // The overload with an error code reports a failed removal without throwing, so cleanup
        // cannot turn a passing test into a failing one.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The defaults describe an account this page offers. It is written to the ledger only, so the
    // state does not know it until loadImport runs or state.finance is read again.
    MoneyAccount addAccount(char digit, const std::string& name, AccountKind kind, Usage usage = Usage::commercial,
                            bool shared = false, bool archived = false) {
        MoneyAccount account = accountOf(accountId(digit), name, kind, 0, core::DateTime::local(2025, 1, 1));
        account.usage = usage;
        account.shared = shared;
        account.archived = archived;
        ledger.saveAccount(account);
        return account;
    }

    void choose(const std::string& text, const std::string& name = "extrato.csv") {
        // The check comes first so that a stored import awaiting its resume is refused before the
        // state or the ledger changes.
        checkChooseAllowed(state);
        applyChosenFile(state, readChosenStatement(text, {}, name));
        storeSource(state, ledger);
    }

    // Needs an account, a year and usable columns in the state, otherwise checkStart throws. The
    // mapping works on the returned values alone, and only startReview puts its rows into the
    // state. When this returns, the stored progress already says the review is running.
    void startWith(const std::string& text) {
        choose(text);
        const ImportStart start = checkStart(state);
        startReview(state, ledger, mapCsvWork(start.table, start.columns, start.year));
        storeSource(state, ledger);
    }

    // The account must exist, since the lookup is dereferenced. Only the ledger changes, so a
    // state loaded earlier still sees the account as active.
    void archive(char digit) {
        MoneyAccount account = *ledger.readFinance().account(accountId(digit));
        account.archived = true;
        ledger.saveAccount(account);
    }

    // Reopens the screen on the same folder and resumes what it finds.
    void reopenAndResume() {
        // A new state stands for a closed and reopened screen, so whatever is restored must have
        // come from the ledger.
        state = CsvImportState{};
        loadImport(state, ledger);
        // A failed ASSERT leaves only this helper, not the calling test, whose own checks then run
        // on the unresumed state.
        ASSERT_TRUE(state.storedImport.has_value());
        const ResumeInput input = prepareResume(state, ledger);
        // The resume is computed completely before applyResume changes the state, so an exception
        // in between leaves the state as loadImport made it.
        applyResume(state, ledger, resumeImport(input.source, input.progress, input.accountIds));
    }

    fs::path progressFile() const { return folder / ".import-commercial-progress.json"; }
    core::Json storedProgress() const { return core::parseObject(app::RecordFolder::readText(progressFile())); }
};

// Comparing the written keys as a vector makes their order part of the check, and unset values
// must appear as null rather than be left out.
TEST_F(ImportFlow, ProgressRecordHoldsItsKeysInOrderWithNullsForUnsetValues) {
    loadImport(state, ledger);
    state.year = "2026";
    const core::Json empty = state.progress();
    const std::vector<std::string> keys = {
        "fileHash", "accountId", "accountName", "columns", "year", "reviewing", "count", "index",
        "confirmed", "already", "withoutEntry", "linked", "description", "action", "purpose", "category",
        "matchId", "otherAccount", "pointsTreatment", "walletPaid", "paymentAccountId", "paymentDueDate"};
    std::vector<std::string> written;
    for (const auto& item : empty.items()) written.push_back(item.key());
    EXPECT_EQ(written, keys);
    // The account is already set because loadImport picked the only one available.
    EXPECT_EQ(empty["accountName"], "Banco Azul");
    EXPECT_TRUE(empty["purpose"].is_null());
    EXPECT_TRUE(empty["paymentDueDate"].is_null());
    EXPECT_EQ(empty["count"], 0);

    applyChosenFile(state, readChosenStatement(kBankCsv, {}, "a.csv"));
    EXPECT_EQ(state.progress()["count"], 3) << "without lines the file's rows count";
    // Merely having rows marks the review as started, and their number replaces the file's: the
    // count drops from 3 to 2.
    state.rows = std::vector<StatementRow>(2);
    state.purpose = Usage::personal;
    state.paymentDueDate = core::DateTime::local(2026, 4, 27);
    const core::Json reviewing = state.progress();
    EXPECT_EQ(reviewing["count"], 2);
    EXPECT_EQ(reviewing["reviewing"], true);
    EXPECT_EQ(reviewing["purpose"], "personal");
    // The due date is written as local time, without a zone suffix.
    EXPECT_EQ(reviewing["paymentDueDate"], "2026-04-27T00:00:00.000");
    EXPECT_EQ(reviewing["columns"], (core::Json{{"date", "日付"}, {"description", "摘要"}, {"out", "出金"}, {"in", "入金"}}));
}

// The card, the archived account and the personal one drop out. The personal account marked as
// shared stays, since sharing opens it to both usages.
TEST_F(ImportFlow, OffersOnlyActiveNonCardAccountsOfThePageUsage) {
    addAccount('b', "Cartão", AccountKind::credit);
    addAccount('c', "Antigo", AccountKind::bank, Usage::commercial, false, true);
    addAccount('d', "Casa", AccountKind::cash, Usage::personal);
    addAccount('e', "Conjunta", AccountKind::digital, Usage::personal, true);
    loadImport(state, ledger);
    std::vector<std::string> names;
    for (const MoneyAccount& account : state.availableAccounts()) names.push_back(account.name);
    // Sorted so that the check does not depend on the order in which the ledger returns accounts.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Banco Azul", "Conjunta"}));
}

TEST_F(ImportFlow, ChosenFileTakesTheAccountsKeptColumnsOverTheSuggestions) {
    MoneyAccount account = addAccount('a', "Banco Azul", AccountKind::bank);
    // Only 取引日 occurs in the file below. The kept 金額 and 番号 name headers it lacks, so those two
    // roles are dropped and suggestions fill description, out and in.
    account.csvColumns = {{"date", "取引日"}, {"amount", "金額"}, {"id", "番号"}};
    ledger.saveAccount(account);
    loadImport(state, ledger);
    // Leftovers of an earlier review, set so that the checks below can show that choosing a file
    // clears them.
    state.index = 4;
    state.confirmed = 2;
    state.rows = std::vector<StatementRow>(1);
    applyChosenFile(state, readChosenStatement("取引日,摘要,出金,入金\n2026/01/05,店,100,\n", {}, "b.csv"));
    EXPECT_EQ(state.columns,
              (CsvColumns{{"date", "取引日"}, {"description", "摘要"}, {"out", "出金"}, {"in", "入金"}}));
    EXPECT_FALSE(state.rows.has_value());
    EXPECT_EQ(state.index, 0);
    EXPECT_EQ(state.confirmed, 0);
    EXPECT_EQ(state.fileName, "b.csv");
    EXPECT_EQ(state.fileHash.size(), 64U);

    // An empty header removes the role. One header may serve two roles, as 摘要 then does for date
    // and description, and setting an amount column leaves "in" in place.
    chooseColumn(state, "out", "");
    chooseColumn(state, "date", "摘要");
    chooseColumn(state, "amount", "出金");
    EXPECT_EQ(state.columns,
              (CsvColumns{{"date", "摘要"}, {"description", "摘要"}, {"in", "入金"}, {"amount", "出金"}}));
}

// Choosing alone is enough to store the import; the review need not have started, and the stored
// progress says so.
TEST_F(ImportFlow, ChoosingStoresTheSourceSoAReopenedScreenOffersTheResume) {
    loadImport(state, ledger);
    choose(kBankCsv, "março.csv");
    CsvImportState reopened;
    loadImport(reopened, ledger);
    ASSERT_TRUE(reopened.storedImport.has_value());
    EXPECT_EQ(storedFileName(reopened), "março.csv");
    const auto numbers = resumeNumbers(reopened);
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers->next, 1);
    EXPECT_EQ(numbers->count, 3);
    EXPECT_EQ(refusalOrParseErrorOf([&] { checkChooseAllowed(reopened); }),
              "Retome a importação em andamento antes de abrir outro arquivo.");
    EXPECT_EQ((*reopened.storedImport)["progress"]["reviewing"], false);
}

// The next line is the stored index plus one, so 7 gives 8. A missing index counts as 0, and a
// missing count falls back to the stored rows, two in this source.
TEST_F(ImportFlow, ResumeButtonNumbersComeFromTheStoredProgress) {
    struct Case {
        const char* name;
        core::Json progress;
        std::int64_t next;
        std::int64_t count;
    };
    const std::vector<Case> cases = {
        {"index and count", {{"index", 7}, {"count", 20}}, 8, 20},
        {"no index", {{"count", 20}}, 1, 20},
        {"no count: the stored rows", {{"index", 0}}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.storedImport = core::Json{{"source", {{"rows", {{"a"}, {"b"}}}}}, {"progress", c.progress}};
        const auto numbers = resumeNumbers(state);
        ASSERT_TRUE(numbers.has_value());
        EXPECT_EQ(numbers->next, c.next);
        EXPECT_EQ(numbers->count, c.count);
    }
    // A source without a file name still gets a readable label.
    state.storedImport = core::Json{{"source", core::Json::object()}, {"progress", core::Json::object()}};
    EXPECT_EQ(storedFileName(state), "Arquivo CSV");
}

// Each refused case breaks a single requirement, so its message shows which check caught it. An
// account id that is set but not found is treated like none at all. One of the amount columns
// suffices, and the year limits 1900 and 2100 are both included.
TEST_F(ImportFlow, StartChecksAccountColumnsAndYearInOrder) {
    loadImport(state, ledger);
    choose(kBankCsv);
    const CsvColumns mapped = state.columns;
    struct Case {
        const char* name;
        std::optional<std::string> account;
        CsvColumns columns;
        std::string year;
        std::string message;
    };
    const std::string columnsMessage = "Escolha as colunas de data, descrição e valores.";
    const std::vector<Case> cases = {
        {"no account", std::nullopt, mapped, "2026", "Cadastre e escolha uma conta de banco, dinheiro ou saldo digital."},
        {"unknown account", accountId('f'), mapped, "2026",
         "Cadastre e escolha uma conta de banco, dinheiro ou saldo digital."},
        {"no amount column", accountId('a'), {{"date", "日付"}, {"description", "摘要"}}, "2026", columnsMessage},
        {"no description", accountId('a'), {{"date", "日付"}, {"out", "出金"}}, "2026", columnsMessage},
        {"year 1899", accountId('a'), mapped, "1899", "Confira o ano."},
        {"year 2101", accountId('a'), mapped, "2101", "Confira o ano."},
        {"empty year", accountId('a'), mapped, "", "Confira o ano."},
        {"year 1900", accountId('a'), mapped, "1900", "(accepted)"},
        {"year 2100", accountId('a'), mapped, "2100", "(accepted)"},
        {"one amount column is enough", accountId('a'), {{"date", "日付"}, {"description", "摘要"}, {"in", "入金"}},
         "2026", "(accepted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.accountId = c.account;
        state.columns = c.columns;
        state.year = c.year;
        // The helper returns "(accepted)" when nothing is thrown, so one table can hold refusals
        // and successes.
        EXPECT_EQ(refusalOrParseErrorOf([&] { checkStart(state); }), c.message);
    }
}

TEST_F(ImportFlow, StartKeepsTheColumnsInTheAccountAndTheReviewInTheProgress) {
    loadImport(state, ledger);
    startWith(kBankCsv);
    ASSERT_TRUE(state.rows.has_value());
    EXPECT_EQ(state.rows->size(), 3U);
    // Two of the three rows share this key although their dates, descriptions and amounts all
    // differ, so it groups rows more broadly than by those values.
    EXPECT_EQ(state.rowCounts.at(CsvImportState::rowCountKey((*state.rows)[0])), 2);
    const FinanceBook book = ledger.readFinance();
    // The columns are kept on the account, where the next file chosen for it looks them up.
    EXPECT_EQ(book.account(accountId('a'))->csvColumns, state.columns);
    const core::Json progress = storedProgress();
    EXPECT_EQ(progress["reviewing"], true);
    EXPECT_EQ(progress["count"], 3);
    EXPECT_EQ(progress["index"], 0);
}

TEST_F(ImportFlow, ResumeDuringTheReviewRestoresPositionCountersAndLineFields) {
    loadImport(state, ledger);
    startWith(kBankCsv);
    // Index 1 is the second line, 給与. The counters get different values so that a mix-up between
    // them would show.
    state.index = 1;
    state.confirmed = 1;
    state.linked = 2;
    state.description = "Salário de março";
    state.action = "ignore";
    state.matchId.reset();
    persistProgress(state, ledger);

    reopenAndResume();
    EXPECT_FALSE(state.storedImport.has_value());
    EXPECT_TRUE(state.sourceStored);
    ASSERT_NE(state.row(), nullptr);
    EXPECT_EQ(state.index, 1);
    EXPECT_EQ(state.row()->description, "給与");
    EXPECT_EQ(state.confirmed, 1);
    EXPECT_EQ(state.linked, 2);
    EXPECT_EQ(state.description, "Salário de março");
    EXPECT_EQ(state.action, "ignore");
    // The progress record has no field for these counts, so the resume has to rebuild them from
    // the rows: two keys for three rows.
    EXPECT_EQ(state.rowCounts.size(), 2U);
    EXPECT_TRUE(fs::exists(progressFile())) << "the resumed import is saved again";
}

TEST_F(ImportFlow, ResumeWithNoLineLeftClearsTheImportAndKeepsTheCounters) {
    loadImport(state, ledger);
    startWith(kBankCsv);
    core::Json progress = storedProgress();
    // Far beyond the three rows, this index is cut back to 3, one past the last, where row()
    // returns null.
    progress["index"] = 9;
    progress["confirmed"] = 3;
    ledger.saveImportProgress(progress);

    reopenAndResume();
    EXPECT_EQ(state.index, 3);
    EXPECT_EQ(state.row(), nullptr);
    EXPECT_EQ(state.confirmed, 3);
    EXPECT_FALSE(state.sourceStored);
    // With no line left to review, the resume removes the stored import instead of saving it
    // again, while the counters survive in the state.
    EXPECT_FALSE(ledger.readImportSession().has_value());
    EXPECT_FALSE(pauseStores(state)) << "a finished import keeps nothing on leaving";
}

// Before the review starts a missing account is no refusal. The choice is emptied, a message asks
// for another, and the table stays so the file need not be opened again.
TEST_F(ImportFlow, ResumeBeforeTheReviewWithTheAccountGoneAsksForAnAccount) {
    loadImport(state, ledger);
    choose(kBankCsv);
    archive('a');

    reopenAndResume();
    EXPECT_FALSE(state.accountId.has_value());
    EXPECT_EQ(state.error, "Escolha a conta para retomar esta importação.");
    EXPECT_FALSE(state.rows.has_value());
    ASSERT_TRUE(state.table.has_value());
    EXPECT_EQ(state.table->rows.size(), 3U);
}

// A resume that fails leaves nothing half taken over, so no later save can
// replace the stored review with the counters of an empty state.
TEST_F(ImportFlow, FailedResumeKeepsTheStoredReviewUntouched) {
    loadImport(state, ledger);
    startWith(kBankCsv);
    // Values other than zero, so that overwriting the record with an empty state would change the
    // file compared at the end.
    state.index = 2;
    state.confirmed = 2;
    persistProgress(state, ledger);
    core::Json source = core::parseObject(app::RecordFolder::readText(folder / ".import-commercial-source.json"));
    // The date cell of the second line becomes a word that cannot be read as a date, which makes
    // the resume throw while it maps the rows.
    source["rows"][1][0] = "ontem";
    ledger.saveImportSource(source);
    const std::string before = app::RecordFolder::readText(progressFile());

    state = CsvImportState{};
    loadImport(state, ledger);
    const ResumeInput input = prepareResume(state, ledger);
    EXPECT_NE(refusalOrParseErrorOf([&] { resumeImport(input.source, input.progress, input.accountIds); }), "(accepted)");
    EXPECT_TRUE(state.storedImport.has_value()) << "the card stays";
    EXPECT_FALSE(state.sourceStored);
    // Both saves must write nothing while the stored import is unresumed; the whole text of the
    // record is compared, not just chosen fields.
    storeForPause(state, ledger);
    persistProgress(state, ledger);
    EXPECT_EQ(app::RecordFolder::readText(progressFile()), before);
}

TEST_F(ImportFlow, ReviewWhoseAccountIsGoneCanBeDiscarded) {
    loadImport(state, ledger);
    startWith(kBankCsv);
    archive('a');

    state = CsvImportState{};
    loadImport(state, ledger);
    const ResumeInput input = prepareResume(state, ledger);
    // Unlike before the review, a missing account is refused here. The stored import remains, so
    // reactivating the account or discarding are both still open.
    EXPECT_EQ(refusalOrParseErrorOf([&] { resumeImport(input.source, input.progress, input.accountIds); }),
              "A conta Banco Azul desta importação está indisponível. Reative-a em Contas e pagamentos ou aguarde a "
              "sincronização e retome. O andamento permanece guardado.");
    discardStoredImport(state, ledger);
    EXPECT_FALSE(state.storedImport.has_value());
    EXPECT_FALSE(ledger.readImportSession().has_value());
    EXPECT_FALSE(fs::exists(progressFile()));
    // Once discarded, the import no longer blocks the choice of another file.
    EXPECT_EQ(refusalOrParseErrorOf([&] { checkChooseAllowed(state); }), "(accepted)");
}

// The function gets the ids known before the registration and compares them with the accounts now
// in the state. A new account the page can offer is chosen, and otherwise the present choice stays
// if it is still available.
TEST_F(ImportFlow, AccountChoiceAfterARegistration) {
    loadImport(state, ledger);
    const std::vector<std::string> before = {accountId('a')};
    struct Case {
        const char* name;
        std::function<void()> registration;
        std::optional<std::string> present;
        std::optional<std::string> chosen;
    };
    const std::vector<Case> cases = {
        {"a new bank account is chosen", [&] { addAccount('b', "Novo", AccountKind::bank); }, accountId('a'),
         accountId('b')},
        {"a new credit card keeps the present choice", [&] { addAccount('c', "Cartão", AccountKind::credit); },
         accountId('a'), accountId('a')},
        {"a present choice no longer available gives the first", [] {}, accountId('f'), accountId('a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collected anew for each case, because accounts from earlier cases stay in the ledger.
        // With a fixed list, the account added by the first case would count as new in the second.
        std::vector<std::string> ids;
        const FinanceBook book = ledger.readFinance();
        for (const MoneyAccount& account : book.accounts()) ids.push_back(account.id);
        c.registration();
        // The registration wrote only to the ledger, so the state must read it again before the
        // choice.
        state.finance = ledger.readFinance();
        state.accountId = c.present;
        chooseAccountAfterRegistration(state, ids);
        EXPECT_EQ(state.accountId, c.chosen);
    }
    // Without accounts there is no first one to fall back on, so the choice is emptied.
    state.finance = FinanceBook{};
    chooseAccountAfterRegistration(state, before);
    EXPECT_FALSE(state.accountId.has_value());

    // A registration during the review (a card or the other account of a
    // transfer) leaves the statement's account alone.
    std::vector<std::string> ids;
    const FinanceBook book = ledger.readFinance();
    for (const MoneyAccount& account : book.accounts()) ids.push_back(account.id);
    addAccount('e', "Outro banco", AccountKind::bank);
    state.finance = ledger.readFinance();
    state.accountId = accountId('a');
    // An empty list is enough, as the review is recognised by the rows being set and not by their
    // number.
    state.rows = std::vector<StatementRow>{};
    chooseAccountAfterRegistration(state, ids);
    EXPECT_EQ(state.accountId, accountId('a'));
}

TEST_F(ImportFlow, PauseStoresTheSourceFirstWhenItIsNotKeptYet) {
    loadImport(state, ledger);
    EXPECT_FALSE(pauseStores(state)) << "without a file nothing is kept";
    // Called directly instead of through choose(), which would store the source at once and leave
    // nothing for the pause to do.
    applyChosenFile(state, readChosenStatement(kBankCsv, {}, "c.csv"));
    // Drafts wait for the stored source, so that progress is not written for a file that was never
    // kept.
    EXPECT_FALSE(draftAllowed(state));
    storeForPause(state, ledger);
    EXPECT_TRUE(state.sourceStored);
    EXPECT_TRUE(draftAllowed(state));
    const auto session = ledger.readImportSession();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ((*session)["source"]["fileName"], "c.csv");
    // Leaving blocks drafts even though the source is stored, so a late draft cannot follow the
    // pause.
    state.leaving = true;
    EXPECT_FALSE(draftAllowed(state));
}

TEST(ImportScreenRules, TextScaleAndLabels) {
    // Three steps lead from 1.0 through 1.3 and 1.6 back to 1.0, and a value beyond the steps,
    // such as 2.0, also returns to 1.0.
    EXPECT_EQ(nextTextScale(nextTextScale(nextTextScale(1.0))), 1.0);
    EXPECT_EQ(nextTextScale(1.0), 1.3);
    EXPECT_EQ(nextTextScale(1.3), 1.6);
    EXPECT_EQ(nextTextScale(2.0), 1.0);
    // A known word inside a longer header is enough for a translated prefix, and the original
    // header is kept so the user can find it in the file. A header without a match is shown
    // unchanged.
    EXPECT_EQ(offeredHeaderLabel("お取引日付"), "Data / お取引日付");
    EXPECT_EQ(offeredHeaderLabel("Business Name"), "Loja ou estabelecimento / Business Name");
    EXPECT_EQ(offeredHeaderLabel("摘要"), "摘要");
    // Only a Refusal carries text meant for the user; the other exceptions tried here are replaced
    // by one general message.
    EXPECT_EQ(guardMessage(std::make_exception_ptr(Refusal("Confira o ano."))), "Confira o ano.");
    EXPECT_EQ(guardMessage(std::make_exception_ptr(core::TypeError("bad"))),
              "Não foi possível ler ou confirmar. Confira os dados e tente novamente.");
    // A format error of a record or a file is not worded for the user.
    EXPECT_EQ(guardMessage(std::make_exception_ptr(core::FormatException("Invalid UTF-8 text in record x"))),
              "Não foi possível ler ou confirmar. Confira os dados e tente novamente.");
}

} // namespace
} // namespace app
