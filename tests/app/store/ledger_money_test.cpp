/*
 * Exercises the money side of the ledger against a real temporary folder: saving accounts,
 * settling and transferring money, tying entries to accounts and computing balances. Tests put
 * records in place through the ledger or as raw JSON files, call one ledger operation, then
 * compare both its outcome text and the file left on disk. The larger tests are tables of rows in
 * which an empty refusal means the call must succeed. Rows share one folder, so a row that changes
 * it either undoes the change or leaves a state the later rows tolerate. Refusals are matched by
 * their exact user-facing text, so rewording a message breaks these tests.
 */
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/json.h"
#include "ledger_test_support.h"
#include "support/user_refusals.h"

namespace {

using app::AccountKind;
using app::Ledger;
using app::MoneyAccount;
using app::MoneyMovement;
using app::Usage;
using core::DateTime;
using core::Json;
using namespace ledger_test;

// The ids double as file names inside the data folder, which is why the tests can join them to the
// folder path directly.
std::string accountIdLedgerMoney(char digit) { return "conta-" + hexId(digit) + ".json"; }
std::string movementId(char digit) { return "movimento-" + hexId(digit) + ".json"; }

// Two accounts made with the same digit share an id, so saving the second is an edit of the first.
// The opening of 50000 on 1 January 2026 is relied on by the balance figures and date rows further
// down.
MoneyAccount makeAccount(char digit, const std::string& name, Usage usage = Usage::commercial,
                         AccountKind kind = AccountKind::bank) {
    MoneyAccount account;
    account.id = accountIdLedgerMoney(digit);
    account.name = name;
    account.kind = kind;
    account.usage = usage;
    account.openingDate = DateTime::local(2026, 1, 1);
    account.opening = 50000;
    return account;
}

class MoneyStore : public ::testing::Test {
protected:
    TempFolder folder;
    // Must stay declared after the folder: members are initialised in declaration order, and the
    // ledger takes its path from the folder.
    Ledger ledger{folder.path()};

    // Writes the file without going through the ledger, so a test can set up entry states
    // directly, including ones marked as deleted.
    void writeRecord(const std::string& name, const Json& record) {
        writeText(folder.path() / name, core::compactJson(record));
    }
    // Reads the raw JSON rather than asking the ledger, so bookkeeping keys such as wifiRevision
    // and wifiDeleted can be checked.
    Json stored(const std::string& name) { return readJson(folder.path() / name); }
};

TEST_F(MoneyStore, SavingAccounts) {
    ledger.saveAccount(makeAccount('a', "Banco Azul"));
    MoneyAccount archived = makeAccount('b', "Caixa");
    archived.archived = true;
    ledger.saveAccount(archived);
    // This account and the next are both personal and differ in the shared flag. Only the shared
    // one blocks its name for commercial accounts, as the "Carteira" and "Poupança" rows show.
    MoneyAccount shared = makeAccount('c', "Carteira", Usage::personal);
    shared.shared = true;
    ledger.saveAccount(shared);
    ledger.saveAccount(makeAccount('d', "Poupança", Usage::personal));

    struct Case {
        const char* label;
        MoneyAccount account;
        std::string refusal; // empty: accepted
    };
    // The changed copies keep the id of the stored account 'a', so each save is an edit. Each of
    // the opening, date and kind copies alters a single field, which ties the refusal to that
    // field.
    MoneyAccount changedOpening = makeAccount('a', "Banco Azul");
    changedOpening.opening = 1;
    MoneyAccount changedDate = makeAccount('a', "Banco Azul");
    changedDate.openingDate = DateTime::local(2026, 1, 2);
    MoneyAccount changedKind = makeAccount('a', "Banco Azul", Usage::commercial, AccountKind::digital);
    // Name and archived flag change in one save, showing that neither is among the frozen initial
    // data.
    MoneyAccount renamed = makeAccount('a', "Banco Verde");
    renamed.archived = true;
    const std::string opening =
        "Para preservar os saldos, os dados iniciais de uma conta salva não podem ser alterados. Cadastre uma conta "
        "nova se necessário.";
    const std::string clash = "Já existe uma conta ativa com esse nome neste modo.";
    // Rows with 'e' try to create an account not yet stored, and rows with 'a' edit an existing
    // one. The name comparison ignores case and outer spaces: " banco AZUL " collides with "Banco
    // Azul".
    const std::vector<Case> cases = {
        {"blank name", makeAccount('e', "   "), "Confira os dados da conta."},
        {"same name, other case and spaces", makeAccount('e', " banco AZUL "), clash},
        {"name of an archived account", makeAccount('e', "Caixa"), ""},
        {"name of a shared account of the other mode", makeAccount('e', "Carteira"), clash},
        {"name of an unshared account of the other mode", makeAccount('e', "Poupança"), ""},
        {"opening balance changed", changedOpening, opening},
        {"opening date changed", changedDate, opening},
        {"kind changed", changedKind, opening},
        {"usage changed", makeAccount('a', "Banco Azul", Usage::personal), opening},
        {"name and archived changed", renamed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool existed = fs::exists(folder.path() / c.account.id);
        // The text is captured before the save, both to prove that a refusal changed nothing and
        // to put the file back after an accepted edit.
        const std::optional<std::string> before =
            existed ? std::optional(readText(folder.path() / c.account.id)) : std::nullopt;
        const std::string outcome = refusalOrParseErrorOf([&] { ledger.saveAccount(c.account); });
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome, "(accepted)");
            const Json record = stored(c.account.id);
            EXPECT_EQ(MoneyAccount::fromJson(record), c.account);
            if (before) {
                // An accepted edit must raise the revision strictly; an equal number would fail. A
                // newly created account has no earlier revision to compare with.
                EXPECT_GT(record["wifiRevision"].get<std::int64_t>(),
                          core::parseObject(*before)["wifiRevision"].get<std::int64_t>());
            }
            fs::remove(folder.path() / c.account.id); // the next rows start from the first four accounts
            if (before) writeText(folder.path() / c.account.id, *before);
        } else {
            EXPECT_EQ(outcome, c.refusal);
            // A refused new account must leave no file behind, and a refused edit must not remove
            // the existing one.
            EXPECT_EQ(existed, fs::exists(folder.path() / c.account.id));
            if (before) {
                EXPECT_EQ(*before, readText(folder.path() / c.account.id));
            }
        }
    }
}

