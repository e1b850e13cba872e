/*
 * Exercises the review of an imported bank statement: which book records fit a line, what is
 * proposed first for it, and what confirming it writes. The candidate and preparation tests build
 * a state in memory through stateOver, while the confirm tests open one with review over a
 * temporary data folder. In both, the rows are set and indexed first, then advanceKnown passes
 * over lines that already have a mark and prepares the next open one. confirmLine then stores the
 * chosen action and moves the state on, so a test that confirms several rows must take them in
 * their order.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/books/bank_csv.h"
#include "app/books/classifications.h"
#include "app/books/csv_import_review.h"
#include "app/books/csv_import_state.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "app/store/ledger_test_support.h"
#include "support/money_records.h"
#include "support/user_refusals.h"

namespace {

using app::AccountKind;
using app::CsvImportState;
using app::Entry;
using app::FinanceBook;
using app::Ledger;
using app::MoneyAccount;
using app::MoneyMovement;
using app::StatementMark;
using app::StatementRow;
using app::Usage;
using core::DateTime;
using core::Json;
using namespace ledger_test;

// kBank is the statement's own account in the states built here; the other accounts serve as
// counterparties or cards. The prefix is six characters long, which account() relies on when it
// makes a name.
const std::string kBank = "conta-" + hexId('a') + ".json";
const std::string kWallet = "conta-" + hexId('b') + ".json";
const std::string kCard = "conta-" + hexId('c') + ".json";
const std::string kOldCard = "conta-" + hexId('d') + ".json";

// Local time, while entry() and movement() store their dates in UTC. A comparison between a row
// and a record therefore has to deal with two zones.
DateTime day(int month, int dayOfMonth, int hour = 0) { return DateTime::local(2026, month, dayOfMonth, hour); }

// The date is fixed at 10 March, midnight local time, so the date windows in the cases are counted
// from there. A test that needs another day overwrites it.
StatementRow line(std::int64_t number, std::int64_t amount, bool isIncome = false, std::string description = "Loja",
                  std::string transactionId = "") {
    StatementRow row;
    row.line = number;
    row.amount = amount;
    row.date = day(3, 10);
    row.description = std::move(description);
    row.transactionId = std::move(transactionId);
    row.isIncome = isIncome;
    return row;
}

// Position 6 is the first character after "conta-", so the displayed name tells the accounts
// apart. The 2025 date lies before every row and record used here.
MoneyAccount account(const std::string& id, AccountKind kind, bool archived = false, bool shared = false) {
    MoneyAccount a = app::accountOf(id, "Conta " + id.substr(6, 1), kind, 0, DateTime::local(2025, 1, 1));
    a.archived = archived;
    a.shared = shared;
    return a;
}

// By default a cash entry on the statement's account. Passing std::nullopt gives an entry with no
// account at all, which is a different case from one on another account.
Entry entry(char digit, std::int64_t amount, const DateTime& date, bool cash = true,
            std::optional<std::string> accountId = kBank) {
    Entry e;
    e.id = entryName(digit);
    e.description = "Compra " + std::string(1, digit);
    e.amount = amount;
    e.date = date.toUtc();
    e.cashMovement = cash;
    e.accountId = std::move(accountId);
    return e;
}

// A plain movement on the statement's account. Callers set entryId to turn it into a settlement of
// an entry, or otherAccountId to turn it into a transfer.
MoneyMovement movement(char digit, std::int64_t amount, const DateTime& date) {
    MoneyMovement m;
    m.id = "movimento-" + hexId(digit) + ".json";
    m.accountId = kBank;
    m.amount = amount;
    m.date = date.toUtc();
    m.note = "Nota";
    return m;
}

// Keeps the order of the candidates, so comparing the result checks their order as well as their
// presence.
std::vector<std::string> ids(const std::vector<CsvImportState::Candidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.id);
    return out;
}

// Leaves advanceKnown to the caller, so a test can first add marks or leftover choices. indexRows
// comes last because it needs the rows in place.
CsvImportState stateOver(FinanceBook book, std::vector<StatementRow> rows) {
    CsvImportState state;
    state.finance = std::move(book);
    state.accountId = kBank;
    state.fileHash = core::wifiFingerprint("file one");
    state.rows = std::move(rows);
    state.indexRows();
    return state;
}

// The row is dated 10 March. A cash entry needs the same amount and may lie three calendar days
// either way: 13 March at 23:00 still fits, 14 March does not. An entry on terms may be much older
// but at most 24 hours later, and only its open remainder has to cover the row.
TEST(CsvImportCandidates, EntriesFitByWindowRemainingAndAccount) {
    const bool in = true;
    struct Case {
        const char* name;
        Entry entry;
        StatementRow row;
        bool fits;
    };
    // 5,000 less the 3,000 settled below leaves 2,000 open, so a row of 2,000 fits and one of
    // 2,001 does not, although the entry's full amount would cover both.
    Entry paidPart = entry('p', 5000, day(1, 5), false);
    const std::vector<Case> cases = {
        {"cash three days later", entry('1', 1200, day(3, 13)), line(1, 1200), true},
        {"cash three days earlier", entry('1', 1200, day(3, 7)), line(1, 1200), true},
        {"cash 3 days 23 hours later", entry('1', 1200, day(3, 13, 23)), line(1, 1200), true},
        {"cash four days later", entry('1', 1200, day(3, 14)), line(1, 1200), false},
        {"cash of another account", entry('1', 1200, day(3, 10), true, kWallet), line(1, 1200), false},
        {"cash without account", entry('1', 1200, day(3, 10), true, std::nullopt), line(1, 1200), true},
        {"cash of another amount", entry('1', 1201, day(3, 10)), line(1, 1200), false},
        {"other direction", entry('1', 1200, day(3, 10)), line(1, 1200, in), false},
        {"terms, whole remaining", paidPart, line(1, 2000), true},
        {"terms, above remaining", paidPart, line(1, 2001), false},
        {"terms, 24 hours after the line", entry('1', 900, day(3, 11), false), line(1, 900), true},
        {"terms, later than 24 hours", entry('1', 900, day(3, 11).addMicroseconds(1), false), line(1, 900), false},
    };
    // 3,000 of the entry on terms is already settled.
    MoneyMovement settlement = movement('s', 3000, day(1, 20));
    // Only the two paidPart cases have this entry in their book. In the others the settlement
    // names an absent entry, and no row has its amount of 3,000, so it cannot turn up as a
    // candidate itself.
    settlement.entryId = paidPart.id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImportState state = stateOver(FinanceBook({account(kBank, AccountKind::bank), account(kWallet, AccountKind::digital)},
                                                     {settlement}, {c.entry}),
                                         {c.row});
        const auto found = state.candidates(c.row);
        EXPECT_EQ(ids(found), c.fits ? std::vector<std::string>{c.entry.id} : std::vector<std::string>{});
    }

    // Usage must agree unless the statement's account is shared.
    Entry personal = entry('1', 1200, day(3, 10));
    // Amount, day, direction and account all agree with the row, which leaves usage as the only
    // thing that can rule the entry out.
    personal.usage = Usage::personal;
    CsvImportState own = stateOver(FinanceBook({account(kBank, AccountKind::bank)}, {}, {personal}), {line(1, 1200)});
    EXPECT_TRUE(own.candidates(line(1, 1200)).empty());
    CsvImportState shared =
        stateOver(FinanceBook({account(kBank, AccountKind::bank, false, true)}, {}, {personal}), {line(1, 1200)});
    EXPECT_EQ(shared.candidates(line(1, 1200)).size(), 1u);
}

// Direction is judged from the statement's account, not from the record alone: a transfer out of
// the wallet into kBank counts as incoming here.
TEST(CsvImportCandidates, MovementsAndTopUps) {
    MoneyMovement inbound = movement('1', 700, day(3, 9));
    inbound.accountId = kWallet;
    inbound.otherAccountId = kBank;  // money came into the statement's account
    MoneyMovement settlement = movement('2', 700, day(3, 11));
    settlement.isIncome = true;
    // Same amount, direction and day as the row, but it touches only the wallet, so it must stay
    // out of the candidates.
    MoneyMovement elsewhere = movement('3', 700, day(3, 10));
    elsewhere.accountId = kWallet;
    elsewhere.isIncome = true;
    Entry cash = entry('4', 700, day(3, 10));
    cash.isIncome = true;
    // The link gives the settlement its label below. It does not take the cash entry out of the
    // list: both are offered.
    settlement.entryId = cash.id;
    const FinanceBook book({account(kBank, AccountKind::bank), account(kWallet, AccountKind::digital)},
                           {inbound, settlement, elsewhere}, {cash});

    StatementRow incoming = line(1, 700, true);
    CsvImportState state = stateOver(book, {incoming});
    // Entries first, then movements, each in book order.
    EXPECT_EQ(ids(state.candidates(incoming)), (std::vector<std::string>{cash.id, inbound.id, settlement.id}));
    // The same amount going out finds nothing, because each record in this book that touches kBank
    // brings money in.
    EXPECT_TRUE(state.candidates(line(1, 700, false)).empty());

    StatementRow topUp = incoming;
    // A top-up moves money between the user's own accounts, so the entry and the settlement drop
    // out and only the transfer is left.
    topUp.type = "Top-Up";
    EXPECT_EQ(ids(state.candidates(topUp)), std::vector<std::string>{inbound.id});

    // Positions 1 and 2 are the transfer and the settlement, as the order checked above fixes
    // them. The transfer shows its own note.
    const auto labels = state.candidates(incoming);
    EXPECT_TRUE(core::startsWith(labels[1].label, "Transferência · Nota · "));
    EXPECT_TRUE(core::startsWith(labels[2].label, "Quitação · Compra 4 · ")) << "named by the entry it settles";
}

TEST(CsvImportPreparation, FirstChoicesOfALine) {
    // The archived card stands before the usable one, so taking simply the first credit account
    // would pick the wrong card. The two entries of 800 make a line of that amount ambiguous.
    const FinanceBook book({account(kBank, AccountKind::bank), account(kOldCard, AccountKind::credit, true),
                            account(kCard, AccountKind::credit)},
                           {}, {entry('1', 1200, day(3, 10)), entry('2', 800, day(3, 10)), entry('3', 800, day(3, 11))});
    StatementRow matched = line(1, 1200);
    StatementRow twoMatches = line(1, 800);
    // Has the amount of entry 1 on purpose: the match is still filled in, but the notice makes
    // "ignore" the proposed action.
    StatementRow cancelled = line(1, 1200);
    cancelled.notice = app::kNotCompletedNotice;
    StatementRow pointsIn = line(1, 50, true);
    pointsIn.method = "PayPay Point";
    StatementRow topUp = line(1, 3000, true);
    topUp.type = "Top-Up";
    StatementRow plainIn = line(1, 4321, true, "xyz");
    StatementRow credit = line(1, 990, false, "xyz");
    credit.method = "PayPay Credit";
    // The two parts add up to the line, 1,000 + 200 = 1,200, which is what allows the balance part
    // to be taken over as walletPaid.
    StatementRow points = line(1, 1200, false, "xyz");
    points.method = "PayPay Balance (1,000yen), PayPay Point (200yen)";

    // With a single candidate the match is chosen outright. With two, the action is still "match"
    // but matchId stays empty, so the user has to pick.
    struct Case {
        const char* name;
        StatementRow row;
        std::string action;
        std::optional<std::string> matchId;
    };
    const std::vector<Case> cases = {
        {"one candidate", matched, "match", entryName('1')},
        {"two candidates", twoMatches, "match", std::nullopt},
        {"a warning wins over candidates", cancelled, "ignore", entryName('1')},
        {"points received", pointsIn, "ignore", std::nullopt},
        {"top-up without transfer", topUp, "transfer", std::nullopt},
        {"nothing fits", plainIn, "new", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImportState state = stateOver(book, {c.row});
        // Choices left over from an earlier line. advanceKnown must clear them, or they would
        // carry over into a line they were not made for.
        state.pointsTreatment = "payment";
        state.otherAccount = kWallet;
        state.advanceKnown();
        EXPECT_EQ(state.action, c.action);
        EXPECT_EQ(state.matchId, c.matchId);
        EXPECT_EQ(state.purpose, Usage::commercial);
        EXPECT_FALSE(state.pointsTreatment);
        EXPECT_FALSE(state.otherAccount);
        EXPECT_FALSE(state.paymentAccountId);
    }

    // Nothing in the book fits 4,321, so the line is prepared as new income: it gets the income
    // category, and the whole amount is taken as paid from the account.
    CsvImportState fallback = stateOver(book, {plainIn});
    fallback.advanceKnown();
    EXPECT_EQ(fallback.category, "売上（収入）金額");
    EXPECT_EQ(fallback.walletPaid, "4321");

    // An outgoing line with the same description gets the expense category instead, and its credit
    // method makes the review look for a card.
    CsvImportState card = stateOver(book, {credit});
    card.advanceKnown();
    EXPECT_EQ(card.paymentAccountId, kCard) << "the archived card is passed over";
    EXPECT_EQ(card.category, "雑費");

    CsvImportState wallet = stateOver(book, {points});
    wallet.advanceKnown();
    EXPECT_EQ(wallet.walletPaid, "1000");
    // Now 1,100 + 200 = 1,300, which is not the line's 1,200. The split cannot be relied on, so
    // walletPaid is left for the user to fill in.
    points.method = "PayPay Balance (1,100yen), PayPay Point (200yen)";
    CsvImportState unclear = stateOver(book, {points});
    unclear.advanceKnown();
    EXPECT_EQ(unclear.walletPaid, "");
    // Twenty nines do not fit in 64 bits. Preparing the line must cope with that without throwing.
    points.method = "PayPay Balance (99999999999999999999yen), PayPay Point (200yen)";
    CsvImportState oversized = stateOver(book, {points});
    oversized.advanceKnown();
    EXPECT_EQ(oversized.walletPaid, "") << "an unreadable figure leaves the field empty";

    std::string longText;
    // Each character is one UTF-16 unit but three bytes in UTF-8. The limit of 160 counts units,
    // so the kept text is 480 bytes long, and a cut made by bytes would fail here.
    for (int i = 0; i < 200; ++i) longText += "店";
    CsvImportState longLine = stateOver(book, {line(1, 5, false, longText)});
    const std::uint64_t generation = longLine.formGeneration;
    longLine.advanceKnown();
    EXPECT_EQ(core::utf16Length(longLine.description), 160u);
    EXPECT_TRUE(core::startsWith(longText, longLine.description));
    // Preparing a line must change the generation. The check asks only for a different number, not
    // for a particular step.
    EXPECT_NE(longLine.formGeneration, generation);
}

// Row 4 has no mark, so the walk can reach index 3 at most. A second mark that cannot be accepted
// stops it at index 1, with only the first line counted as already done.
TEST(CsvImportPreparation, KnownLinesAreSkippedUnlessTheirMarkDisagrees) {
    const FinanceBook book({account(kBank, AccountKind::bank)}, {}, {});
    std::vector<StatementRow> rows = {line(1, 100), line(2, 200), line(3, 300), line(4, 400)};
    // Used only to work out references. It has the same rows and file hash as the states under
    // test, so the mark ids made from it are the ones those states look up.
    CsvImportState probe = stateOver(book, rows);
    // Gives a mark that agrees with its row in full, so that each variant below differs only in
    // the fields it changes.
    auto markOf = [&](const StatementRow& row) {
        StatementMark m;
        m.id = probe.reference(row);
        m.accountId = kBank;
        m.date = row.date;
        m.amount = row.amount;
        m.isIncome = row.isIncome;
        m.fingerprint = app::statementFingerprint(row);
        m.fileHash = probe.fileHash;
        m.line = row.line;
        m.targetId = entryName('1');
        return m;
    };
    // A line finished without an entry has no record that could contradict it. When its data has
    // changed it is therefore offered again, without an error.
    StatementMark changedIgnored = markOf(rows[1]);
    changedIgnored.ignored = true;
    changedIgnored.targetId.reset();
    changedIgnored.fingerprint = core::wifiFingerprint("an older version of the line");
    StatementMark otherAmount = markOf(rows[1]);
    otherAmount.amount = 201;
    // The date is compared with its zone, not just as an instant, so a mark converted to UTC
    // counts as disagreeing.
    StatementMark utcDate = markOf(rows[1]);
    utcDate.date = rows[1].date.toUtc();

    struct Case {
        const char* name;
        StatementMark second;
        std::int64_t index;
        std::int64_t already;
        bool error;
    };
    const std::vector<Case> cases = {
        {"same data", markOf(rows[1]), 3, 3, false},
        {"ignored, line changed since", changedIgnored, 1, 1, false},
        {"other amount", otherAmount, 1, 1, true},
        {"same instant in another zone", utcDate, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImportState state = stateOver(book, rows);
        // The third mark agrees in every case. Stopping at index 1 thus shows that the walk halts
        // at the first open line and does not jump ahead to later known ones.
        state.marks = {markOf(rows[0]), c.second, markOf(rows[2])};
        state.advanceKnown();
        EXPECT_EQ(state.index, c.index);
        EXPECT_EQ(state.already, c.already);
        EXPECT_EQ(state.error.has_value(), c.error);
        if (c.error) {
            EXPECT_EQ(*state.error, "Esta referência já foi conferida com outros dados. Confira a operação no Histórico.");
        }
    }
}

// --- Confirming lines over a real data folder ----------------------------

class CsvImportConfirm : public ::testing::Test {
protected:
    // Must stay above ledger: members are initialised in the order they are declared, and ledger
    // takes its path from folder.
    TempFolder folder;
    Ledger ledger{folder.path()};
    int refreshes = 0;
    // Counts its calls, so a test can tell whether a confirm got as far as updating the other
    // pages.
    std::function<void()> refresh = [this] { ++refreshes; };

    void SetUp() override {
        ledger.saveAccount(account(kBank, AccountKind::bank));
        ledger.saveAccount(account(kWallet, AccountKind::digital));
        ledger.saveAccount(account(kCard, AccountKind::credit));
    }

    // Opens a review over what the folder holds at this moment, so calling it again shows what
    // earlier confirms left behind. The file name decides the hash: the same name means the same
    // file, another name a different one. advanceKnown runs last, as it needs the book, the marks
    // and the indexed rows.
    CsvImportState review(std::vector<StatementRow> rows, const std::string& fileName = "file one") {
        CsvImportState state;
        state.finance = ledger.readFinance();
        state.marks = ledger.readStatementMarks();
        state.accountId = kBank;
        state.fileHash = core::wifiFingerprint(fileName);
        state.table = app::CsvTable{{"Data", "Valor"}, {}};
        state.year = "2026";
        state.rows = std::move(rows);
        state.indexRows();
        state.sourceStored = true;
        ledger.saveImportSource(app::importSourceJson(state.fileHash, fileName, *state.table));
        state.advanceKnown();
        return state;
    }

    // Writes the record directly under the entry's own id, so tests can refer to it later. An
    // entry on terms also gets a due date, here the same as its date, and a missing account is
    // left out of the record.
    void storeEntry(const Entry& e) {
        Json record = entryRecord(e.description, e.amount, e.isIncome, e.date.toUtc().toIso8601String());
        record["usage"] = "commercial";
        record["cashMovement"] = e.cashMovement;
        if (e.accountId) record["accountId"] = *e.accountId;
        if (!e.cashMovement) record["dueDates"] = Json::array({e.date.toUtc().toIso8601String()});
        app::RecordFolder(ledger.root()).write(e.id, record);
    }

    Json stored(const std::string& name) { return readJson(folder.path() / name); }
    // The record made from a line shares the tail of its mark's name: "extrato-X" leads to
    // "lancamento-X" or "movimento-X". That lets a test find the new record from the row alone.
    static std::string derived(const std::string& markId, const std::string& kind) {
        return kind + markId.substr(std::string("extrato-").size());
    }
    // Confirms the current line with the counting refresh and hands back the message it was
    // refused with.
    std::string refusal(CsvImportState& state) {
        return refusalOrParseErrorOf([&] { app::confirmLine(state, ledger, refresh); });
    }
};

// Every case must fail with its exact message and leave the index, the counters, the notice and
// the folder as they were.
TEST_F(CsvImportConfirm, PageChecksRefuseBeforeAnythingIsWritten) {
    StatementRow cancelled = line(1, 500);
    cancelled.notice = app::kNotCompletedNotice;
    StatementRow points = line(1, 1200);
    points.method = "PayPay Balance (1,000yen), PayPay Point (200yen)";
    StatementRow credit = line(1, 990);
    credit.method = "クレジット";
    StatementRow topUp = line(1, 3000, true);
    topUp.type = "Top-Up";
    // Agrees with the top-up in amount, day and direction, so it is refused for being a settlement
    // and not for a mismatch.
    MoneyMovement settlement = movement('s', 3000, day(3, 10));
    settlement.entryId = entryName('7');
    settlement.isIncome = true;

    struct Case {
        const char* name;
        StatementRow row;
        // Plays the user's edits, applied after the line has been prepared and just before it is
        // confirmed.
        std::function<void(CsvImportState&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"warning saved as new", cancelled, [](CsvImportState& s) { s.action = "new"; }, app::kNotCompletedNotice},
        {"points without treatment", points, [](CsvImportState& s) { s.action = "new"; },
         "Informe a parte paga com saldo e como os pontos constam no comprovante."},
        {"points, part above the total", points,
         [](CsvImportState& s) {
             s.action = "new";
             s.pointsTreatment = "payment";
             // One more than the line's total of 1,200; the balance part may not exceed the whole.
             s.walletPaid = "1201";
         },
         "Informe a parte paga com saldo e como os pontos constam no comprovante."},
        {"points, part not a number", points,
         [](CsvImportState& s) {
             s.action = "new";
             s.pointsTreatment = "discount";
             s.walletPaid = "";
         },
         "Informe a parte paga com saldo e como os pontos constam no comprovante."},
        {"credit without due date", credit, [](CsvImportState& s) { s.action = "new"; },
         "Escolha o cartão e a data de vencimento desta compra."},
        {"top-up as income", topUp, [](CsvImportState& s) { s.action = "new"; },
         "Recarga é transferência entre suas contas, não uma receita. Escolha a conta de origem ou vincule a uma "
         "transferência existente."},
        {"top-up linked to a settlement", topUp,
         [&](CsvImportState& s) {
             // Sets the id directly, because the candidate list would not offer a settlement for a
             // top-up. The confirm has to check this itself.
             s.action = "match";
             s.matchId = settlement.id;
         },
         "Recarga é transferência entre suas contas, não uma receita. Escolha a conta de origem ou vincule a uma "
         "transferência existente."},
        {"link without record", line(1, 500), [](CsvImportState& s) { s.action = "match"; },
         "Escolha o lançamento correspondente."},
        {"transfer without usage", line(1, 500),
         [](CsvImportState& s) {
             s.action = "transfer";
             s.purpose.reset();
         },
         "Escolha se a movimentação é pessoal ou comercial."},
        {"commercial without category", line(1, 500), [](CsvImportState& s) { s.category.reset(); },
         "Escolha a classificação fiscal."},
    };
    review({line(1, 1)});  // the stored source exists from here on
    // The reviews in the loop store the same file name and table again, so any difference at the
    // end would have to come from a refused confirm.
    const auto before = snapshot(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImportState state = review({c.row});
        // Swapped in after preparation, so the settlement is known to the confirm but had no part
        // in the first choices. It exists only in memory, not in the folder.
        state.finance = FinanceBook(state.finance.accounts(), {settlement}, {});
        c.change(state);
        EXPECT_EQ(refusal(state), c.message);
        EXPECT_EQ(state.index, 0);
        EXPECT_EQ(state.confirmed + state.linked + state.withoutEntry + state.already, 0);
        EXPECT_FALSE(state.notice);
    }
    EXPECT_EQ(snapshot(folder.path()), before);
    EXPECT_EQ(refreshes, 0);
}

// Walks one file of seven lines from start to end. Each confirm prepares the next line, and the
// checks before a confirm show what was proposed for it.
TEST_F(CsvImportConfirm, EachActionWritesItsRecordAndCounts) {
    const Entry cash = entry('1', 1500, day(3, 11), true, std::nullopt);
    Entry onTerms = entry('2', 5000, day(2, 1), false, std::nullopt);
    onTerms.isIncome = true;
    storeEntry(cash);
    storeEntry(onTerms);

    StatementRow card = line(2, 990, false, "Livraria");
    card.method = "PayPay Credit";
    StatementRow paidWithPoints = line(3, 400, false, "Café");
    paidWithPoints.method = "PayPay Point";
    StatementRow partPoints = line(4, 1200, false, "Mercado");
    partPoints.method = "PayPay Balance (1,000yen), PayPay Point (200yen)";
    StatementRow fromWallet = line(5, 3000, true, "Recarga");
    fromWallet.type = "Top-Up";
    std::vector<StatementRow> rows = {line(1, 700, false, "  Papelaria  "), card, paidWithPoints, partPoints,
                                      fromWallet, line(6, 1500), line(7, 2000, true)};
    CsvImportState state = review(rows);
    auto markId = [&](std::size_t i) { return state.reference(rows[i]); };

    ASSERT_EQ(state.action, "new");
    app::confirmLine(state, ledger, refresh);
    const Json first = stored(derived(markId(0), "lancamento-"));
    // The spaces around the description in the row are trimmed before saving.
    EXPECT_EQ(first["description"], "Papelaria");
    EXPECT_EQ(first["accountId"], kBank);
    EXPECT_EQ(first["category"], *app::suggestCategory("Papelaria", false));
    EXPECT_EQ(state.notice, "Salvo: Papelaria · ¥ 700");
    // Progress is stored with each confirmed line and points to the next one to review.
    EXPECT_EQ(stored(".import-commercial-progress.json")["index"], 1);

    // The card is already filled in from the payment method; only the due date has to come from
    // the user. The purchase is saved on terms, not as a cash movement.
    state.paymentDueDate = day(4, 27);
    app::confirmLine(state, ledger, refresh);
    const Json purchase = stored(derived(markId(1), "lancamento-"));
    EXPECT_EQ(purchase["accountId"], kCard);
    EXPECT_EQ(purchase["cashMovement"], false);
    EXPECT_EQ(purchase["dueDates"].size(), 1u);

    state.action = "new";  // the card purchase above is now a candidate too
    // The method names points alone, so none of the 400 was paid from the balance.
    ASSERT_EQ(state.walletPaid, "0");
    // Taken as a discount, the points leave 400 - 400 = 0 to record. The line gets a mark without
    // an entry, so it will not be offered again.
    state.pointsTreatment = "discount";
    app::confirmLine(state, ledger, refresh);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / derived(markId(2), "lancamento-")));
    EXPECT_EQ(stored(markId(2))["ignored"], true);
    EXPECT_EQ(state.notice, "Item concluído sem movimentar dinheiro.");

    ASSERT_EQ(state.walletPaid, "1000");
    state.action = "new";
    state.pointsTreatment = "payment";
    app::confirmLine(state, ledger, refresh);
    const Json mixed = stored(derived(markId(3), "lancamento-"));
    // Treated as payment, the points stay part of the price: the entry is worth the full 1,200,
    // while only 1,000 leaves the account.
    EXPECT_EQ(mixed["amount"], 1200);
    EXPECT_EQ(mixed["accountAmount"], 1000);

    ASSERT_EQ(state.action, "transfer");
    // The line is incoming, so the chosen account is where the money comes from: the wallet is
    // written as accountId and the statement's account as otherAccountId.
    state.otherAccount = kWallet;
    app::confirmLine(state, ledger, refresh);
    const Json transfer = stored(derived(markId(4), "movimento-"));
    EXPECT_EQ(transfer["accountId"], kWallet);
    EXPECT_EQ(transfer["otherAccountId"], kBank);

    ASSERT_EQ(state.action, "match");
    ASSERT_EQ(state.matchId, cash.id);
    app::confirmLine(state, ledger, refresh);
    EXPECT_EQ(stored(cash.id)["reconciled"], true);
    // Linking a cash entry changes the entry itself: it is marked as reconciled and takes over the
    // statement's account, which it lacked.
    EXPECT_EQ(stored(cash.id)["accountId"], kBank);

    // Linking an entry on terms instead adds a movement that points to it, since 2,000 of 5,000 is
    // only a part payment.
    ASSERT_EQ(state.matchId, onTerms.id);
    state.description = "";
    app::confirmLine(state, ledger, refresh);
    const Json settlement = stored(derived(markId(6), "movimento-"));
    EXPECT_EQ(settlement["entryId"], onTerms.id);
    EXPECT_EQ(stored(markId(6))["description"], "Loja") << "a cleared field keeps the line's own description";

    EXPECT_EQ(state.confirmed, 4);
    EXPECT_EQ(state.withoutEntry, 1);
    EXPECT_EQ(state.linked, 2);
    EXPECT_EQ(state.already, 0);
    EXPECT_EQ(refreshes, 7);
    // Once the last line is done, the saved session and the stored source are removed, so there is
    // nothing left to resume.
    EXPECT_FALSE(state.row());
    EXPECT_FALSE(state.sourceStored);
    EXPECT_FALSE(ledger.readImportSession());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / ".import-commercial-source.json"));
}

// A transaction id identifies a line only if it occurs once in its direction within the file.
// Otherwise the line is known by its file and line number.
TEST_F(CsvImportConfirm, IdentityOfLinesAcrossFiles) {
    // "T1" is once in the file; "D" twice in the same direction; "D" once more incoming.
    std::vector<StatementRow> rows = {line(1, 100, false, "Loja", "T1"), line(2, 200, false, "Loja", "D"),
                                      line(3, 300, false, "Loja", "D"), line(4, 400, true, "Loja", "D")};
    CsvImportState first = review(rows);
    EXPECT_TRUE(first.trusted(rows[0]));
    EXPECT_FALSE(first.trusted(rows[1]));
    EXPECT_TRUE(first.trusted(rows[3]));
    // This row has no transaction id, so there is nothing to recognise it by in another file.
    EXPECT_FALSE(first.trusted(line(9, 1)));
    app::confirmLine(first, ledger, refresh);  // T1 as a new entry, the rest finished without one
    while (first.row()) {
        first.action = "ignore";
        app::confirmLine(first, ledger, refresh);
    }
    EXPECT_EQ(first.confirmed, 1);
    EXPECT_EQ(first.withoutEntry, 3);

    CsvImportState again = review(rows);
    EXPECT_FALSE(again.row());
    EXPECT_EQ(again.already, 4);

    // Another file of the account: the trusted lines are known by their id, the others by file and line.
    std::vector<StatementRow> later = {line(1, 400, true, "Loja", "D"), line(2, 100, false, "Loja", "T1"),
                                       line(3, 200, false, "Loja", "D"), line(4, 300, false, "Loja", "D")};
    CsvImportState other = review(later, "file two");
    EXPECT_EQ(other.index, 2);
    EXPECT_EQ(other.already, 2);
    EXPECT_FALSE(other.error);

    // The same trusted line in a file where its id is no longer unique is offered again.
    std::vector<StatementRow> doubled = {line(1, 100, false, "Loja", "T1"), line(2, 150, false, "Loja", "T1")};
    EXPECT_EQ(review(doubled, "file three").index, 0);

    // A trusted line whose amount changed is stopped with the message, unless it was only finished
    // without an entry: then it is simply offered again.
    CsvImportState disagreeing = review({line(1, 101, false, "Loja", "T1")}, "file four");
    EXPECT_EQ(disagreeing.index, 0);
    EXPECT_EQ(disagreeing.error,
              "Esta referência já foi conferida com outros dados. Confira a operação no Histórico.");
    CsvImportState offeredAgain = review({line(1, 401, true, "Loja", "D")}, "file five");
    EXPECT_EQ(offeredAgain.index, 0);
    EXPECT_FALSE(offeredAgain.error);
}

// Both reviews are opened before either confirms, so the marks held by the second are out of date.
// It has to notice the saved line at the moment of confirming.
TEST_F(CsvImportConfirm, LineImportedElsewhereMeanwhileIsNotRepeated) {
    std::vector<StatementRow> rows = {line(1, 700), line(2, 800)};
    CsvImportState here = review(rows);
    CsvImportState elsewhere = review(rows);
    app::confirmLine(elsewhere, ledger, refresh);
    const auto before = snapshot(folder.path());

    app::confirmLine(here, ledger, refresh);
    // Counted as already done, not as confirmed, and the review still moves on to the next line.
    EXPECT_EQ(here.already, 1);
    EXPECT_EQ(here.confirmed, 0);
    EXPECT_EQ(here.index, 1);
    EXPECT_EQ(here.notice, "Este item já estava salvo; não foi repetido.");
    const std::string markName = here.reference(rows[0]);
    // The mark must keep its exact text; writing it again would replace what the first review
    // saved.
    EXPECT_EQ(readText(folder.path() / markName), before.at(markName));
}

// The review follows what each confirmed line wrote without reading the books
// again: after every line it proposes and prepares exactly what a review
// over a fresh read of the folder would.
TEST_F(CsvImportConfirm, ConfirmedLinesShowAsAFreshReadOfTheBooksWould) {
    using Choice = std::function<void(CsvImportState&)>;
    // matchId is replaced only when one is given, so the proposed match otherwise stays.
    // otherAccount is always overwritten, also with nothing.
    const auto as = [](std::string action, std::optional<std::string> matchId = std::nullopt,
                       std::optional<std::string> other = std::nullopt) -> Choice {
        // Captures by copy, because the returned choice is run long after the arguments of this
        // call are gone.
        return [=](CsvImportState& s) {
            s.action = action;
            if (matchId) s.matchId = matchId;
            s.otherAccount = other;
        };
    };
    const auto on = [](StatementRow row, int month, int dayOfMonth) {
        row.date = day(month, dayOfMonth);
        return row;
    };
    // Settled in two parts, 5,000 - 2,000 - 3,000 = 0. After the second, not even the probe of 1
    // may find it open any more.
    Entry open = entry('5', 5000, day(2, 1), false, std::nullopt);
    open.isIncome = true;
    const Entry loose = entry('6', 1500, day(3, 11), true, std::nullopt);
    // Dated before the new entries, which are saved for 10 March first and then 9 March. Saving
    // order and date order differ, so a new entry has to be sorted into place.
    const Entry older = entry('7', 1200, day(3, 8));
    struct Step {
        StatementRow row;
        Choice choose;
    };
    struct Case {
        const char* name;
        std::vector<Entry> book;
        std::vector<Step> steps;
        // Rows that are never imported. They only ask for candidates after each step, to show
        // differences that the next line alone might not reveal.
        std::vector<StatementRow> probes;
    };
    const std::vector<Case> cases = {
        {"new entries join the proposals in date order",
         {older},
         {{on(line(1, 1200), 3, 10), as("new")}, {on(line(2, 1200), 3, 9), as("new")},
          {on(line(3, 1200), 3, 11), as("ignore")}},
         {on(line(9, 1200), 3, 9), on(line(9, 1200, true), 3, 9)}},
        {"settlements lower what stays open",
         {open},
         {{on(line(1, 2000, true), 3, 1), as("match", open.id)}, {on(line(2, 3000, true), 3, 2), as("match", open.id)},
          {on(line(3, 1, true), 3, 3), as("ignore")}},
         {on(line(9, 3000, true), 3, 2), on(line(9, 1, true), 3, 2), on(line(9, 2000, true), 3, 2)}},
        {"transfers and linked cash entries",
         {loose},
         {{on(line(1, 1500), 3, 12), as("match", loose.id)}, {on(line(2, 3000), 3, 12), as("transfer", {}, kWallet)},
          {on(line(3, 3000), 3, 13), as("match", "movimento-")}},
         {on(line(9, 1500), 3, 12), on(line(9, 3000), 3, 12), on(line(9, 3000, true), 3, 12)}},
    };
    // Compares labels as well as ids, since a label can go out of date while the list of ids is
    // still right.
    const auto shown = [](const std::vector<CsvImportState::Candidate>& candidates) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : candidates) out.emplace_back(c.id, c.label);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so records written by one cannot appear among the
        // candidates of the next. Only the accounts are copied from the fixture.
        TempFolder caseFolder;
        Ledger caseLedger(caseFolder.path());
        const FinanceBook accounts = ledger.readFinance();
        for (const MoneyAccount& a : accounts.accounts()) caseLedger.saveAccount(a);
        // The same record shape as in storeEntry, which writes to the fixture's folder and so
        // cannot be used here.
        for (const Entry& e : c.book) app::RecordFolder(caseLedger.root()).write(e.id, [&] {
            Json record = entryRecord(e.description, e.amount, e.isIncome, e.date.toUtc().toIso8601String());
            record["usage"] = "commercial";
            record["cashMovement"] = e.cashMovement;
            if (e.accountId) record["accountId"] = *e.accountId;
            if (!e.cashMovement) record["dueDates"] = Json::array({e.date.toUtc().toIso8601String()});
            return record;
        }());
        std::vector<StatementRow> rows;
        for (const Step& step : c.steps) rows.push_back(step.row);
        // Reads the books and marks from disk on every call, so a second state owes nothing to
        // what the first one keeps in memory. It captures rows by reference, which is why they are
        // filled first.
        const auto fresh = [&] {
            CsvImportState state;
            state.finance = caseLedger.readFinance();
            state.marks = caseLedger.readStatementMarks();
            state.accountId = kBank;
            state.fileHash = core::wifiFingerprint("file one");
            state.rows = rows;
            state.indexRows();
            return state;
        };
        // Read from the folder this once. From here on the state has to keep up through its own
        // confirms.
        CsvImportState state = fresh();
        state.advanceKnown();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("after line " + std::to_string(i));
            c.steps[i].choose(state);
            // The transfer's name is not known until the step before has written it. The bare
            // prefix therefore picks the last candidate, as movements are listed after entries.
            if (state.matchId == "movimento-") state.matchId = state.candidates(*state.row()).back().id;
            app::confirmLine(state, caseLedger, {});
            CsvImportState reread = fresh();
            // Starts behind the lines just confirmed. Starting at 0, the new state would count
            // them as already done, for example 1 after the first line where the running state has
            // 0.
            reread.index = static_cast<std::int64_t>(i) + 1;
            reread.advanceKnown();
            EXPECT_EQ(state.index, reread.index);
            EXPECT_EQ(state.already, reread.already);
            for (const StatementRow& probe : c.probes) {
                EXPECT_EQ(shown(state.candidates(probe)), shown(reread.candidates(probe)));
            }
            // After the last step there is no line left to prepare, so only the probes can be
            // compared.
            if (state.row()) {
                EXPECT_EQ(state.action, reread.action);
                EXPECT_EQ(state.matchId, reread.matchId);
                EXPECT_EQ(shown(state.candidates(*state.row())), shown(reread.candidates(*reread.row())));
            }
        }
    }
}

// A refusal while storing must leave the line open with the user's choices, whereas a failure
// after storing must not undo the save or offer the line again.
TEST_F(CsvImportConfirm, StoreRefusalKeepsTheLineAndFailedRefreshKeepsTheSave) {
    CsvImportState state = review({line(1, 700), line(2, 800)});
    state.action = "transfer";
    state.otherAccount = kBank;  // the statement's own account
    EXPECT_EQ(refusal(state), "Escolha a outra conta da transferência.");
    EXPECT_EQ(state.index, 0);
    EXPECT_EQ(state.action, "transfer");

    state.action = "new";
    // Throws only once the item has been written. The confirm must not let the exception out: it
    // counts the line, moves on and reports the failure as a message.
    std::function<void()> failing = [] { throw std::runtime_error("home gone"); };
    app::confirmLine(state, ledger, failing);
    EXPECT_EQ(state.confirmed, 1);
    EXPECT_EQ(state.index, 1);
    EXPECT_EQ(state.error, "O item foi salvo. A atualização das demais páginas será retomada ao reabrir.");
}

} // namespace
