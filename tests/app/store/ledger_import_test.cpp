/*
 * Confirms lines of account statements against a ledger in a temporary folder and checks the JSON
 * records this leaves. The fixture saves three accounts; a test then builds a StatementMark with
 * mark(), describes the user's decision in a Choice and hands both to confirm(). The digit given
 * to mark() ties everything together, as the entry or movement written for a line carries the same
 * digits as its mark. Tests of refusals run a table of cases and compare the folder before and
 * after. Others cover the import session, whose source and progress files are saved alone or
 * together with a line.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "ledger_test_support.h"
#include "support/user_refusals.h"

namespace {

using app::AccountKind;
using app::Ledger;
using app::MoneyAccount;
using app::StatementMark;
using app::Usage;
using core::DateTime;
using core::Json;
using namespace ledger_test;

std::string accountId(char digit) { return "conta-" + hexId(digit) + ".json"; }
std::string markId(char digit) { return "extrato-" + hexId(digit) + ".json"; }
// Gives the name the import derives from a mark: the line extrato-1….json is recorded as
// lancamento-1….json or movimento-1….json, with the 1 standing for the repeated digit. A record
// already under that name is therefore met again when the line returns.
std::string derived(char digit, const std::string& kind) { return kind + "-" + hexId(digit) + ".json"; }

DateTime today() {
    const DateTime now = DateTime::nowLocal();
    // Drops the time of day, since the lines in these tests are dated by whole days.
    return DateTime::local(now.year(), now.month(), now.day());
}

// The optional arguments of one confirmation; unset ones are none.
struct Choice {
    // Left at its defaults, a Choice records the full amount of the line as a new entry in the
    // mark's own account.
    std::string action = "new";
    // Goes to the entry's accountAmount field; the card purchase below passes 400 for a line of
    // 600.
    std::optional<std::int64_t> accountAmount;
    std::optional<std::string> category;
    std::optional<DateTime> dueDate;
    std::optional<std::int64_t> amount;
    std::optional<std::string> matchId;
    std::optional<std::string> otherAccountId;
    // The account the entry is filed under when it is not the statement's own, such as a card. The
    // mark still names the statement's account.
    std::optional<std::string> paymentAccountId;
};

class ImportStore : public ::testing::Test {
protected:
    TempFolder folder;
    // Declared after folder because members are built in order of declaration and this one needs
    // the path.
    Ledger ledger{folder.path()};

    // Account a owns the lines unless a test says otherwise, b is the other side of transfers, and
    // c is the card, whose purchases need a due date.
    void SetUp() override {
        addAccount('a', "Banco", AccountKind::bank);
        addAccount('b', "Carteira", AccountKind::digital);
        addAccount('c', "Cartão", AccountKind::credit);
    }

    void addAccount(char digit, const std::string& name, AccountKind kind, Usage usage = Usage::commercial) {
        MoneyAccount account;
        account.id = accountId(digit);
        account.name = name;
        account.kind = kind;
        account.usage = usage;
        // Lines dated before this day are refused, so the dates in the tests start in 2025, apart
        // from the one line meant to fail.
        account.openingDate = DateTime::local(2025, 1, 1);
        ledger.saveAccount(account);
    }

    // Writes an expense directly to disk, without the ledger's own saving. The cash flag decides
    // what a match does later: true links the entry itself to the line, false settles it through a
    // separate movement.
    void addEntry(char digit, std::int64_t amount, bool cash, const DateTime& date) {
        Json record = entryRecord("Compra", amount, false, date.toUtc().toIso8601String());
        record["usage"] = "commercial";
        record["cashMovement"] = cash;
        writeText(folder.path() / ("lancamento-" + hexId(digit) + ".json"), core::compactJson(record));
    }

    // The fingerprint and file hash are the same for each mark made here, so a test that needs a
    // changed row must set its own fingerprint.
    static StatementMark mark(char digit, std::int64_t amount, const DateTime& date, bool isIncome = false,
                              Usage usage = Usage::commercial) {
        StatementMark m;
        m.id = markId(digit);
        m.accountId = accountId('a');
        m.date = date;
        m.description = "Loja";
        m.amount = amount;
        m.isIncome = isIncome;
        m.usage = usage;
        m.fingerprint = core::wifiFingerprint("row");
        m.fileHash = core::wifiFingerprint("file");
        m.line = 1;
        return m;
    }

    // Returns true if this call wrote the line and false if it was there already with the same
    // data. Several neighbouring parameters share a type, so swapped arguments would still
    // compile; keep the order of importStatement.
    bool confirm(const StatementMark& m, const Choice& c = {}) {
        return ledger.importStatement(m, c.accountAmount, c.action, c.category, c.dueDate, c.amount, c.matchId,
                                      c.otherAccountId, c.paymentAccountId);
    }

    Json stored(const std::string& name) { return readJson(folder.path() / name); }
};

TEST_F(ImportStore, NewEntryIsWrittenOnceWithItsMark) {
    const DateTime day = DateTime::local(2025, 6, 10);
    Choice choice;
    choice.category = "消耗品費";
    EXPECT_TRUE(confirm(mark('1', 600, day), choice));
    // Confirming the same line again is no error: it reports false, and the count of marks below
    // stays at one.
    EXPECT_FALSE(confirm(mark('1', 600, day), choice));

    const Json entry = stored(derived('1', "lancamento"));
    EXPECT_EQ(entry["amount"], 600);
    EXPECT_EQ(entry["accountId"], accountId('a'));
    EXPECT_EQ(entry["cashMovement"], true);
    EXPECT_EQ(entry["category"], "消耗品費");
    EXPECT_EQ(entry["importReference"], markId('1'));
    EXPECT_EQ(entry["date"], day.toUtc().toIso8601String());
    // Without a card the money moved on the day of the line, so the entry counts as cash and has
    // no due dates.
    EXPECT_FALSE(entry.contains("dueDates"));

    const std::vector<StatementMark> marks = ledger.readStatementMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].targetId, derived('1', "lancamento"));
    EXPECT_FALSE(marks[0].ignored);

    // The id is known but 700 contradicts the recorded 600, so this is neither a repeat nor a new
    // line and must be refused instead of overwritten.
    EXPECT_EQ(refusalOrParseErrorOf([&] { confirm(mark('1', 700, day), choice); }),
              "Esta referência já foi conferida com dados diferentes. Confira o lançamento no Histórico.");
}

TEST_F(ImportStore, IgnoredLineComesBackWhenItChanged) {
    const DateTime day = DateTime::local(2025, 6, 10);
    Choice ignore;
    ignore.action = "ignore";
    EXPECT_TRUE(confirm(mark('1', 600, day), ignore));
    // An ignored line still leaves a mark, with no target; the second attempt is recognised by it
    // and returns false.
    EXPECT_EQ(stored(markId('1'))["targetId"], nullptr);
    EXPECT_FALSE(confirm(mark('1', 600, day), ignore));

    StatementMark changed = mark('1', 650, day);
    // A new fingerprint under the same id brings an ignored line back, and it is then recorded as
    // new. No entry exists yet that the change could contradict.
    changed.fingerprint = core::wifiFingerprint("changed row");
    EXPECT_TRUE(confirm(changed));
    EXPECT_EQ(stored(markId('1'))["ignored"], false);
    EXPECT_EQ(stored(derived('1', "lancamento"))["amount"], 650);
}

TEST_F(ImportStore, RefusesBadLinesAndWritesNothing) {
    const DateTime day = DateTime::local(2025, 6, 10);
    StatementMark badId = mark('1', 100, day);
    badId.id = "extrato-x.json";
    StatementMark tomorrow = mark('2', 100, today().toLocal());
    // Computed at run time because the upper limit moves with the clock; a fixed date would one
    // day no longer lie in the future.
    tomorrow.date = DateTime::local(today().year(), today().month(), today().day() + 1);
    StatementMark beforeOpening = mark('3', 100, DateTime::local(2024, 12, 31));
    StatementMark otherUsage = mark('4', 100, day, false, Usage::personal);
    StatementMark incoming = mark('5', 100, day, true);

    Choice unknown;
    unknown.action = "split";
    Choice card;
    card.paymentAccountId = accountId('c');
    // Adds a due date of 9 June to the card choice, one day before the line, so the date is
    // present but too early.
    Choice cardDueEarly = card;
    cardDueEarly.dueDate = DateTime::local(2025, 6, 9);
    Choice missingPayer;
    missingPayer.paymentAccountId = accountId('f');
    Choice selfTransfer;
    selfTransfer.action = "transfer";
    selfTransfer.otherAccountId = accountId('a');
    Choice goneMatch;
    goneMatch.action = "match";
    goneMatch.matchId = "lancamento-" + hexId('e') + ".json";

    struct Case {
        const char* name;
        StatementMark mark;
        Choice choice;
        const char* message;
    };
    // Several rows reuse the mark with digit 6, which works because a refused line leaves no mark
    // behind. The income row also lacks a due date, so its message shows that the direction is
    // checked first.
    const std::vector<Case> cases = {
        {"malformed id", badId, {}, "Referência de importação inválida."},
        {"tomorrow", tomorrow, {}, "Confira a data da movimentação e a data inicial da conta."},
        {"before opening", beforeOpening, {}, "Confira a data da movimentação e a data inicial da conta."},
        {"account of another usage", otherUsage, {}, "Escolha uma conta ativa para este uso."},
        {"unknown action", mark('6', 100, day), unknown, "Escolha como registrar a movimentação."},
        {"unknown payer", mark('6', 100, day), missingPayer, "Escolha uma conta válida para este pagamento."},
        {"card without due date", mark('6', 100, day), card, "Informe o vencimento desta compra no cartão."},
        {"card due before the line", mark('6', 100, day), cardDueEarly, "Informe o vencimento desta compra no cartão."},
        {"income on a card", incoming, card,
         "Importe pagamentos de saldo ou banco. Compras no crédito precisam do controle de fatura."},
        {"transfer to itself", mark('6', 100, day), selfTransfer, "Escolha a outra conta da transferência."},
        {"match gone", mark('6', 100, day), goneMatch, "O lançamento não está mais disponível. Atualize a conferência."},
    };
    // Taken once before the loop, so a single comparison afterwards covers anything a row might
    // have written.
    const auto before = snapshot(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrParseErrorOf([&] { confirm(c.mark, c.choice); }), c.message);
    }
    EXPECT_EQ(snapshot(folder.path()), before);

    // Today is the last day allowed. The success also shows that the refusals above did not leave
    // the ledger unusable.
    EXPECT_TRUE(confirm(mark('7', 100, today())));
}

TEST_F(ImportStore, CardPurchaseAndPersonalLine) {
    const DateTime day = DateTime::local(2025, 6, 10);
    Choice card;
    card.paymentAccountId = accountId('c');
    card.dueDate = DateTime::local(2025, 7, 10);
    card.accountAmount = 400;
    EXPECT_TRUE(confirm(mark('1', 600, day), card));
    const Json entry = stored(derived('1', "lancamento"));
    // Buying on the card moves no cash yet: the entry belongs to card c, although the line came
    // from account a, and waits for its due date.
    EXPECT_EQ(entry["cashMovement"], false);
    EXPECT_EQ(entry["accountId"], accountId('c'));
    EXPECT_EQ(entry["dueDates"], Json::array({card.dueDate->toIso8601String()}));
    EXPECT_EQ(entry["accountAmount"], 400);

    // The line's usage must agree with that of its account, so a personal line needs a personal
    // account.
    addAccount('d', "Pessoal", AccountKind::bank, Usage::personal);
    StatementMark personal = mark('2', 300, day, false, Usage::personal);
    personal.accountId = accountId('d');
    Choice withCategory;
    withCategory.category = "消耗品費";
    EXPECT_TRUE(confirm(personal, withCategory));
    // A category on a personal line is dropped without a refusal.
    EXPECT_EQ(stored(derived('2', "lancamento"))["category"], nullptr);
}

TEST_F(ImportStore, TransferRunsFromTheGivingAccount) {
    Choice transfer;
    transfer.action = "transfer";
    transfer.otherAccountId = accountId('b');
    // The line is income on account a, so a received the 900 and b gave it. The movement is
    // written from the giver's side, which swaps the accounts and makes it outgoing.
    EXPECT_TRUE(confirm(mark('1', 900, DateTime::local(2025, 6, 10), true), transfer));
    const Json movement = stored(derived('1', "movimento"));
    EXPECT_EQ(movement["accountId"], accountId('b'));
    EXPECT_EQ(movement["otherAccountId"], accountId('a'));
    EXPECT_EQ(movement["isIncome"], false);
    EXPECT_EQ(movement["note"], "Loja");
    EXPECT_EQ(movement["reconciled"], true);
}

TEST_F(ImportStore, MatchesCashEntriesWithinThreeDays) {
    const DateTime day = DateTime::local(2025, 6, 10);
    // The line is dated 10 June. 7 June is exactly three days away and still matches; 6 June is
    // four days away and does not.
    addEntry('3', 600, true, DateTime::local(2025, 6, 7));
    addEntry('4', 600, true, DateTime::local(2025, 6, 6));
    Choice match;
    match.action = "match";
    match.matchId = "lancamento-" + hexId('4') + ".json";
    EXPECT_EQ(refusalOrParseErrorOf([&] { confirm(mark('1', 600, day), match); }), "Confira conta, valor e data do lançamento.");
    match.matchId = "lancamento-" + hexId('3') + ".json";
    EXPECT_TRUE(confirm(mark('1', 600, day), match));
    // A match updates the existing entry: it gains the account and the reconciled flag but keeps
    // its own description instead of taking "Loja" from the line.
    const Json entry = stored(*match.matchId);
    EXPECT_EQ(entry["accountId"], accountId('a'));
    EXPECT_EQ(entry["reconciled"], true);
    EXPECT_EQ(entry["description"], "Compra");
}

TEST_F(ImportStore, SettlesEntriesOnTermsUpToWhatRemains) {
    const DateTime day = DateTime::local(2025, 6, 10);
    // Both entries are on terms with nothing paid yet, so 500 and 600 remain. A line of 600
    // exceeds the first by 100 and settles the second exactly. They lie nine days before the line,
    // so the three-day window for cash entries does not apply here.
    addEntry('3', 500, false, DateTime::local(2025, 6, 1));
    addEntry('4', 600, false, DateTime::local(2025, 6, 1));
    Choice match;
    match.action = "match";
    match.matchId = "lancamento-" + hexId('3') + ".json";
    EXPECT_EQ(refusalOrParseErrorOf([&] { confirm(mark('1', 600, day), match); }), "Confira o saldo e a data da quitação.");
    match.matchId = "lancamento-" + hexId('4') + ".json";
    EXPECT_TRUE(confirm(mark('1', 600, day), match));
    // The payment is a movement of its own, named after the mark, and entryId leads back to the
    // entry it settles.
    const Json settlement = stored(derived('1', "movimento"));
    EXPECT_EQ(settlement["entryId"], *match.matchId);
    EXPECT_EQ(settlement["amount"], 600);
    EXPECT_EQ(settlement["accountId"], accountId('a'));
}

TEST_F(ImportStore, KeepsTheColumnChoiceOfAnAccount) {
    // A malformed id is a mistake of the caller, so it ends in an ArgumentError and not in a
    // message for the user.
    EXPECT_THROW(ledger.saveCsvColumns("conta-x.json", {}), core::ArgumentError);

    const app::CsvColumns columns = {{"date", "取引日"}, {"amount", "金額"}};
    ledger.saveCsvColumns(accountId('a'), columns);
    EXPECT_EQ(MoneyAccount::fromJson(stored(accountId('a'))).csvColumns, columns);

    // The columns are stored inside the account's record, so a refused choice must leave that
    // whole file as it was.
    const std::string before = readText(folder.path() / accountId('a'));
    app::CsvColumns tooMany;
    for (int i = 0; i < 11; ++i) tooMany.emplace_back("k" + std::to_string(i), "h");
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveCsvColumns(accountId('a'), tooMany); }), "Confira os dados da conta.");
    EXPECT_EQ(readText(folder.path() / accountId('a')), before);
}

TEST_F(ImportStore, ImportSessionPairsSourceAndProgress) {
    EXPECT_NO_THROW(ledger.clearImportSession());
    EXPECT_EQ(ledger.readImportSession(), std::nullopt);

    const Json source = {{"fileHash", "h1"}, {"fileName", "extrato.csv"}, {"headers", {"a", "b"}},
                         {"rows", Json::array({Json::array({"1", "2"})})}};
    ledger.saveImportSource(source);
    // A session needs both halves with the same fileHash. The source alone gives none, and neither
    // does progress for h0 beside a source for h1.
    EXPECT_EQ(ledger.readImportSession(), std::nullopt);
    ledger.saveImportProgress({{"fileHash", "h0"}, {"index", 3}});
    EXPECT_EQ(ledger.readImportSession(), std::nullopt);

    const Json progress = {{"fileHash", "h1"}, {"reviewing", true}, {"index", 3}};
    // Replaces the progress for h0; the hashes now agree and the session appears.
    ledger.saveImportProgress(progress);
    const std::optional<Json> session = ledger.readImportSession();
    ASSERT_TRUE(session);
    EXPECT_EQ((*session)["source"], source);
    EXPECT_EQ((*session)["progress"], progress);
    // Kept in the root, outside the records.
    EXPECT_TRUE(fs::exists(folder.path() / ".import-commercial-source.json"));
    EXPECT_TRUE(Ledger::isBackupRecordName(".import-commercial-progress.json") == false);

    // An import whose account went away can still be discarded.
    ledger.clearImportSession();
    EXPECT_EQ(ledger.readImportSession(), std::nullopt);
    EXPECT_FALSE(fs::exists(folder.path() / ".import-commercial-source.json"));
    EXPECT_FALSE(fs::exists(folder.path() / ".import-commercial-progress.json"));

    // An array where an object belongs. With the progress file present as well, the damage must
    // raise an exception and not look like an absent session.
    writeText(folder.path() / ".import-commercial-source.json", "[1]");
    ledger.saveImportProgress(progress);
    EXPECT_ANY_THROW(ledger.readImportSession());
}

// The line's records and the progress that follows them are written in one
// step; a refused line runs no follow-up, and the last line ends the session.
TEST_F(ImportStore, ProgressIsWrittenWithTheLineItFollows) {
    const DateTime day = DateTime::local(2025, 6, 10);
    const fs::path progressFile = folder.path() / ".import-commercial-progress.json";
    ledger.saveImportSource({{"fileHash", "h1"}});
    // Holds one value per run of the follow-up. Its size becomes the saved index, so the index on
    // disk tells how often the follow-up ran.
    std::vector<bool> seen;
    auto followUp = [&](bool finished) {
        // Copies finished because the parameter is gone by the time the import calls the inner
        // function; the fixture and seen outlive that call and are held by reference.
        return [&, finished](const app::StatementImport& outcome) {
            // The check below holds both ways: a line being written has no mark file yet, while a
            // repeated line reports false and its file exists.
            seen.push_back(outcome.written);
            // Inside the same step: the line is not on the disk yet.
            EXPECT_NE(outcome.written, fs::exists(folder.path() / outcome.mark.id));
            return app::ImportSessionAfter{Json{{"fileHash", "h1"}, {"index", int(seen.size())}}, finished};
        };
    };
    auto importLine = [&](const StatementMark& m, bool finished) {
        // Takes its arguments in the order of importStatement, with the follow-up added at the
        // end.
        return ledger.importStatementLine(m, std::nullopt, "new", std::string("消耗品費"), std::nullopt,
                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, followUp(finished));
    };

    EXPECT_TRUE(importLine(mark('1', 600, day), false).written);
    EXPECT_EQ(stored(".import-commercial-progress.json")["index"], 1);
    EXPECT_EQ(stored(derived('1', "lancamento"))["amount"], 600);

    // Written already: the follow-up still decides the progress.
    EXPECT_FALSE(importLine(mark('1', 600, day), false).written);
    EXPECT_EQ(stored(".import-commercial-progress.json")["index"], 2);

    EXPECT_FALSE(refusalOrParseErrorOf([&] { importLine(mark('1', 700, day), false); }).empty());
    // The refused line added no third value, and the index below remains 2.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(stored(".import-commercial-progress.json")["index"], 2);

    // The follow-up returns index 3 together with finished, and finished wins: the entry is
    // written while both session files go.
    EXPECT_TRUE(importLine(mark('2', 800, day), true).written);
    EXPECT_EQ(stored(derived('2', "lancamento"))["amount"], 800);
    EXPECT_FALSE(fs::exists(progressFile));
    EXPECT_FALSE(fs::exists(folder.path() / ".import-commercial-source.json"));
}

TEST_F(ImportStore, RefusesTargetsThatBelongElsewhere) {
    const DateTime day = DateTime::local(2025, 6, 10);
    Choice transfer;
    transfer.action = "transfer";
    transfer.otherAccountId = accountId('b');
    // Writes movimento-1, a transfer of 900 from b to a, which the first row and the final match
    // below rely on.
    ASSERT_TRUE(confirm(mark('1', 900, day, true), transfer));

    addEntry('3', 600, false, DateTime::local(2025, 6, 1));
    app::MoneyMovement partial;
    partial.id = derived('6', "movimento");
    partial.accountId = accountId('a');
    partial.entryId = derived('3', "lancamento");
    partial.amount = 100;
    partial.date = day;
    ledger.saveMovement(partial);

    app::MoneyMovement small;
    small.id = derived('9', "movimento");
    small.accountId = accountId('a');
    small.otherAccountId = accountId('b');
    small.amount = 5;
    small.date = day;
    ledger.saveMovement(small);

    Json deleted = entryRecord("Antiga", 600, false, day.toUtc().toIso8601String());
    deleted["wifiDeleted"] = true;
    writeText(folder.path() / derived('7', "lancamento"), core::compactJson(deleted));
    Json foreign = entryRecord("Outra", 1, false, day.toUtc().toIso8601String());
    foreign["importReference"] = markId('0');
    writeText(folder.path() / derived('8', "lancamento"), core::compactJson(foreign));

    const auto matching = [](const std::string& id) {
        Choice c;
        c.action = "match";
        c.matchId = id;
        return c;
    };
    struct Case {
        const char* name;
        StatementMark mark;
        Choice choice;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"movement of another amount", mark('2', 800, day, true), matching(derived('1', "movimento")),
         "A movimentação selecionada não corresponde ao extrato."},
        {"entry of the other direction", mark('2', 600, day, true), matching(derived('3', "lancamento")),
         "A entrada ou saída não corresponde ao lançamento selecionado."},
        {"settlement id taken", mark('6', 600, day), matching(derived('3', "lancamento")),
         "A referência já pertence a outra quitação."},
        {"deleted target", mark('7', 600, day), {}, "O registro correspondente foi excluído. Confira o Histórico antes de continuar."},
        {"entry of another line", mark('8', 600, day), {}, "A referência já pertence a outro lançamento."},
        {"movement of another line", mark('9', 900, day), transfer, "A referência já pertence a outra movimentação."},
    };
    const auto before = snapshot(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrParseErrorOf([&] { confirm(c.mark, c.choice); }), c.message);
    }
    EXPECT_EQ(snapshot(folder.path()), before);

    // The transfer itself matches a line of the other account's statement.
    StatementMark otherSide = mark('2', 900, DateTime::local(2025, 6, 13));
    // The transfer appears on both statements, and on b's it is an expense. The amount is the same
    // 900, and 13 June is three days after the movement.
    otherSide.accountId = accountId('b');
    EXPECT_TRUE(confirm(otherSide, matching(derived('1', "movimento"))));
    EXPECT_EQ(stored(markId('2'))["targetId"], derived('1', "movimento"));
}

} // namespace