// A deleted account disappears from the accounts read back, yet its id may be saved again. The new
// save has to drop the wifiDeleted key altogether, since the check is for the key and not for its
// value.
TEST_F(MoneyStore, DeletedAccountSavedAgainIsLive) {
    ledger.saveAccount(makeAccount('a', "Banco"));
    markDeletedInSection(ledger, accountIdLedgerMoney('a'));
    EXPECT_TRUE(ledger.readFinance({}).accounts().empty());
    ledger.saveAccount(makeAccount('a', "Banco"));
    EXPECT_EQ(ledger.readFinance({}).accounts().size(), 1u);
    EXPECT_FALSE(stored(accountIdLedgerMoney('a')).contains("wifiDeleted"));
}

TEST_F(MoneyStore, ReadFinanceReadsEntriesOnlyWhenNoneAreGiven) {
    ledger.saveAccount(makeAccount('a', "Banco"));
    // The unparsable entry acts as a probe: a call that opens it must fail, so the successful call
    // below proves that a given list, even an empty one, keeps the folder's entries from being
    // read.
    writeText(folder.path() / entryName('1'), "{not json");
    EXPECT_EQ(ledger.readFinance(std::vector<app::Entry>{}).accounts().size(), 1u);
    EXPECT_THROW(ledger.readFinance(), app::Refusal);
}

