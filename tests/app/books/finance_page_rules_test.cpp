/*
 * Checks the rules behind the finance page: which accounts a usage mode lists, how entries and
 * movements become statement rows, which action a row offers, and how balances, years, credit
 * operations and account cards are worked out and worded. The tests build a FinanceBook from small
 * in-memory records, pass it with a mode, a filter or a moment in time to free functions, and
 * compare texts and amounts exactly. The selected language is shared by the whole process, so the
 * fixture sets Portuguese before a test and again after it.
 */
#include "app/books/finance_page_rules.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "support/money_records.h"

namespace app {
namespace {

// The hour defaults to midnight, so a bare date means the first moment of that day. The due date
// checks rely on it: 11 March at 0:00 already counts as the day after 10 March.
core::DateTime dayFinancePageRules(int year, int month, int d, int hour = 0) { return core::DateTime::local(year, month, d, hour); }

const std::string kFinancePageRulesBank = idOf("conta", 1);
const std::string kCash = idOf("conta", 2);
const std::string kFinancePageRulesCard = idOf("conta", 3);
const std::string kShared = idOf("conta", 4);
const std::string kPrivate = idOf("conta", 5);
const std::string kOld = idOf("conta", 6);
// No account in accounts() has this id, so it serves as a reference that the book cannot resolve.
const std::string kGone = idOf("conta", 99);

class FinancePageRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }

    // A bank, cash and a card of the business, a shared and a private
    // personal account, and an archived one.
    static std::vector<MoneyAccount> accounts() {
        // The balance and card tests use dates in 2026, after this opening, so the opening amount
        // is already part of the balances they read.
        const core::DateTime opened = dayFinancePageRules(2025, 1, 1);
        MoneyAccount shared = accountOf(kShared, "Poupança", AccountKind::bank, 0, opened);
        shared.usage = Usage::personal;
        // This flag sets the account apart from the wallet below: both have personal usage, but
        // only the shared one appears in the business's lists.
        shared.shared = true;
        MoneyAccount personal = accountOf(kPrivate, "Carteira da casa", AccountKind::cash, 0, opened);
        personal.usage = Usage::personal;
        MoneyAccount old = accountOf(kOld, "Antiga", AccountKind::bank, 0, opened);
        old.archived = true;
        // AccountCardTexts reads this list by index (0 the bank, 2 the card, 5 the archived one),
        // so reordering it or inserting in the middle breaks that test. The bank's name must keep
        // its lower-case initial, since the sort test needs one name that falls after the
        // capitals.
        return {accountOf(kFinancePageRulesBank, "banco", AccountKind::bank, 100000, opened),
                accountOf(kCash, "Caixa", AccountKind::cash, 0, opened),
                accountOf(kFinancePageRulesCard, "Cartão", AccountKind::credit, 0, opened), shared, personal, old};
    }
};

TEST_F(FinancePageRulesTest, AccountsFollowTheModeAndSortByCodeUnits) {
    const FinanceBook book(accounts(), {}, {});
    const auto names = [](const std::vector<MoneyAccount>& list) {
        std::vector<std::string> out;
        for (const auto& account : list) out.push_back(account.name);
        return out;
    };
    // Upper case sorts before lower case; the private personal account is
    // left out, the shared one and the archived one are kept.
    EXPECT_EQ(names(pageAccounts(book, Usage::commercial)),
              (std::vector<std::string>{"Antiga", "Caixa", "Cartão", "Poupança", "banco"}));
    // The last argument decides whether credit cards are offered. The archived account is left out
    // with either value, although the page itself still lists it.
    EXPECT_EQ(names(choosableAccounts(book, Usage::commercial, true)),
              (std::vector<std::string>{"Caixa", "Cartão", "Poupança", "banco"}));
    EXPECT_EQ(names(choosableAccounts(book, Usage::commercial, false)),
              (std::vector<std::string>{"Caixa", "Poupança", "banco"}));
    EXPECT_EQ(accountName(book, kFinancePageRulesCard), "Cartão");
    // An unknown id and no id at all give the same fallback text, so callers need not check first
    // whether the account exists.
    EXPECT_EQ(accountName(book, kGone), "Conta não informada");
    EXPECT_EQ(accountName(book, std::nullopt), "Conta não informada");
}

