/*
 * Checks how book entries become figures: placed on declaration lines, joined with typed values
 * and vehicle stock in a DeclarationSummary, picked by a ReportFilter, or spread over months in an
 * AnnualTable. Entries are placed once in a StatementEntries, which several summaries can share
 * while their typed values differ. Small amounts are traced to exact totals, and amounts near the
 * 64-bit limit must either come out exactly or be refused with one fixed text.
 */
#include "app/reports/report_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "app/reports/vehicle_stock.h"
#include "report_entries.h"
#include "support/user_refusals.h"

namespace app {
namespace {

using L = DeclarationLine;
using test::bookEntry;
using test::vehicleEntry;

constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
// This is 2 to the 62nd, so two of them make 2 to the 63rd, one more than kTop. On the negative
// side that same sum still fits, which is why the loss case further down adds 1.
constexpr std::int64_t kHalf = kTop / 2 + 1; // two of them pass 64 bits
const std::string kOverflowText = "Confira o valor em ienes inteiros.";

TEST(DeclarationLineTest, TableHoldsNineteenEntryLinesSixManualAndEightTotalsWithUniqueKeys) {
    int entryLines = 0, manual = 0, totals = 0;
    std::set<std::pair<bool, std::string_view>> keys;
    for (auto line : declarationLines()) {
        // The three kinds are counted separately and may overlap: ownUse takes both an entry and a
        // typed value in the test below.
        entryLines += isEntryLine(line);
        manual += isManualLine(line);
        totals += isTotalLine(line);
        if (isEntryLine(line)) {
            // The same Japanese heading may stand once for income and once for expenses, so the
            // side is part of the key. A repeated pair would make it unclear on which line an
            // entry belongs.
            EXPECT_TRUE(keys.insert({*lineInfo(line).income, lineInfo(line).japanese}).second);
        }
        EXPECT_EQ(lineNamed(lineInfo(line).name), line);
    }
    EXPECT_EQ(std::tuple(entryLines, manual, totals), std::tuple(19, 6, 8));
    EXPECT_EQ(lineInfo(L::incomeResult).marker, "㉑");
    EXPECT_EQ(lineInfo(L::taxes).marker, "イ");
    EXPECT_EQ(lineInfo(L::expenseTotal).formula, "⑪〜⑯の計＋⑰");
}

TEST(DeclarationSummaryTest, EntriesCountOnTheirLinesWithTheBusinessShareTruncated) {
    // A 30 percent share of 999 is 299.7 and counts as 299. The negative twin, -299.7, counts as
    // -299 and not -300, because the fraction is cut off rather than rounded down.
    const Entry shared = bookEntry(false, 999, "水道光熱費", 2026, 3, 1, 30);
    const Entry whole = bookEntry(false, 999, "通信費", 2026, 3, 1, 100);
    const Entry negativeShare = bookEntry(false, -999, "通信費", 2026, 3, 2, 30);
    const Entry incomeShare = bookEntry(true, 1000, "売上（収入）金額", 2026, 4, 1, 50);
    const Entry ownUse = bookEntry(true, 7000, "家事消費", 2026);
    // This entry and the next three cannot be placed: two carry an income heading on the expense
    // side, one names a total and one has no category. They must be reported, not dropped. The
    // entry of 2025 is simply outside the year and is not reported.
    const Entry ownUseExpense = bookEntry(false, 300, "家事消費", 2026);
    const Entry wrongSide = bookEntry(false, 400, "売上（収入）金額", 2026);
    const Entry totalKey = bookEntry(false, 500, "小計", 2026);
    const Entry noKey = bookEntry(true, 600, std::nullopt, 2026);
    const Entry otherYear = bookEntry(true, 9000, "売上（収入）金額", 2025);
    const DeclarationSummary summary({shared, whole, negativeShare, incomeShare, ownUse, ownUseExpense, wrongSide,
                                      totalKey, noKey, otherYear},
                                     2026, {{L::ownUse, 10}, {L::sales, 123456}});

    EXPECT_EQ(summary.value(L::utilities), 299);
    EXPECT_EQ(summary.value(L::communications), 999 - 299); // -299.7 truncates toward zero
    EXPECT_EQ(summary.value(L::sales), 1000);                // income counts in full; the manual 123456 is ignored
    // Own use is the one line here that adds both sources: 7'000 from the entry and 10 typed.
    // Revenue is then 1'000 + 7'010 = 8'010.
    EXPECT_EQ(summary.value(L::ownUse), 7010);
    EXPECT_EQ(summary.value(L::revenueTotal), 8010);

    const auto& utilities = summary.lineEntries().at(L::utilities);
    ASSERT_EQ(utilities.size(), 1u);
    EXPECT_EQ(utilities[0].id, shared.id);
    // The entry listed on the line already holds the reduced amount, so its percentage is cleared;
    // left in place, it would invite a second reduction.
    EXPECT_FALSE(utilities[0].businessPercent);
    EXPECT_EQ(summary.lineEntries().at(L::communications)[0].businessPercent, 100); // the book entry itself

    std::vector<std::string> unclassified;
    for (const auto& entry : summary.unclassified()) unclassified.push_back(entry.id);
    // The order is that of the entries given.
    EXPECT_EQ(unclassified, (std::vector<std::string>{ownUseExpense.id, wrongSide.id, totalKey.id, noKey.id}));
    // The typed amount for sales does not count towards the line, yet it is still handed back as
    // it was given.
    EXPECT_EQ(summary.manualValues().at(L::sales), 123456);
}

TEST(DeclarationSummaryTest, PendingManualLinesAndTotalsOfAnEmptyYear) {
    const DeclarationSummary empty({}, 2026, {});
    for (auto line : declarationLines()) {
        // These three lines stay blank until typed. The totals do not wait for them: they take a
        // blank as 0 and come out as 0 here.
        const bool pending = line == L::depreciation || line == L::badDebt || line == L::familyDeduction;
        EXPECT_EQ(empty.value(line), pending ? std::nullopt : std::optional<std::int64_t>(0)) << lineInfo(line).name;
    }
    const DeclarationSummary family({}, 2026, {{L::familyDeduction, 500000}});
    // The result may go below zero; it is not held at 0.
    EXPECT_EQ(family.value(L::incomeResult), -500000);

    const DeclarationSummary year({bookEntry(true, 1'000'000, "売上（収入）金額", 2026),
                                   bookEntry(false, 200'000, "仕入金額", 2026), bookEntry(false, 50'000, "給料賃金", 2026),
                                   bookEntry(false, 30'000, "雑費", 2026), bookEntry(false, 20'000, "租税公課", 2026)},
                                  2026,
                                  {{L::openingInventory, 80'000}, {L::closingInventory, 60'000}, {L::depreciation, 10'000},
                                   {L::badDebt, 5'000}, {L::familyDeduction, 100'000}, {L::ownUse, 1'000}});
    // Purchases: 80'000 + 200'000 = 280'000, less the closing 60'000 = 220'000. Revenue: 1'000'000
    // + 1'000, less that cost = 781'000. Expenses: 30'000 + 20'000 = 50'000, plus wages 50'000,
    // depreciation 10'000 and bad debt 5'000 = 115'000. This leaves 666'000, and 566'000 after the
    // family deduction.
    const std::vector<std::pair<L, std::int64_t>> expected{
        {L::revenueTotal, 1'001'000}, {L::purchaseSubtotal, 280'000}, {L::costOfSales, 220'000},
        {L::grossResult, 781'000},    {L::otherExpenseTotal, 50'000}, {L::expenseTotal, 115'000},
        {L::beforeDeduction, 666'000}, {L::incomeResult, 566'000},
    };
    for (const auto& [line, value] : expected) EXPECT_EQ(year.value(line), value) << lineInfo(line).name;
}

TEST(DeclarationSummaryTest, VehicleStockAtEachYearEndJoinsTheInventories) {
    const std::string car = "veiculo-" + std::string(32, 'a');
    // The purchase falls in the last minute of 2025 and the sale on the first instant of 2027, so
    // the car is in stock at both ends of 2026. The cost of 20'000 has its flag off and does not
    // raise the stock.
    const std::vector<Entry> entries{
        vehicleEntry(car, "purchase", 1'000'000, true, core::DateTime::local(2025, 12, 31, 23, 59)),
        vehicleEntry(car, "cost", 50'000, true, core::DateTime::local(2026, 2, 1)),
        vehicleEntry(car, "cost", 20'000, false, core::DateTime::local(2026, 2, 2)),
        vehicleEntry(car, "sale", 1'200'000, false, core::DateTime::local(2027, 1, 1), true),
    };
    const DeclarationSummary summary(entries, 2026, {{L::openingInventory, 5}});
    // The stock adds to the typed value instead of replacing it: 1'000'000 + 5. At the end of the
    // year it is 1'000'000 + 50'000, with nothing typed.
    EXPECT_EQ(summary.value(L::openingInventory), 1'000'005);
    EXPECT_EQ(summary.value(L::closingInventory), 1'050'000);
    // The moment asked for is included, so a sale at that very instant already empties the stock.
    EXPECT_EQ(entryVehicleStock(entries, core::DateTime::local(2027, 1, 1)), 0);
}

// The entries are placed on their lines once and shared: a summary of other
// typed values over them, one over a list moved in, or one over a view of
// the books, is the summary made from the entries themselves.
TEST(DeclarationSummaryTest, PlacedEntriesSharedByEverySummaryOfTheTypedValues) {
    const std::string car = "veiculo-" + std::string(32, 'b');
    // The checks on addresses further down use positions in this list, so its order matters: 0 is
    // the shared expense, 1 the sale, 3 the entry without a category and 5 the expense at 100
    // percent.
    const std::vector<Entry> entries{
        bookEntry(false, 999, "水道光熱費", 2026, 3, 1, 30),   bookEntry(true, 5000, "売上（収入）金額", 2026),
        bookEntry(true, 7000, "家事消費", 2026),               bookEntry(true, 600, std::nullopt, 2026),
        bookEntry(false, 200, "仕入金額", 2025),               bookEntry(false, 300, "通信費", 2026, 5, 2, 100),
        vehicleEntry(car, "purchase", 1'000'000, true, core::DateTime::local(2025, 12, 31, 23, 59)),
    };
    const auto placed = std::make_shared<const StatementEntries>(entries, 2026);
    const EntryList books(entries);
    // The view refers to the entries in books instead of owning a list, so books has to outlive
    // it.
    const auto viewed = std::make_shared<const StatementEntries>(EntryView::whole(books), 2026);
    // The argument picks the side, true for income. The one entry without a category is income, so
    // the expense side has none to classify.
    EXPECT_TRUE(placed->unclassifiedOn(true));
    EXPECT_FALSE(placed->unclassifiedOn(false));
    const std::vector<ManualValues> typed{
        {}, {{L::ownUse, 10}, {L::openingInventory, 5}, {L::depreciation, 40}, {L::badDebt, 0}, {L::familyDeduction, 9}}};
    // One set of typed values is empty and one is filled, so the same placed entries are used
    // twice. A summary that changed them would make the second round differ.
    for (const ManualValues& manual : typed) {
        const DeclarationSummary direct(entries, 2026, manual);
        const DeclarationSummary shared(placed, manual);
        const DeclarationSummary moved(std::vector<Entry>(entries), 2026, manual);
        const DeclarationSummary overView(viewed, manual);
        for (auto line : declarationLines()) {
            EXPECT_EQ(shared.value(line), direct.value(line)) << lineInfo(line).name;
            EXPECT_EQ(moved.value(line), direct.value(line)) << lineInfo(line).name;
            EXPECT_EQ(overView.value(line), direct.value(line)) << lineInfo(line).name;
        }
        EXPECT_EQ(shared.lineEntries(), direct.lineEntries());
        EXPECT_EQ(moved.lineEntries(), direct.lineEntries());
        EXPECT_EQ(overView.lineEntries(), direct.lineEntries());
        EXPECT_EQ(moved.unclassified(), direct.unclassified());
        EXPECT_EQ(overView.unclassified(), direct.unclassified());
        EXPECT_EQ(shared.manualValues(), direct.manualValues());
    }
    // Nothing is typed here: the whole amount is the car bought at the end of 2025, so the stock
    // travels with the placed entries.
    EXPECT_EQ(DeclarationSummary(placed, {}).value(L::openingInventory), 1'000'000);
    // Over a view only the expense with a business share is a copy: the rest
    // are the books' own entries.
    EXPECT_EQ(&viewed->lineEntries().at(L::sales).front(), &books[1]);
    EXPECT_EQ(&viewed->lineEntries().at(L::communications).front(), &books[5]);
    EXPECT_EQ(&viewed->unclassified().front(), &books[3]);
    // The share of 30 percent needs a changed amount, 299 instead of 999, and the books' own entry
    // must keep its 999.
    EXPECT_NE(&viewed->lineEntries().at(L::utilities).front(), &books[0]);
    EXPECT_EQ(viewed->lineEntries().at(L::utilities).front().amount, 299);

    // A line past 64 bits is placed all the same and refuses when asked for.
    const auto huge = std::make_shared<const StatementEntries>(
        std::vector<Entry>{bookEntry(false, kHalf, "雑費", 2026), bookEntry(false, kHalf, "雑費", 2026)}, 2026);
    EXPECT_EQ(refusalOrParseErrorOf([&] { (void)DeclarationSummary(huge, {}).value(L::miscellaneous); }), kOverflowText);
}

TEST(VehicleStockTest, SameInstantCostsCountBeforeTheSaleAndReturnsSetTheBasis) {
    // The sale is listed ahead of the cost of the same instant, and the purchase after both, so
    // the result cannot rest on the order of the list.
    const std::string a = "veiculo-" + std::string(32, 'a'), b = "veiculo-" + std::string(32, 'b');
    const auto day = core::DateTime::local(2026, 5, 1);
    Entry opening = vehicleEntry(b, "stock-initial", 0, false, day);
    // The amount of this entry is 0; its 300'000 enters the stock through the basis.
    opening.vehicleBasis = 300'000;
    const std::vector<Entry> entries{
        vehicleEntry(a, "sale", 900'000, false, day, true), vehicleEntry(a, "cost", 10'000, true, day),
        vehicleEntry(a, "purchase", 800'000, true, day.addMicroseconds(-1)), opening,
        vehicleEntry(b, "cost", 5'000, true, day.addMicroseconds(1)),
    };
    EXPECT_EQ(entryVehicleStock(entries, day.addMicroseconds(-1)), 800'000);
    // The first car comes to 810'000 and is cleared by its sale, leaving the second car's 300'000.
    // Counting the sale before the cost would leave 10'000 behind.
    EXPECT_EQ(entryVehicleStock(entries, day), 300'000);
    EXPECT_EQ(entryVehicleStock(entries, day.addMicroseconds(1)), 305'000);
}

TEST(ReportFilterTest, MatchesByLocalDateAndEverySetField) {
    Entry lateDecember = bookEntry(true, 10, "売上（収入）金額", 2025);
    // Half an hour before the year ends in local time: it must still match December 2025 and not
    // 2026.
    lateDecember.date = core::DateTime::utc(2025, 12, 31, 14, 30); // 23:30 in Tokyo
    lateDecember.activityId = "shop";
    Entry expense = bookEntry(false, 10, std::nullopt, 2025, 12, 1);
    struct Case {
        ReportFilter filter;
        bool income, expenseMatches;
    };
    // A field left unset accepts everything, and set fields must all agree. An entry without a
    // category does not match a filter that names one.
    const std::vector<Case> cases{
        {{2025}, true, true},
        {{2026}, false, false},
        {{2025, 12}, true, true},
        {{2025, 11}, false, false},
        {{2025, std::nullopt, false}, false, true},
        {{2025, std::nullopt, true, "shop"}, true, false},
        {{2025, std::nullopt, std::nullopt, std::nullopt, "売上（収入）金額"}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filter.matches(lateDecember), c.income);
        EXPECT_EQ(c.filter.matches(expense), c.expenseMatches);
    }
}

// Records may hold amounts far past the record limit; a total of them past
// 64 bits is the one refusal, never a wrapped figure on the statement.
TEST(DeclarationSummaryTest, TotalsPast64BitsAreRefusedNeverWrapped) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        ManualValues manual;
        L line;
        std::string outcome;
    };
    // The first row ends exactly on the limit, kTop - 1 + 1, and must pass. For the loss, kHalf
    // and kHalf + 1 are both subtracted, which lands one below the smallest 64-bit number. In the
    // last row 400'000'000'000'000'000 times 50 would not fit, although half the amount does.
    const std::vector<Case> cases{
        {"revenue at 64 bits", {bookEntry(true, kTop - 1, "売上（収入）金額", 2026)}, {{L::ownUse, 1}},
         L::revenueTotal, std::to_string(kTop)},
        {"revenue past 64 bits", {bookEntry(true, kHalf, "売上（収入）金額", 2026)}, {{L::ownUse, kHalf}},
         L::revenueTotal, kOverflowText},
        {"a total on top of it", {bookEntry(true, kHalf, "売上（収入）金額", 2026)}, {{L::ownUse, kHalf}},
         L::incomeResult, kOverflowText},
        {"other expenses past 64 bits",
         {bookEntry(false, kHalf, "雑費", 2026), bookEntry(false, kHalf, "租税公課", 2026)}, {},
         L::otherExpenseTotal, kOverflowText},
        {"expenses past 64 bits", {bookEntry(false, kHalf, "給料賃金", 2026)}, {{L::depreciation, kHalf}},
         L::expenseTotal, kOverflowText},
        {"result below 64 bits", {bookEntry(false, kHalf, "給料賃金", 2026)}, {{L::familyDeduction, kHalf + 1}},
         L::incomeResult, kOverflowText},
        {"inventory past 64 bits", {bookEntry(false, kHalf, "仕入金額", 2026)}, {{L::openingInventory, kHalf}},
         L::purchaseSubtotal, kOverflowText},
        // The business share of an amount that a plain product would overflow.
        {"share of a huge amount", {bookEntry(false, 400'000'000'000'000'000, "水道光熱費", 2026, 6, 15, 50)}, {},
         L::utilities, "200000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        const std::string refusal = refusalOrParseErrorOf([&] {
            const DeclarationSummary summary(c.entries, 2026, c.manual);
            // Both the making of the summary and the reading of the line are inside the call, so a
            // refusal from either is caught. The line read must not be a blank one, as value()
            // would then throw for another reason.
            outcome = std::to_string(summary.value(c.line).value());
        });
        // When nothing was refused the figure is compared, otherwise the text of the refusal, so
        // one column of the table can hold either.
        EXPECT_EQ(refusal == kAccepted ? outcome : refusal, c.outcome);
    }
}

// The tables show each row's year total, so a year past 64 bits is refused
// while the table is made, not drawn as a wrapped figure.
TEST(AnnualTableTest, AYearTotalPast64BitsIsRefusedWhenTheTableIsMade) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string outcome;
    };
    // In the third case each label fits by itself and their sum for the year does not. In the last
    // the balance starts at -kHalf, reaches kHalf - 1 in March and kHalf in April, all within
    // range, but the year's own result is kTop + 1.
    const std::vector<Case> cases{
        {"two months at 64 bits",
         {bookEntry(true, kTop - 1, "売上（収入）金額", 2026, 3), bookEntry(true, 1, "雑収入", 2026, 4)},
         std::to_string(kTop)},
        // Balances that stay within 64 bits while a row's year does not.
        {"one label over two months",
         {bookEntry(true, kHalf, "売上（収入）金額", 2026, 3), bookEntry(false, kHalf, "雑費", 2026, 3),
          bookEntry(true, kHalf, "売上（収入）金額", 2026, 4), bookEntry(false, kHalf, "雑費", 2026, 4)},
         kOverflowText},
        {"expenses over two labels",
         {bookEntry(false, kHalf, "雑費", 2026, 3), bookEntry(false, kHalf, "通信費", 2026, 4)}, kOverflowText},
        {"results of two months",
         {bookEntry(false, kHalf, "雑費", 2025), bookEntry(true, kTop, "売上（収入）金額", 2026, 3),
          bookEntry(false, -1, "雑費", 2026, 4)},
         kOverflowText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        const std::string refusal = refusalOrParseErrorOf([&] {
            const AnnualTable table(c.entries, 2026, [](const Entry& e) { return e.category.value_or("?"); });
            // Position 11 is December, so this is the balance at the end of the year.
            outcome = std::to_string(table.accumulatedBalance[11]);
        });
        EXPECT_EQ(refusal == kAccepted ? outcome : refusal, c.outcome);
    }
}

TEST(AnnualTableTest, RunningBalancesCarryEarlierYearsAndLabelsKeepFirstOccurrence) {
    // The list is not in date order and reaches into the years on both sides. 2025 leaves 100 - 30
    // = 70 to carry in, and the 999 of 2027 must not show.
    const std::vector<Entry> entries{
        bookEntry(true, 50, "売上（収入）金額", 2026, 3), bookEntry(true, 100, "売上（収入）金額", 2025),
        bookEntry(false, 30, "雑費", 2025),              bookEntry(true, 999, "売上（収入）金額", 2027),
        bookEntry(false, 7, "雑費", 2026, 3),             bookEntry(false, 3, "通信費", 2026, 1),
        bookEntry(false, 2, "雑費", 2026, 12),
    };
    const AnnualTable table(entries, 2026, [](const Entry& e) { return e.category.value_or("?"); });
    EXPECT_EQ(table.income[2], 50);
    EXPECT_EQ(table.expense[2], 7);
    // Each month opens with the balance the month before closed on. January starts at 70 and loses
    // 3, giving 67; March adds 50 - 7 and gives 110; December takes off 2 and gives 108.
    const MonthlyAmounts previous{70, 67, 67, 110, 110, 110, 110, 110, 110, 110, 110, 110};
    const MonthlyAmounts accumulated{67, 67, 110, 110, 110, 110, 110, 110, 110, 110, 110, 108};
    EXPECT_EQ(table.previousBalance, previous);
    EXPECT_EQ(table.accumulatedBalance, accumulated);
    ASSERT_EQ(table.expenseByLabel.size(), 2u);
    // This label comes first by its place in the list, although the other one has the earlier
    // month of 2026.
    EXPECT_EQ(table.expenseByLabel[0].first, "雑費");
    EXPECT_EQ(table.expenseByLabel[0].second[11], 2);
    EXPECT_EQ(table.expenseByLabel[1].first, "通信費");
    ASSERT_EQ(table.incomeByLabel.size(), 1u);
}

} // namespace
} // namespace app