// Entry records hold whole yen of any size: a balance of the records read
// from the folder is exact up to 64 bits and past them the one refusal.
TEST_F(MoneyStore, ABalanceOfStoredEntriesPast64BitsIsTheOneRefusal) {
    // This is 2^62. In the first row the sum is 50000 + 2^62 + (2^62 - 1 - 50000) = 2^63 - 1, the
    // largest signed 64-bit value; the second row adds one more yen and overflows.
    const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    struct Case {
        const char* name;
        std::int64_t second;
        std::string outcome;
    };
    const Case cases[] = {
        {"at 64 bits", half - 1 - 50000, std::to_string(std::numeric_limits<std::int64_t>::max())},
        {"past 64 bits", half - 50000, "Confira o valor em ienes inteiros."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, so the balance comes from that row's opening and two entries
        // alone.
        TempFolder place;
        Ledger books(place.path());
        books.saveAccount(makeAccount('a', "Banco")); // opening 50000
        Json first = entryRecord("Venda", half, true, "2026-02-09T15:00:00.000Z");
        Json second = entryRecord("Venda", c.second, true, "2026-02-10T15:00:00.000Z");
        first["accountId"] = second["accountId"] = accountIdLedgerMoney('a');
        writeText(place.path() / entryName('1'), core::compactJson(first));
        writeText(place.path() / entryName('2'), core::compactJson(second));
        std::string balance;
        const std::string refusal = refusalOrParseErrorOf([&] {
            // The closing date lies after both entries, so both count towards the balance.
            balance = std::to_string(books.readFinance().balance(accountIdLedgerMoney('a'), DateTime::local(2026, 12, 31)));
        });
        // Folds success and failure into one string: the balance when the call was accepted,
        // otherwise the refusal text.
        EXPECT_EQ(refusal == kAccepted ? balance : refusal, c.outcome);
    }
}

// A book with accounts of every situation and two entries: one on credit of
// 10,000 yen dated 10 February 2026, one paid at once.
class Settlements : public MoneyStore {
protected:
    const std::string onCredit = entryName('1');
    const std::string paidAtOnce = entryName('2');

    // Accounts by digit: 'a' is plain and usable, 'b' archived, 'c' personal and unshared, 'd' a
    // credit card, 'e' personal but shared, 'f' opened only on 1 March. The tables below pick an
    // account by its digit to trigger one rule, so changing an account here changes what those
    // rows test.
    void SetUp() override {
        ledger.saveAccount(makeAccount('a', "Banco"));
        MoneyAccount archived = makeAccount('b', "Antigo");
        archived.archived = true;
        ledger.saveAccount(archived);
        ledger.saveAccount(makeAccount('c', "Casa", Usage::personal));
        ledger.saveAccount(makeAccount('d', "Cartão", Usage::commercial, AccountKind::credit));
        MoneyAccount shared = makeAccount('e', "Comum", Usage::personal);
        shared.shared = true;
        ledger.saveAccount(shared);
        MoneyAccount late = makeAccount('f', "Novo");
        late.openingDate = DateTime::local(2026, 3, 1);
        ledger.saveAccount(late);

        Json credit = entryRecord("Compra a prazo", 10000, false, "2026-02-09T15:00:00.000Z");
        // With cashMovement false the entry is open and can be settled; the other entry is written
        // without this change and refuses settlements. Its timestamp of 15:00 UTC on 9 February is
        // midnight on 10 February nine hours ahead of UTC, the day the date rows count from.
        credit["cashMovement"] = false;
        credit["dueDates"] = {"2026-03-10T00:00:00.000"};
        writeRecord(onCredit, credit);
        writeRecord(paidAtOnce, entryRecord("Compra", 3000, false, "2026-02-09T15:00:00.000Z"));
    }

    // Direction and usage stay at their defaults, which suit the commercial purchase in the
    // fixture. The id is fixed, so two settlements in one folder need one of them changed.
    static MoneyMovement settlement(const std::string& entry, std::int64_t amount, DateTime date,
                                    char account = 'a') {
        MoneyMovement movement;
        movement.id = movementId('9');
        movement.accountId = accountIdLedgerMoney(account);
        movement.entryId = entry;
        movement.amount = amount;
        movement.date = date;
        return movement;
    }
    // A transfer names a second account and no entry, whereas a settlement names an entry and no
    // second account.
    static MoneyMovement transfer(char from, char to, DateTime date = DateTime::local(2026, 3, 15)) {
        MoneyMovement movement;
        movement.id = movementId('8');
        movement.accountId = accountIdLedgerMoney(from);
        movement.otherAccountId = accountIdLedgerMoney(to);
        movement.amount = 1000;
        movement.date = date;
        return movement;
    }
};

TEST_F(Settlements, SavingMovements) {
    const DateTime march = DateTime::local(2026, 3, 1);
    // Taken from the clock because the rule compares with the current day: today is still accepted
    // and tomorrow is refused.
    const DateTime today = DateTime::nowLocal();
    const DateTime tomorrow = DateTime::local(today.year(), today.month(), today.day() + 1);
    const std::string operation = "Confira a operação, o saldo a quitar e a conta de pagamento ou recebimento.";
    const std::string accountRefusal = "Confira a conta e sua data inicial.";
    const std::string transferRefusal = "Selecione contas ativas do mesmo modo.";
    MoneyMovement zero = settlement(onCredit, 0, march);
    MoneyMovement income = settlement(onCredit, 100, march);
    income.isIncome = true;
    // Paid from the shared personal account 'e' so that the account itself fits the movement. The
    // refusal then comes from the entry being commercial, not from the account check.
    MoneyMovement personal = settlement(onCredit, 100, march, 'e');
    personal.usage = Usage::personal;

    struct Case {
        const char* label;
        MoneyMovement movement;
        std::string refusal;
    };
    // Boundary rows come in pairs: 10000 settles the whole balance and 10001 is refused; 10
    // February is accepted and 9 February 23:59 is refused. For account 'f', 20 February follows
    // the entry but precedes the opening on 1 March, so only the account's date can be at fault.
    const std::vector<Case> cases = {
        {"the whole open balance", settlement(onCredit, 10000, march), ""},
        {"one yen above it", settlement(onCredit, 10001, march), operation},
        {"an entry paid at once", settlement(paidAtOnce, 100, march), operation},
        {"a missing entry", settlement(entryName('7'), 100, march), operation},
        {"another direction", income, operation},
        {"another usage", personal, operation},
        {"into a credit card", settlement(onCredit, 100, march, 'd'), operation},
        {"on the entry's own day", settlement(onCredit, 100, DateTime::local(2026, 2, 10)), ""},
        {"before the entry's day", settlement(onCredit, 100, DateTime::local(2026, 2, 9, 23, 59)),
         "A quitação não pode ser anterior à data da operação. Confira as datas."},
        {"dated today", settlement(onCredit, 100, today), ""},
        {"dated tomorrow", settlement(onCredit, 100, tomorrow),
         "Registre apenas pagamentos ou recebimentos efetivamente feitos. Para datas futuras, use os vencimentos da "
         "operação a prazo."},
        {"from an archived account", settlement(onCredit, 100, march, 'b'), accountRefusal},
        {"from another usage's account", settlement(onCredit, 100, march, 'c'), accountRefusal},
        {"from a missing account", settlement(onCredit, 100, march, '0'), accountRefusal},
        {"before the account opened", settlement(onCredit, 100, DateTime::local(2026, 2, 20), 'f'), accountRefusal},
        {"zero yen", zero, "Movimentação financeira inválida."},
        {"transfer to a shared account", transfer('a', 'e'), ""},
        {"transfer to an archived account", transfer('a', 'b'), transferRefusal},
        {"transfer to another usage", transfer('a', 'c'), transferRefusal},
        {"transfer to a missing account", transfer('a', '0'), transferRefusal},
        {"transfer before the other opened", transfer('a', 'f', DateTime::local(2026, 2, 20)), transferRefusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string outcome = refusalOrParseErrorOf([&] { ledger.saveMovement(c.movement); });
        const fs::path file = folder.path() / c.movement.id;
        if (c.refusal.empty()) {
            ASSERT_EQ(outcome, "(accepted)");
            EXPECT_EQ(MoneyMovement::fromJson(stored(c.movement.id)), c.movement);
            // The settlements share one id and one open balance. Left in place, the first row's
            // 10000 yen would use up both and make later rows fail for the wrong reason.
            fs::remove(file);
        } else {
            EXPECT_EQ(outcome, c.refusal);
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST_F(Settlements, AMovementIsWrittenOnceAndNeverReused) {
    const MoneyMovement first = settlement(onCredit, 4000, DateTime::local(2026, 3, 1));
    ledger.saveMovement(first);
    const std::string written = readText(folder.path() / first.id);
    ledger.saveMovement(first); // saving the same movement again changes nothing
    // Comparing the whole text also shows that the repeated save did not raise the revision.
    EXPECT_EQ(readText(folder.path() / first.id), written);

    MoneyMovement other = first;
    // 5000 would still fit in the 6000 yen left open, so the refusal is due to the reused id and
    // not to the amount.
    other.amount = 5000;
    const std::string used = "Esta movimentação já foi utilizada. Reabra a operação.";
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveMovement(other); }), used);

    // The remaining balance counts the settlement; after its deletion the id stays used.
    EXPECT_EQ(refusalOrParseErrorOf([&] {
                  // 10000 - 4000 leaves 6000, so 6001 is one yen too many. The fresh id keeps the
                  // reuse check from answering first.
                  MoneyMovement more = settlement(onCredit, 6001, DateTime::local(2026, 3, 1));
                  more.id = movementId('7');
                  ledger.saveMovement(more);
              }),
              "Confira a operação, o saldo a quitar e a conta de pagamento ou recebimento.");
    ledger.deleteMovement(first.id);
    // Deletion keeps the file and marks it. That mark is what lets the ledger refuse the id
    // afterwards, even for a movement identical to the first.
    EXPECT_EQ(stored(first.id)["wifiDeleted"], true);
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveMovement(first); }), used);
}