TEST_F(FinancePageRulesTest, StatementSignsAndTextsFollowTheFilteredAccount) {
    Entry sale = entryOf(1, "Venda", 10000, true, dayFinancePageRules(2026, 3, 2), kFinancePageRulesBank);
    Entry fee = entryOf(2, "Tarifa", 10000, false, dayFinancePageRules(2026, 3, 3), kFinancePageRulesBank);
    // The charged amount differs from the entry's 10,000. The statement shows what the account
    // lost, so the expected row reads -9,700.
    fee.accountAmount = 9700;
    // The final false puts the purchase on terms. On a card it still gets its own row, unlike the
    // supplier operation on the bank further down, which shows only through its settlement.
    Entry cardBuy = entryOf(3, "Peças", 8000, false, dayFinancePageRules(2026, 3, 4), kFinancePageRulesCard, false);
    Entry loose = entryOf(4, "Sem conta", 500, false, dayFinancePageRules(2026, 3, 5), std::nullopt);
    Entry home = entryOf(5, "Mercado", 300, false, dayFinancePageRules(2026, 3, 6), kShared);
    home.usage = Usage::personal;
    Entry privateBuy = entryOf(6, "Particular", 700, false, dayFinancePageRules(2026, 3, 6), kPrivate);
    // Personal usage alone does not hide an entry: the groceries above sit on the shared account
    // and are listed in commercial mode. This one sits on the unshared wallet and must appear in
    // none of the cases.
    privateBuy.usage = Usage::personal;
    Entry supplier = entryOf(7, "Fornecedor", 4000, false, dayFinancePageRules(2026, 2, 1), kFinancePageRulesBank, false);
    Entry otherMonth = entryOf(8, "Abril", 100, true, dayFinancePageRules(2026, 4, 1), kFinancePageRulesBank);
    MoneyMovement cardPay = settlementOf(1, cardBuy, 8000, dayFinancePageRules(2026, 3, 20), kFinancePageRulesBank);
    cardPay.note = "fatura";
    MoneyMovement move = transferOf(2, kFinancePageRulesBank, kCash, 5000, dayFinancePageRules(2026, 3, 10));
    MoneyMovement orphan = movementOf(3, kGone, 200, dayFinancePageRules(2026, 3, 11));
    // Neither this entry id nor the movement's account is in the book. The row must survive with
    // fallback texts for both, or 200 would silently vanish from the statement.
    orphan.entryId = idOf("lancamento", 77);
    // The operation dates from February but its settlement from 1 March, so the settlement's own
    // date decides that the row belongs to March and comes first.
    MoneyMovement supplierPay = settlementOf(4, supplier, 1500, dayFinancePageRules(2026, 3, 1), kFinancePageRulesBank);
    const FinanceBook book(accounts(), {cardPay, move, orphan, supplierPay},
                           {sale, fee, cardBuy, loose, home, privateBuy, supplier, otherMonth});

    // An empty account means no account filter, while kUnassignedAccounts selects only the entries
    // without an account. The two must not be confused.
    struct Case {
        std::string account;
        std::vector<std::pair<std::string, std::int64_t>> rows;  // text, amount, oldest first
    };
    const std::string sold = "Venda · Comercial · banco";
    const std::string feeText = "Tarifa · Comercial · banco";
    const std::string buy = "Peças · Comercial · Cartão · Compra no cartão, a pagar";
    const std::string market = "Mercado · Pessoal · Poupança";
    const std::string transfer = "Transferência · banco → Caixa";
    const std::string paid = "Quitação · Peças · banco · fatura";
    const std::string lost = "Quitação · Operação indisponível · Conta não informada";
    const std::string supplied = "Quitação · Fornecedor · banco";
    // The sign of a movement depends on the account being viewed. The transfer of 5,000 is -5,000
    // for the bank, 5,000 for the cash and 0 without a filter, because money only changes places.
    // The card payment is -8,000 for the bank and 8,000 for the card, whose debt it lowers;
    // without a filter it stays -8,000.
    const std::vector<Case> cases = {
        {"", {{supplied, -1500}, {sold, 10000}, {feeText, -9700}, {buy, -8000}, {"Sem conta · Comercial · Conta não informada", -500},
              {market, -300}, {transfer, 0}, {lost, -200}, {paid, -8000}}},
        {kFinancePageRulesBank, {{supplied, -1500}, {sold, 10000}, {feeText, -9700}, {transfer, -5000}, {paid, -8000}}},
        {kCash, {{transfer, 5000}}},
        {kFinancePageRulesCard, {{buy, -8000}, {paid, 8000}}},
        {kUnassignedAccounts, {{"Sem conta · Comercial · Conta não informada", -500}}},
        {kShared, {{market, -300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const auto rows = financeStatementRows(book, Usage::commercial, {2026, 3, c.account});
        std::vector<std::pair<std::string, std::int64_t>> got;
        // Order is compared along with text and amount, so a wrong sort fails here just as a wrong
        // sign does.
        for (const auto& row : rows) got.emplace_back(row.text, row.amount);
        EXPECT_EQ(got, c.rows);
    }

    // Without a month the filter covers the whole year: the nine rows of March plus April's sale
    // make ten. The supplier operation of 1 February would be the oldest row if it had one, so the
    // check on front() also proves that it has none.
    const auto all = financeStatementRows(book, Usage::commercial, {2026, std::nullopt, ""});
    // April's sale joins; the operation on terms of the bank never shows, only its settlement.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front().text, supplied);
    EXPECT_EQ(all.back().text, "Abril · Comercial · banco");
}

TEST_F(FinancePageRulesTest, StatementRowsCarryTheirRecordAndAction) {
    Entry sale = entryOf(1, "Venda", 1000, true, dayFinancePageRules(2026, 5, 2), kFinancePageRulesBank);
    // The row's checked flag has to mirror this one.
    sale.reconciled = true;
    Entry cardBuy = entryOf(2, "Peças", 800, false, dayFinancePageRules(2026, 5, 3), kFinancePageRulesCard, false);
    MoneyMovement pay = settlementOf(1, cardBuy, 800, dayFinancePageRules(2026, 5, 4), kFinancePageRulesBank);
    const FinanceBook book(accounts(), {pay}, {sale, cardBuy});
    const auto rows = financeStatementRows(book, Usage::commercial, {2026, 5, ""});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, sale.id);
    EXPECT_TRUE(rows[0].checked);
    // A row made from an entry carries no movement, while the settlement's row carries the whole
    // movement. The actions below differ accordingly: the sale can be assigned, the settlement can
    // be reversed.
    EXPECT_FALSE(rows[0].move);
    EXPECT_EQ(rows[2].move, pay);

    // Only the id differs from the sale's row. The same content gets assign under its real id and
    // none under this one, so the action depends on finding the entry in the book, not on the row
    // alone.
    FinanceStatementRow vanished = rows[0];
    vanished.id = idOf("lancamento", 50);
    std::vector<FinanceStatementRow> shown = rows;
    shown.push_back(vanished);
    // A card purchase offers nothing, nor does an entry the book lost.
    EXPECT_EQ(statementActions(book, shown), (std::vector<StatementAction>{StatementAction::assign, StatementAction::none,
                                                                          StatementAction::reverse, StatementAction::none}));
}

TEST_F(FinancePageRulesTest, PeriodEndAndBalanceLine) {
    // The end of a period is inclusive and falls on its last second. A missing month stands for
    // the whole year, and the two Februaries cover a leap year and an ordinary one.
    struct Case {
        int year;
        std::optional<int> month;
        core::DateTime end;
    };
    for (const Case& c : std::vector<Case>{{2026, std::nullopt, core::DateTime::local(2026, 12, 31, 23, 59, 59)},
                                           {2028, 2, core::DateTime::local(2028, 2, 29, 23, 59, 59)},
                                           {2026, 2, core::DateTime::local(2026, 2, 28, 23, 59, 59)},
                                           {2026, 4, core::DateTime::local(2026, 4, 30, 23, 59, 59)}}) {
        // The trace is a readable number: 202602 for February 2026, 202600 for the whole year.
        SCOPED_TRACE(c.year * 100 + c.month.value_or(0));
        EXPECT_EQ(periodEnd({c.year, c.month, kFinancePageRulesBank}), c.end);
    }

    // The bank opens with 100,000 and spends 150,000 in June: positive
    // through May, negative today.
    const Entry big = entryOf(1, "Máquina", 150000, false, dayFinancePageRules(2026, 6, 10), kFinancePageRulesBank);
    // At 23:00 on the last day of May, this single yen counts only if the balance runs to the end
    // of that day and not to its start.
    const Entry last = entryOf(2, "Último dia", 1, true, dayFinancePageRules(2026, 5, 31, 23), kFinancePageRulesBank);
    const FinanceBook book(accounts(), {}, {big, last});
    const core::DateTime now = dayFinancePageRules(2026, 7, 1);
    // The first value is the balance at the end of the period; the second says whether the account
    // is below zero at now. May closes at 100,000 + 1 = 100,001, but by July 100,001 - 150,000
    // leaves -49,999, so a positive balance comes with true.
    EXPECT_EQ(periodBalance(book, {2026, 5, kFinancePageRulesBank}, now), (PeriodBalance{100001, true}));
    EXPECT_EQ(periodBalance(book, {2026, std::nullopt, kFinancePageRulesBank}, now), (PeriodBalance{-49999, true}));
    EXPECT_EQ(periodBalance(book, {2026, 5, kCash}, now), (PeriodBalance{0, false}));
    // Neither all accounts nor the unassigned entries are one account with a balance, so there is
    // no line to show and the result is empty.
    EXPECT_FALSE(periodBalance(book, {2026, 5, ""}, now));
    EXPECT_FALSE(periodBalance(book, {2026, 5, kUnassignedAccounts}, now));
}

TEST_F(FinancePageRulesTest, YearsOfferedNewestFirst) {
    Entry old = entryOf(1, "Antigo", 1, true, dayFinancePageRules(2019, 5, 1), kFinancePageRulesBank);
    Entry personal = entryOf(2, "Casa", 1, true, dayFinancePageRules(2015, 5, 1), kShared);
    // The usage of the entry decides here, not the account: although the account is shared with
    // the business, 2015 must be missing from the expected years.
    personal.usage = Usage::personal;
    Entry same = entryOf(3, "Mesmo ano", 1, true, dayFinancePageRules(2019, 8, 1), kFinancePageRulesBank);
    MoneyMovement personalMove = movementOf(1, kShared, 1, dayFinancePageRules(2017, 1, 1));
    personalMove.usage = Usage::personal;
    // No record falls in 2031 or 2026: the first is the year passed in, the second comes from now,
    // and both must be on offer. The two entries of 2019 give that year once.
    const FinanceBook book(accounts(), {personalMove}, {old, personal, same});
    // Entries count for the screen's mode only; movements of every usage do.
    EXPECT_EQ(financeYears(book, Usage::commercial, 2031, dayFinancePageRules(2026, 3, 1)), (std::vector<int>{2031, 2026, 2019, 2017}));
    // With an empty book the year passed in and the current year remain, and when they are equal
    // they are listed once.
    EXPECT_EQ(financeYears(FinanceBook(), Usage::commercial, 2026, dayFinancePageRules(2026, 3, 1)), (std::vector<int>{2026}));
}

TEST_F(FinancePageRulesTest, OperationsAndTheirParts) {
    Entry late = entryOf(1, "Fornecedor", 3001, false, dayFinancePageRules(2026, 3, 1), kFinancePageRulesBank, false);
    // 3,001 does not divide evenly by three dates. The odd yen goes to the first part, which is
    // 1,001, while the second is 1,000.
    late.dueDates = {dayFinancePageRules(2026, 3, 10), dayFinancePageRules(2026, 4, 10), dayFinancePageRules(2026, 5, 10)};
    Entry early = entryOf(2, "Cliente", 5000, true, dayFinancePageRules(2026, 1, 15), kFinancePageRulesBank, false);
    // With 4,800 charged and 800 settled, 4,000 is still open, although the subtitle gives 5,000
    // as the total. Subtracting from the total would wrongly give 4,200.
    early.accountAmount = 4800;
    Entry cash = entryOf(3, "À vista", 100, true, dayFinancePageRules(2026, 1, 1), kFinancePageRulesBank);
    Entry personal = entryOf(4, "Casa", 100, false, dayFinancePageRules(2026, 1, 1), kShared, false);
    personal.usage = Usage::personal;
    const MoneyMovement first = settlementOf(1, late, 1000, dayFinancePageRules(2026, 3, 10), kFinancePageRulesBank);
    const MoneyMovement part = settlementOf(2, early, 800, dayFinancePageRules(2026, 2, 1), kFinancePageRulesBank);
    // The transfer belongs to no entry and must not turn up among the settlements. The entry paid
    // at once and the personal one must stay out of the operations.
    const FinanceBook book(accounts(), {first, part, transferOf(3, kFinancePageRulesBank, kCash, 9, dayFinancePageRules(2026, 2, 1))},
                           {late, early, cash, personal});

    const auto operations = creditOperations(book, Usage::commercial);
    ASSERT_EQ(operations.size(), 2u);
    // The book received the supplier first, so this order shows that the operations are sorted by
    // date, oldest first.
    EXPECT_EQ(operations[0].id, early.id);
    EXPECT_EQ(operations[1].id, late.id);
    // Total is the entry's amount, the rest what is open of the charged amount.
    EXPECT_EQ(operationSubtitle(book, early), "A receber · Total ¥ 5.000 · Quitado ¥ 800 · Falta ¥ 4.000");
    EXPECT_EQ(settlementsOf(book, late), (std::vector<MoneyMovement>{first}));
    EXPECT_EQ(settlementLine(book, first), "10/03/2026 · ¥ 1.000 · banco");

    const auto parts = book.schedule(late);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(duePartTitle(parts[1]), "Parcela 2 · 10/04/2026");
    struct Case {
        std::size_t part;
        core::DateTime now;
        std::string text;
    };
    // The settlement of 1,000 goes to the first part and leaves 1,001 - 1,000 = 1 open. A part is
    // overdue once its due day has fully passed and something is still open: noon on the due day
    // is in time, midnight of the next day is late.
    const std::vector<Case> cases = {
        {0, dayFinancePageRules(2026, 3, 10, 12), "Valor ¥ 1.001 · Falta ¥ 1"},           // due today
        {0, dayFinancePageRules(2026, 3, 11), "Valor ¥ 1.001 · Falta ¥ 1 · Vencida"},     // 1 yen open since yesterday
        {1, dayFinancePageRules(2026, 4, 9), "Valor ¥ 1.000 · Falta ¥ 1.000"},
        {1, dayFinancePageRules(2026, 12, 1), "Valor ¥ 1.000 · Falta ¥ 1.000 · Vencida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(duePartText(parts[c.part], c.now), c.text);
    }
    // Settling all 3,001 leaves nothing open, so the part is not marked overdue even long after
    // its date.
    const auto paidOff = FinanceBook(accounts(), {settlementOf(9, late, 3001, dayFinancePageRules(2026, 3, 1), kFinancePageRulesBank)}, {late});
    EXPECT_EQ(duePartText(paidOff.schedule(late)[0], dayFinancePageRules(2027, 1, 1)), "Valor ¥ 1.001 · Falta ¥ 0");
}

TEST_F(FinancePageRulesTest, AccountCardTexts) {
    // The purchase is on terms, yet it lowers the card's balance at once: the card starts at 0 and
    // shows 2,000 of debt before any settlement.
    const FinanceBook book(accounts(), {}, {entryOf(1, "Compra", 2000, false, dayFinancePageRules(2026, 1, 5), kFinancePageRulesCard, false)});
    const auto all = accounts();
    EXPECT_EQ(accountCardTitle(all[5]), "Antiga · Arquivada");
    EXPECT_EQ(accountCardTitle(all[0]), "banco");
    // The minus sign on the card is U+2212, not the ASCII hyphen, so the escape must stay as it is
    // for the comparison to hold.
    EXPECT_EQ(accountCardSubtitle(book, all[2], dayFinancePageRules(2026, 2, 1)),
              std::string("Cartão de crédito\nSaldo atual: \u2212¥ 2.000 · negativo significa dívida"));
}

} // namespace
} // namespace app
