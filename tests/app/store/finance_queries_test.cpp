/*
 * Runs the questions a FinanceBook answers from its accounts, movements and entries against tables
 * of worked cases: payment schedules, balances, sums near the 64-bit limit, broken links and the
 * cash listing. Two free functions, isOverdue and monthlyDueDates, are checked beside it because
 * they depend on the local calendar day. Each case builds its records, asks the book and compares
 * yen amounts, dates or Portuguese texts. The fixture loads the translation tables and selects
 * Portuguese first, while the tests that compare no text use plain TEST. Time zone tests must set
 * the zone before they make any local date.
 */
#include "app/store/finance.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "app/i18n/app_language.h"
#include "support/money_records.h"
#include "support/user_refusals.h"
#include "support/time_zones.h"

namespace app {
namespace {

const std::string kBank = idOf("conta", 1);
const std::string kSavings = idOf("conta", 2);
const std::string kCard = idOf("conta", 3);
const std::string kLate = idOf("conta", 4);

// Gives local midnight, so the dates below mean a different moment in each time zone. Inside a
// ZoneScope it has to be called after the scope is made.
core::DateTime day(int year, int month, int d) { return core::DateTime::local(year, month, d); }

class FinanceQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables must be loaded before a language is selected, since the expected messages are
        // compared word for word in Portuguese.
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    // The selected language is shared by the whole process. Tests here switch to Japanese or
    // English, and without this reset a later test would compare Portuguese text with a
    // translation.
    void TearDown() override { AppLanguage::select("pt"); }
};

TEST_F(FinanceQueriesTest, ScheduleSplitsWholeYenAndFillsPartsInOrder) {
    struct Case {
        const char* name;
        std::int64_t amount;
        // Empty means the whole amount is charged. That differs from 0, which means nothing is
        // charged and so nothing can be paid.
        std::optional<std::int64_t> charged;
        int parts;
        std::vector<std::int64_t> settlements; // dated newest first, to show dates do not matter
        std::vector<std::int64_t> amounts;
        std::vector<std::int64_t> paid;
    };
    // The total is divided by the number of parts and the remainder goes out one yen at a time
    // from the front: 2 in 3 gives 1, 1, 0. Payments then fill the parts in turn, so 5,000 covers
    // 3,334, leaves 1,666 for the second part and 0 for the third. For -10 the quotient rounds
    // down to -4 with remainder 2, giving -3, -3, -4, whereas rounding towards zero would leave a
    // negative remainder. Money paid beyond the total shows in no part.
    const std::vector<Case> cases{
        {"10,000 in 3 with 5,000 paid", 10'000, {}, 3, {5'000}, {3'334, 3'333, 3'333}, {3'334, 1'666, 0}},
        {"100 in 3", 100, {}, 3, {}, {34, 33, 33}, {0, 0, 0}},
        {"2 in 3", 2, {}, 3, {}, {1, 1, 0}, {0, 0, 0}},
        {"charged part only", 50'000, 20'000, 2, {}, {10'000, 10'000}, {0, 0}},
        {"charged 0 takes no payment", 5'000, 0, 2, {500}, {0, 0}, {0, 0}},
        {"settlements summed across dates", 20'000, {}, 2, {7'000, 5'000}, {10'000, 10'000}, {10'000, 2'000}},
        {"paid beyond the total", 1'000, {}, 2, {1'500}, {500, 500}, {500, 500}},
        {"a negative total still adds up", 10, -10, 3, {}, {-3, -3, -4}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry = entryOf(1, "Lançamento 1", c.amount, false, day(2026, 1, 10), kBank, false);
        entry.accountAmount = c.charged;
        // The number of due dates sets the number of parts. Starting in February, three parts stay
        // within April, so the month never leaves its range.
        for (int i = 0; i < c.parts; ++i) entry.dueDates.push_back(day(2026, 2 + i, 10));
        std::vector<MoneyMovement> movements;
        for (std::size_t i = 0; i < c.settlements.size(); ++i) {
            // Settlement 1 is dated 20 December, settlement 2 the 19th, and so on backwards. These
            // are also later than every due date, so the result cannot depend on comparing payment
            // dates with due dates.
            movements.push_back(
                settlementOf(static_cast<int>(i + 1), entry, c.settlements[i], day(2026, 12, 20 - i), kBank));
        }
        // A transfer out of the same account settles no entry. If it were counted as a payment,
        // 777 yen would appear in the paid column of the cases.
        movements.push_back(transferOf(99, kBank, kSavings, 777, day(2026, 1, 11)));
        FinanceBook book({accountOf(kBank, "Conta", AccountKind::bank, 0)}, movements, {entry});

        std::vector<DuePart> schedule = book.schedule(entry);
        // This has to stop the test on a mismatch, because the loop uses the schedule's size to
        // index the expected amounts and paid values.
        ASSERT_EQ(schedule.size(), c.amounts.size());
        for (std::size_t i = 0; i < schedule.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(schedule[i].number, static_cast<int>(i + 1));
            EXPECT_EQ(schedule[i].amount, c.amounts[i]);
            EXPECT_EQ(schedule[i].paid, c.paid[i]);
            EXPECT_EQ(schedule[i].dueDate, entry.dueDates[i]);
        }
    }
}

TEST_F(FinanceQueriesTest, ScheduleKeepsStoredDueDateOrderAndFallsBackToEntryDate) {
    // The last argument, false, makes this an entry on credit. With no due dates it still yields
    // one part for the full 9,000, due on the entry's own date.
    Entry noDates = entryOf(1, "Lançamento 1", 9'000, false, day(2026, 5, 3), kBank, false);
    FinanceBook book({}, {}, {noDates});
    std::vector<DuePart> single = book.schedule(noDates);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], (DuePart{1, 9'000, 0, day(2026, 5, 3)}));

    // The book was built with the entry that has no dates, yet the schedule follows the dates of
    // the entry passed in. Only payments need to come from the book.
    Entry unordered = noDates;
    unordered.dueDates = {day(2026, 9, 1), day(2026, 7, 1)};
    std::vector<DuePart> parts = book.schedule(unordered);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].dueDate, day(2026, 9, 1));
    EXPECT_EQ(parts[1].dueDate, day(2026, 7, 1));
}

// Bank with 100,000, a second bank, a credit card and an account opened in June.
class BalanceTest : public FinanceQueriesTest {
protected:
    Entry sale = entryOf(1, "Lançamento 1", 30'000, true, day(2026, 2, 10), kBank);
    // A lambda builds this entry because the charged part has to be set after construction. Just
    // 20,000 of its 50,000 may leave the bank.
    Entry partlyCharged = [] {
        Entry e = entryOf(2, "Lançamento 2", 50'000, false, day(2026, 3, 1), kBank);
        e.accountAmount = 20'000;
        return e;
    }();
    // This is not a cash entry, yet it lowers the card's balance on its own date, because the card
    // is a credit account. Paying it from the bank later brings the card back to 0.
    Entry cardPurchase = entryOf(3, "Lançamento 3", 8'000, false, day(2026, 3, 10), kCard, false);
    // On a bank account an entry on credit changes nothing at its own date. The balance moves only
    // when the settlement of 15,000 arrives on 20 April.
    Entry saleOnTerms = entryOf(4, "Lançamento 4", 40'000, true, day(2026, 3, 15), kBank, false);
    // Members are initialised in the order they are declared, so the book must stay below the four
    // entries it is built from.
    FinanceBook book{{accountOf(kBank, "Conta", AccountKind::bank, 100'000),
                      accountOf(kSavings, "Conta", AccountKind::bank, 0),
                      accountOf(kCard, "Conta", AccountKind::credit, 0),
                      accountOf(kLate, "Conta", AccountKind::cash, 5'000, day(2026, 6, 1))},
                     {settlementOf(1, cardPurchase, 8'000, day(2026, 4, 1), kBank),
                      [] {
                          // A transfer leaves its source whatever its income flag says.
                          MoneyMovement t = transferOf(2, kBank, kSavings, 5'000, day(2026, 4, 15));
                          t.isIncome = true;
                          return t;
                      }(),
                      settlementOf(3, saleOnTerms, 15'000, day(2026, 4, 20), kBank)},
                     {sale, partlyCharged, cardPurchase, saleOnTerms}};
};

TEST_F(BalanceTest, CountsWhatHappenedThroughTheMoment) {
    struct Case {
        const char* name;
        std::string account;
        core::DateTime through;
        std::int64_t balance;
    };
    // The bank's path is 100,000 + 30,000 = 130,000 after the sale, less the charged 20,000 =
    // 110,000, then -8,000 for the card, -5,000 transferred and +15,000 settled = 112,000. The
    // moment asked for is included, so a microsecond decides whether the sale counts. Before its
    // opening date an account holds 0 rather than its opening amount, and an unknown account gives
    // 0 instead of an error.
    const std::vector<Case> cases{
        {"opening only", kBank, day(2026, 1, 31), 100'000},
        {"a microsecond before the sale", kBank, day(2026, 2, 10).addMicroseconds(-1), 100'000},
        {"exactly at the sale", kBank, day(2026, 2, 10), 130'000},
        {"charged part of an expense; sale on terms not yet", kBank, day(2026, 3, 31), 110'000},
        {"card paid, transfer out, settlement in", kBank, day(2026, 12, 31), 112'000},
        {"transfer not yet", kSavings, day(2026, 4, 14), 0},
        {"transfer destination", kSavings, day(2026, 12, 31), 5'000},
        {"purchase on the card", kCard, day(2026, 3, 31), -8'000},
        {"card paid off", kCard, day(2026, 12, 31), 0},
        {"opening date after through", kLate, day(2026, 5, 31), 0},
        {"on the opening date", kLate, day(2026, 6, 1), 5'000},
        {"unknown account", idOf("conta", 9), day(2026, 12, 31), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(book.balance(c.account, c.through), c.balance);
    }
}

TEST_F(BalanceTest, DefaultsToThePresent) {
    Entry past = entryOf(1, "Lançamento 1", 700, true, day(2020, 1, 1), kBank);
    Entry future = entryOf(2, "Lançamento 2", 900, true, day(2099, 1, 1), kBank);
    // The opening date is set to the day of the past entry, so that entry counts. Without a second
    // argument the balance stops at the current time, which leaves out the 900 of 2099.
    FinanceBook dated({accountOf(kBank, "Conta", AccountKind::bank, 0, day(2020, 1, 1))}, {}, {past, future});
    EXPECT_EQ(dated.balance(kBank), 700);
}

// Sums across records may pass the record limit and are shown in full; past
// the 64 bits of a yen value they are refused, never clamped.
TEST_F(FinanceQueriesTest, SumsPastTheRecordLimitAreExactAndPast64BitsRefused) {
    // Written from the largest int64, so the last two cases differ by a single yen: 1 + (top - 2)
    // + 1 is exactly top, while 1 + (top - 1) + 1 is one more than the type can hold.
    const auto top = std::numeric_limits<std::int64_t>::max();
    const std::string limitText = "Confira o valor em ienes inteiros.";
    const core::DateTime through = day(2026, 12, 31);
    struct Case {
        const char* name;
        std::int64_t opening, first, second;
        // Holds either the balance as digits or the refusal text, so that one column serves both
        // accepted and refused cases.
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"at the record limit", 0, kMaxMoneyAmount, 0, std::to_string(kMaxMoneyAmount)},
        {"past the record limit", 1, kMaxMoneyAmount, kMaxMoneyAmount, std::to_string(2 * kMaxMoneyAmount + 1)},
        {"at 64 bits", 1, top - 2, 1, std::to_string(top)},
        {"past 64 bits", 1, top - 1, 1, limitText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry first = entryOf(1, "Lançamento 1", c.first, true, day(2026, 1, 2), kBank);
        const Entry second = entryOf(2, "Lançamento 2", c.second, true, day(2026, 1, 3), kBank);
        const FinanceBook book({accountOf(kBank, "Conta", AccountKind::bank, c.opening)}, {}, {first, second});
        std::string outcome;
        const std::string refusal = refusalOrParseErrorOf([&] { outcome = std::to_string(book.balance(kBank, through)); });
        // The balance text is meaningful only when nothing was thrown. After a refusal it is still
        // empty, and the message is compared instead.
        EXPECT_EQ(refusal == kAccepted ? outcome : refusal, c.outcome);
    }

    // What is paid of an entry on credit sums its settlements the same way.
    const Entry onCredit = entryOf(3, "Lançamento 3", kMaxMoneyAmount, false, day(2026, 1, 2), kBank, false);
    // The two settlements add up to top + 1. The remaining amount is refused as well, since it
    // needs the same sum of payments.
    const FinanceBook paidTwice({accountOf(kBank, "Conta", AccountKind::bank)},
                                {settlementOf(1, onCredit, top, day(2026, 2, 1), kBank),
                                 settlementOf(2, onCredit, 1, day(2026, 2, 2), kBank)},
                                {onCredit});
    EXPECT_EQ(refusalOrParseErrorOf([&] { paidTwice.paid(onCredit); }), limitText);
    EXPECT_EQ(refusalOrParseErrorOf([&] { paidTwice.remaining(onCredit); }), limitText);
    // A single settlement of top still fits. It is far above the entry's amount, and the remaining
    // value stops at 0 instead of going negative.
    const FinanceBook overpaid({accountOf(kBank, "Conta", AccountKind::bank)},
                               {settlementOf(1, onCredit, top, day(2026, 2, 1), kBank)}, {onCredit});
    EXPECT_EQ(overpaid.paid(onCredit), top);
    EXPECT_EQ(overpaid.remaining(onCredit), 0);
}

TEST_F(FinanceQueriesTest, IsOverdueOnlyAfterTheDueDayWithSomethingOpen) {
    const core::DateTime now = core::DateTime::local(2026, 6, 15, 10, 30);
    struct Case {
        const char* name;
        core::DateTime due;
        std::int64_t amount;
        std::int64_t paid;
        bool overdue;
    };
    // Days are compared, not moments: a part due at midnight today is earlier than 10:30 but not
    // overdue, while one due a microsecond before that midnight is. One open yen is enough to be
    // overdue, and a fully paid part never is.
    const std::vector<Case> cases{
        {"yesterday, 1 yen open", day(2026, 6, 14), 1'000, 999, true},
        {"last moment of yesterday", day(2026, 6, 15).addMicroseconds(-1), 1, 0, true},
        {"today, earlier than now", day(2026, 6, 15), 1'000, 0, false},
        {"tomorrow", day(2026, 6, 16), 1'000, 0, false},
        {"yesterday, fully paid", day(2026, 6, 14), 1'000, 1'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isOverdue(DuePart{1, c.amount, c.paid, c.due}, now), c.overdue);
    }
    // A UTC moment is judged by the local day it falls on (15 June in Tokyo).
    EXPECT_TRUE(isOverdue(DuePart{1, 10, 0, day(2026, 6, 14)}, core::DateTime::utc(2026, 6, 14, 15, 30)));
}

// What "today" is, and so what is overdue, is the local day of the moment
// wherever the program runs: the same UTC moment is the 14th of June in
// São Paulo while it is already the 15th in Tokyo or Kiritimati.
TEST(DueDayZones, OverdueFromTheLocalDayOfNowInEveryZone) {
    struct Case {
        core::DateTime now;
        // The position in this array is the index into kTestZones, so the two orders must stay the
        // same.
        std::array<bool, 3> overdue; // Tokyo, São Paulo, Kiritimati
    };
    // The part is due on 14 June and each zone turns at its own midnight. Kiritimati is 14 hours
    // ahead, so 10:30 UTC is already 00:30 on the 15th. Tokyo turns at 15:00 UTC. São Paulo is 3
    // hours behind, so 02:30 UTC is still 23:30 on the 14th and 03:30 is the first case where it
    // is overdue.
    const std::vector<Case> cases{
        {core::DateTime::utc(2026, 6, 14, 9, 30), {false, false, false}},
        {core::DateTime::utc(2026, 6, 14, 10, 30), {false, false, true}},
        {core::DateTime::utc(2026, 6, 14, 15, 30), {true, false, true}},
        {core::DateTime::utc(2026, 6, 15, 2, 30), {true, false, true}},
        {core::DateTime::utc(2026, 6, 15, 3, 30), {true, true, true}},
    };
    for (std::size_t zone = 0; zone < std::size(tests::kTestZones); ++zone) {
        // The zone holds for one pass of the outer loop. The due date is made inside it, so day()
        // gives midnight in the zone under test.
        const tests::ZoneScope scope(tests::kTestZones[zone]);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tests::kTestZones[zone]) + " " + c.now.toIso8601String());
            EXPECT_EQ(isOverdue(DuePart{1, 10, 0, day(2026, 6, 14)}, c.now), c.overdue[zone]);
            // The same moment in its local form must give the same answer. Whether the caller
            // holds a UTC or a local value must not matter.
            EXPECT_EQ(isOverdue(DuePart{1, 10, 0, day(2026, 6, 14)}, c.now.toLocal()), c.overdue[zone]);
        }
    }
}

// Monthly due dates start from the local day of their first moment and keep
// to month ends, in every zone.
TEST(DueDayZones, MonthlyDueDatesFollowTheLocalMonthInEveryZone) {
    struct Case {
        core::DateTime first;
        // Each date is packed as month times 100 plus day, so 131 is 31 January and 1231 is 31
        // December. The year is not part of the number.
        std::array<std::array<int, 2>, 3> monthDays; // the two dates' month and day, per zone
    };
    // At 10:30 UTC on 31 January it is already 1 February in Kiritimati, so its dates are 201 and
    // 301, while the other zones start at 131 and clamp to 228. Five hours later Tokyo has crossed
    // midnight too. The last case does the same over a year end.
    const std::vector<Case> cases{
        {core::DateTime::utc(2026, 1, 31, 10, 30), {{{131, 228}, {131, 228}, {201, 301}}}},
        {core::DateTime::utc(2026, 1, 31, 15, 30), {{{201, 301}, {131, 228}, {201, 301}}}},
        {core::DateTime::utc(2026, 12, 31, 15, 30), {{{101, 201}, {1231, 131}, {101, 201}}}},
    };
    for (std::size_t zone = 0; zone < std::size(tests::kTestZones); ++zone) {
        const tests::ZoneScope scope(tests::kTestZones[zone]);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tests::kTestZones[zone]) + " " + c.first.toIso8601String());
            const std::vector<core::DateTime> dates = monthlyDueDates(c.first, 2);
            ASSERT_EQ(dates.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(dates[i].month() * 100 + dates[i].day(), c.monthDays[zone][i]);
                // Rebuilding the date from its own year, month and day gives midnight, so equality
                // proves that no time of day was left over.
                EXPECT_EQ(dates[i], day(dates[i].year(), dates[i].month(), dates[i].day())) << "a local midnight";
            }
        }
    }
}

TEST_F(FinanceQueriesTest, ProblemsListBrokenLinksInOrder) {
    // The account with digit 8 is not in the book, which is a broken link. The next entry names no
    // account at all, and that is not reported.
    Entry unknownAccount = entryOf(1, "Lançamento 1", 1'000, false, day(2026, 1, 5), idOf("conta", 8));
    Entry withoutAccount = entryOf(2, "Lançamento 2", 1'000, false, day(2026, 1, 5), std::nullopt);
    // Settled with 10,001 against an amount of 10,000, one yen too much.
    Entry overpaid = entryOf(3, "Lançamento 3", 10'000, false, day(2026, 1, 5), kBank, false);
    overpaid.accountAmount = 8'000;
    // Settled with 9,999 + 1 = 10,000, which reaches the amount without passing it. It is
    // therefore not reported, although only 8,000 is charged.
    Entry paidToTheAmount = entryOf(4, "Lançamento 4", 10'000, false, day(2026, 1, 5), kBank, false);
    paidToTheAmount.accountAmount = 8'000; // the check compares with the amount, not the charged part
    // The settlement of 500 is above its 100 yen, but a cash entry is left out of the overpayment
    // check.
    Entry cashPaidTwice = entryOf(5, "Lançamento 5", 100, false, day(2026, 1, 5), kBank);
    // Used to build a settlement but deliberately kept out of the book, so that the settlement
    // points to an entry that cannot be found.
    Entry missing = entryOf(6, "Lançamento 6", 100, false, day(2026, 1, 5), kBank, false);

    MoneyMovement fromUnknown = settlementOf(4, paidToTheAmount, 1, day(2026, 2, 1), idOf("conta", 7));
    FinanceBook book({accountOf(kBank, "Conta", AccountKind::bank, 0)},
                     {settlementOf(1, overpaid, 10'001, day(2026, 2, 1), kBank),
                      settlementOf(2, paidToTheAmount, 9'999, day(2026, 2, 1), kBank),
                      settlementOf(3, cashPaidTwice, 500, day(2026, 2, 1), kBank), fromUnknown,
                      transferOf(5, kBank, idOf("conta", 6), 10, day(2026, 2, 1)),
                      settlementOf(6, missing, 10, day(2026, 2, 1), kBank)},
                     {unknownAccount, withoutAccount, overpaid, paidToTheAmount, cashPaidTwice});

    const std::string link =
        "Há uma movimentação com vínculo ainda indisponível. Aguarde a sincronização ou confira o registro.";
    // Messages about entries come before those about movements. The last three are movement 4 with
    // an unknown account, movement 5 with an unknown destination and movement 6 with a missing
    // entry. Equal texts are kept, one for each movement.
    EXPECT_EQ(book.problems(),
              (std::vector<std::string>{
                  "Conta ainda indisponível para Lançamento 1. Confira a sincronização.",
                  "Quitações acima do valor da operação: Lançamento 3. Confira possíveis registros simultâneos.",
                  link, link, link}));

    // The same book is asked again, which shows that messages are translated when requested and
    // not stored at construction. The entry's description is user data and stays as it was typed.
    AppLanguage::select("ja");
    std::vector<std::string> japanese = book.problems();
    ASSERT_EQ(japanese.size(), 5u);
    EXPECT_NE(japanese[0].find("Lançamento 1"), std::string::npos);
    EXPECT_EQ(japanese[0].find("Confira"), std::string::npos);

    // Paid exactly to its amount, with both ends of the transfer known. An entry without an
    // account still causes no message.
    FinanceBook sound({accountOf(kBank, "Conta", AccountKind::bank, 0),
                       accountOf(kSavings, "Conta", AccountKind::bank, 0)},
                      {settlementOf(1, paidToTheAmount, 10'000, day(2026, 2, 1), kBank),
                       transferOf(2, kBank, kSavings, 10, day(2026, 2, 1))},
                      {paidToTheAmount, withoutAccount});
    EXPECT_TRUE(sound.problems().empty());
}

TEST_F(FinanceQueriesTest, CashEntriesAreCashEntriesThenSettlements) {
    Entry whole = entryOf(1, "Lançamento 1", 12'000, true, day(2026, 1, 5), kBank);
    whole.vehicleId = "veiculo-1";
    whole.contact = "Cliente";
    // Every field that the cash listing should drop is set here, since checking an empty field
    // would prove nothing if it had been empty from the start.
    Entry part = entryOf(2, "Lançamento 2", 50'000, false, day(2026, 1, 6), kBank);
    part.accountAmount = 30'000;
    part.vehicleId = "veiculo-2";
    part.tradeGroup = "troca";
    part.vehicleStockCost = true;
    part.platform = "plataforma";
    part.category = "ippan.shiire";
    part.activityId = "atividade";
    part.reconciled = true;
    // A charged part of 0 moves no cash, so this entry must not appear in the list.
    Entry nothingCharged = entryOf(3, "Lançamento 3", 5'000, false, day(2026, 1, 7), kBank);
    nothingCharged.accountAmount = 0;
    Entry onTerms = entryOf(4, "Lançamento 4", 9'000, true, day(2026, 1, 8), kBank, false);
    onTerms.contact = "Comprador";
    onTerms.category = "uriage";
    onTerms.dueDates = {day(2026, 2, 8)};

    MoneyMovement payment = settlementOf(1, onTerms, 4'000, day(2026, 2, 9), kSavings);
    payment.usage = Usage::personal;
    payment.reconciled = true;
    // The entry it settles is built on the spot and never added to the book, so the settlement has
    // no description to borrow.
    MoneyMovement orphan =
        settlementOf(3, entryOf(9, "Lançamento 9", 1, false, day(2026, 1, 1), kBank), 300, day(2026, 3, 1), kBank);
    FinanceBook book({}, {payment, transferOf(2, kBank, kSavings, 1'000, day(2026, 2, 10)), orphan},
                     {whole, part, nothingCharged, onTerms});

    std::vector<Entry> cash = book.cashEntries();
    // The four are the whole entry, the charged part, the payment and the orphan. The entry with
    // nothing charged, the entry on credit and the transfer add no line of their own.
    ASSERT_EQ(cash.size(), 4u);
    EXPECT_EQ(cash[0].vehicleId, whole.vehicleId) << "an entry charged in full is listed as it is";
    EXPECT_EQ(cash[0].contact, "Cliente");

    const Entry& charged = cash[1];
    EXPECT_EQ(charged.id, part.id);
    EXPECT_EQ(charged.amount, 30'000);
    EXPECT_EQ(charged.description, part.description);
    EXPECT_EQ(charged.category, part.category);
    EXPECT_EQ(charged.activityId, part.activityId);
    EXPECT_EQ(charged.accountId, kBank);
    EXPECT_TRUE(charged.reconciled);
    // The charged 30,000 has become the amount itself, so a separate charged part would be counted
    // against the wrong total. Links to the vehicle and the trade are dropped, while the category,
    // activity and reconciled flag stay.
    EXPECT_FALSE(charged.accountAmount);
    EXPECT_FALSE(charged.vehicleId);
    EXPECT_FALSE(charged.tradeGroup);
    EXPECT_FALSE(charged.platform);
    EXPECT_FALSE(charged.vehicleStockCost);

    // A settlement becomes an entry from two sources. The id, amount, date, account and usage come
    // from the payment, so the account is kSavings although the entry names kBank. The
    // description, contact and category come from the entry.
    const Entry& settled = cash[2];
    EXPECT_EQ(settled.id, payment.id);
    EXPECT_EQ(settled.description, onTerms.description);
    EXPECT_EQ(settled.amount, 4'000);
    EXPECT_TRUE(settled.isIncome);
    EXPECT_EQ(settled.date, day(2026, 2, 9));
    EXPECT_EQ(settled.usage, Usage::personal);
    EXPECT_EQ(settled.accountId, kSavings);
    EXPECT_TRUE(settled.reconciled);
    EXPECT_EQ(settled.contact, "Comprador");
    EXPECT_EQ(settled.category, "uriage");
    // The line stands for money that has moved, so it is marked as cash and loses the due dates of
    // the entry it settles.
    EXPECT_TRUE(settled.cashMovement);
    EXPECT_TRUE(settled.dueDates.empty());

    // Money that moved is listed even when its entry is missing, with a fixed text and no contact.
    // The text follows the language selected at the time of the call.
    EXPECT_EQ(cash[3].description, "Quitação com lançamento indisponível");
    EXPECT_FALSE(cash[3].contact);
    AppLanguage::select("en");
    EXPECT_NE(book.cashEntries()[3].description, "Quitação com lançamento indisponível");
}

TEST(MonthlyDueDatesTest, ClampToMonthEndsAndRollIntoNextYears) {
    struct Case {
        const char* name;
        core::DateTime first;
        int count;
        std::vector<core::DateTime> dates;
    };
    // A day missing from a month becomes that month's last day, so 30 January 2024 leads to 29
    // February. The case at 15:30 UTC starts on 1 February, which needs a local zone far enough
    // ahead, as Tokyo is. A count of zero or less gives an empty list.
    const std::vector<Case> cases{
        {"month ends", day(2026, 1, 31), 4, {day(2026, 1, 31), day(2026, 2, 28), day(2026, 3, 31), day(2026, 4, 30)}},
        {"leap February", day(2024, 1, 30), 2, {day(2024, 1, 30), day(2024, 2, 29)}},
        {"into the next year", day(2026, 11, 15), 3, {day(2026, 11, 15), day(2026, 12, 15), day(2027, 1, 15)}},
        {"time of day dropped", core::DateTime::local(2026, 3, 5, 15, 45, 10), 1, {day(2026, 3, 5)}},
        {"local day of a UTC moment", core::DateTime::utc(2026, 1, 31, 15, 30), 2, {day(2026, 2, 1), day(2026, 3, 1)}},
        {"from the last day of a year", day(2026, 12, 31), 3, {day(2026, 12, 31), day(2027, 1, 31), day(2027, 2, 28)}},
        {"zero", day(2026, 1, 31), 0, {}},
        {"negative", day(2026, 1, 31), -2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<core::DateTime> dates = monthlyDueDates(c.first, c.count);
        EXPECT_EQ(dates, c.dates);
        for (const auto& date : dates) EXPECT_FALSE(date.isUtc());
    }
    // Each date comes from the first one: February does not pull later months to the 28th.
    std::vector<core::DateTime> months = monthlyDueDates(day(2026, 12, 31), 15);
    ASSERT_EQ(months.size(), 15u);
    // Index 0 is December 2026, so index 3 is March 2027, back on the 31st after a February of 28
    // days. Index 14 is February 2028, a leap year.
    EXPECT_EQ(months[3], day(2027, 3, 31));
    EXPECT_EQ(months[14], day(2028, 2, 29));
}

} // namespace
} // namespace app