// Ids of the wrong shape and unknown kinds raise ArgumentError, separate from the refusals shown
// to users. Generated ids must pass the same shape check for their own kind.
TEST_F(Settlements, MalformedIdsAreArgumentErrors) {
    EXPECT_THROW(ledger.deleteMovement("movimento-1.json"), core::ArgumentError);
    EXPECT_THROW(Ledger::newFinanceId("extrato"), core::ArgumentError);
    for (const std::string kind : {"conta", "movimento"}) {
        const std::string id = Ledger::newFinanceId(kind);
        EXPECT_TRUE(app::financeId(std::string_view(id), kind)) << id;
    }
    EXPECT_THROW(ledger.assignEntryAccount("lancamento-1.json", accountIdLedgerMoney('a')), core::ArgumentError);
}

TEST_F(Settlements, AssigningTheAccountOfAnEntryPaidAtOnce) {
    writeRecord(paidAtOnce, [] {
        Json record = entryRecord("Compra", 3000, false, "2026-02-09T15:00:00.000Z");
        record["accountId"] = nullptr;
        // Set to true so the reset is visible: assigning an account clears the reconciliation,
        // while the import reference must survive.
        record["reconciled"] = true;
        record["importReference"] = "extrato-x";
        return record;
    }());
    ledger.assignEntryAccount(paidAtOnce, accountIdLedgerMoney('a'));
    Json record = stored(paidAtOnce);
    EXPECT_EQ(record["accountId"], accountIdLedgerMoney('a'));
    EXPECT_EQ(record["reconciled"], false);
    EXPECT_EQ(record["importReference"], "extrato-x");
    EXPECT_TRUE(record.contains("wifiRevision"));
    // Keys keep their places; the revision comes last.
    EXPECT_EQ(record.begin().key(), "description");
    EXPECT_EQ(std::prev(record.end()).key(), "wifiRevision");

    ledger.assignEntryAccount(paidAtOnce, std::nullopt);
    record = stored(paidAtOnce);
    EXPECT_TRUE(record["accountId"].is_null());

    const std::string refusal =
        "Confira a conta e sua data inicial. Compras no cartão a crédito devem ser registradas a pagar.";
    // Saved first and then marked as deleted, so its file exists and the row tests the deletion
    // mark rather than a missing account.
    MoneyAccount gone = makeAccount('0', "Excluída");
    ledger.saveAccount(gone);
    markDeletedInSection(ledger, gone.id);
    // 15:00 UTC on 31 December 2025 is 1 January 2026 nine hours ahead of UTC, exactly the opening
    // day of account 'a'. The row using it shows that the opening day itself is allowed.
    Json early = entryRecord("Compra antiga", 100, false, "2025-12-31T15:00:00.000Z");
    writeRecord(entryName('3'), early);
    Json removed = entryRecord("Excluído", 100, false, "2026-02-09T15:00:00.000Z");
    removed["wifiDeleted"] = true;
    writeRecord(entryName('4'), removed);

    struct Case {
        const char* label;
        std::string entry;
        char account;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"an archived account", paidAtOnce, 'b', refusal},
        {"a credit card", paidAtOnce, 'd', refusal},
        {"another usage", paidAtOnce, 'c', refusal},
        {"a shared account of another usage", paidAtOnce, 'e', ""},
        {"opened after the entry", paidAtOnce, 'f', refusal},
        {"an entry on the opening day", entryName('3'), 'a', ""},
        {"a deleted account", paidAtOnce, '0', refusal},
        {"an entry on credit", onCredit, 'a',
         "A conta da operação a prazo é preservada. Use as quitações para indicar onde o valor foi pago ou recebido."},
        {"a deleted entry", entryName('4'), 'a', "Lançamento excluído."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Read again for each row, because an accepted row leaves its account on the entry and
        // later rows start from that text.
        const std::string before = readText(folder.path() / c.entry);
        const std::string outcome = refusalOrParseErrorOf([&] { ledger.assignEntryAccount(c.entry, accountIdLedgerMoney(c.account)); });
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome, "(accepted)");
            EXPECT_EQ(stored(c.entry)["accountId"], accountIdLedgerMoney(c.account));
        } else {
            EXPECT_EQ(outcome, c.refusal);
            EXPECT_EQ(readText(folder.path() / c.entry), before);
        }
    }
}

TEST_F(Settlements, AnAccountIdCannotLeadOutsideTheFolder) {
    // A well-formed account record lying outside the data folder.
    const fs::path outside = folder.path().parent_path() / ("outside-" + core::newRandomId() + ".json");
    MoneyAccount stray = makeAccount('a', "Fora");
    writeText(outside, core::compactJson(stray.toJson()));
    const std::string before = readText(folder.path() / paidAtOnce);
    const std::string escape = "../" + outside.filename().string();
    EXPECT_THROW(ledger.assignEntryAccount(paidAtOnce, escape), core::ArgumentError);
    EXPECT_EQ(readText(folder.path() / paidAtOnce), before);
    // The file lies outside the temporary folder, so the test removes it itself.
    fs::remove(outside);
}

} // namespace
