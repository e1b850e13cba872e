/*
 * Checks what the white and blue tax mirrors calculate, where they print it, and how the preview
 * state pages through them. The white mirror is given a DeclarationSummary, the blue one takes
 * entries and typed inputs and has a summary of its own; both turn their values into positioned
 * fields for a page, which the tests look up by coordinates. A value that depends on something
 * unknown stays empty instead of counting it as zero, so many cases differ by a single missing
 * input. The layout tests hold printed fields to the places of their page, and the preview tests
 * compare the shown page with the mirror's own fields.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/mirror_preview_state.h"
#include "app/reports/white_tax_mirror.h"
#include "report_entries.h"

namespace app {
namespace {

using L = DeclarationLine;
using test::bookEntry;

// Compares coordinates with ==, so the expected position must come out as exactly the same double;
// a rounded one finds nothing. It returns a copy of the first match, or empty when nothing is
// printed there, which is how the tests check for a blank.
std::optional<MirrorField> fieldAt(const std::vector<MirrorField>& fields, double x, double y) {
    for (const auto& f : fields)
        if (f.x == x && f.y == y) return f;
    return std::nullopt;
}

TEST(MirrorFieldTest, NumbersAndFigureTexts) {
    // The smallest 64-bit value has no positive counterpart, so negating it before formatting
    // would overflow.
    const std::vector<std::pair<std::int64_t, std::string>> numbers{
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-50000, "-50,000"},
        {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(mirrorNumber(value), text);
    // A figure may use commas or dots, either width of yen mark and either minus sign. Empty text,
    // or a single letter or kanji among the digits, rules it out.
    for (std::string_view text : {"1,234", "-50,000", "¥ 1.000", "−￥10"}) EXPECT_TRUE(isFigureText(text)) << text;
    for (std::string_view text : {"", "7年", "Taro", "1,2a"}) EXPECT_FALSE(isFigureText(text)) << text;
    // The signed form is narrower: no yen mark, and a minus only in front.
    EXPECT_TRUE(isSignedDigitsText("-1,234"));
    EXPECT_FALSE(isSignedDigitsText("¥ 1"));
    EXPECT_FALSE(isSignedDigitsText("1-2"));
}

TEST(WhiteTaxMirrorTest, LinesStayBlankUntilEverythingTheyDependOnIsKnown) {
    const std::vector<Entry> classified{bookEntry(true, 1'000'000, "売上（収入）金額", 2025),
                                        bookEntry(false, 200'000, "旅費交通費", 2025)};
    auto with = [&](std::vector<Entry> extra) {
        extra.insert(extra.end(), classified.begin(), classified.end());
        return extra;
    };
    // A manual line missing from the map is unknown, while one mapped to 0 is known to be zero.
    // The two maps differ only in the family deduction.
    const ManualValues noFamily{{L::depreciation, 0}, {L::badDebt, 0}};
    const ManualValues all{{L::depreciation, 0}, {L::badDebt, 0}, {L::familyDeduction, 0}};
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        ManualValues manual;
        std::vector<L> blank, printed;
    };
    // An unclassified entry blanks the totals of its own side and the results built on them, and
    // leaves the other side's totals printed. An unclassified expense blanks the cost of sales as
    // well as the expense total. Pending bad debt blanks the expense total but not
    // otherExpenseTotal, and a pending family deduction reaches only the last result.
    const std::vector<Case> cases{
        {"unclassified income", with({bookEntry(true, 5, std::nullopt, 2025)}), all,
         {L::revenueTotal, L::grossResult, L::beforeDeduction, L::incomeResult},
         {L::costOfSales, L::expenseTotal, L::otherExpenseTotal}},
        {"unclassified expense", with({bookEntry(false, 5, std::nullopt, 2025)}), all,
         {L::purchaseSubtotal, L::costOfSales, L::otherExpenseTotal, L::expenseTotal, L::beforeDeduction},
         {L::revenueTotal}},
        {"family deduction pending", classified, noFamily, {L::incomeResult}, {L::beforeDeduction}},
        {"bad debt pending", classified, {{L::depreciation, 0}}, {L::badDebt, L::expenseTotal, L::beforeDeduction},
         {L::grossResult, L::otherExpenseTotal}},
        {"no entries on a line", classified, all, {L::purchases, L::wages}, {L::sales, L::ownUse, L::incomeResult}},
    };
    for (const auto& c : cases) {
        const WhiteTaxMirror mirror(DeclarationSummary(c.entries, 2025, c.manual), 2025);
        // value() gives an optional, so these lines ask whether a value is known and not whether
        // it is nonzero; a known 0 counts as printed.
        for (auto line : c.blank) EXPECT_FALSE(mirror.value(line)) << c.name << " " << lineInfo(line).name;
        for (auto line : c.printed) EXPECT_TRUE(mirror.value(line)) << c.name << " " << lineInfo(line).name;
    }
    const WhiteTaxMirror complete(DeclarationSummary(classified, 2025, all), 2025);
    // 1,000,000 of sales less 200,000 of travel, with the three manual lines at 0.
    EXPECT_EQ(complete.value(L::incomeResult), 800'000);
    // Own use is a known 0 without any entry, whereas purchases and wages without entries have no
    // value at all.
    EXPECT_EQ(complete.value(L::ownUse), 0);
}

TEST(WhiteTaxMirrorTest, PagesPlaceTheEraYearAndFiguresAtTheFormPositions) {
    const WhiteTaxMirror mirror(
        DeclarationSummary({bookEntry(true, 1'234'567, "売上（収入）金額", 2025), bookEntry(false, 60'000, "仕入金額", 2025)},
                           2025, {{L::depreciation, 150'000}, {L::badDebt, 0}, {L::familyDeduction, 0}}),
        2025, {7, {{"asset row", 10, 20, 30, 9}}});
    const auto page1 = mirror.fields(1);
    // 2025 is year 7 of the Reiwa era, 2025 - 2018. It does not come from the 7 passed with the
    // asset rows, which decides on the supplement.
    EXPECT_EQ(page1.front(), (MirrorField{"7", 338, 59, 42, 18}));
    EXPECT_EQ(fieldAt(page1, 195, 274.5 - 9), (MirrorField{"1,234,567", 195, 265.5, 151, 15}));
    // 1,234,567 less 60,000 of purchases and 150,000 of depreciation is 1,024,567, printed with
    // commas.
    EXPECT_EQ(fieldAt(page1, 508, 730 - 9)->text, mirrorNumber(1'234'567 - 60'000 - 150'000));
    EXPECT_FALSE(fieldAt(page1, 195, 529.0 - 9)); // wages: no entries
    // The exact count of 17 also catches a field printed at a position that no other check looks
    // at.
    EXPECT_EQ(page1.size(), 1u + 11 + 5); // lines without entries stay blank
    const auto page2 = mirror.fields(2);
    // Comparing whole lists fixes the order as well: the three amounts come first, then the asset
    // row just as it was passed in.
    EXPECT_EQ(page2, (std::vector<MirrorField>{{"1,234,567", 617, 179, 126, 15},
                                               {"60,000", 617, 345, 126, 15},
                                               {"150,000", 886, 591, 72, 15},
                                               {"asset row", 10, 20, 30, 9}}));
    EXPECT_TRUE(mirror.needsAssetSupplement());
    // 6 needs no supplement and 7 does. The blue mirror draws this border one higher, between 7
    // and 8.
    EXPECT_FALSE(WhiteTaxMirror(mirror.summary(), 2025, {6, {}}).needsAssetSupplement());
    EXPECT_EQ(WhiteTaxMirror::asset(2), "assets/tax/shiro-espelho-2.png");
}

// The statement of a blue year whose result before the deduction is 400,000.
std::vector<Entry> blueYear() {
    return {bookEntry(true, 600'000, "売上（収入）金額", 2025), bookEntry(false, 200'000, "通信費", 2025)};
}
const ManualValues blueManual{{L::depreciation, 0}, {L::badDebt, 0}};
// With these three known to be zero, the result before the deduction stays the 400,000 of
// blueYear(). Zero has to be typed: without the family salary, and with no such entry in the
// books, that result would be unknown.
const BlueInputs closing{{"reversals", 0}, {"allocations", 0}, {"familySalary", 0}};

// Works on a copy, so the shared closing inputs stay as they are; on a key present in both, the
// value from more wins.
BlueInputs plus(BlueInputs inputs, const BlueInputs& more) {
    for (const auto& [k, v] : more) inputs[k] = v;
    return inputs;
}

TEST(BlueTaxMirrorTest, DeductionFollowsTheConfirmedTier) {
    struct Case {
        BlueInputs inputs;
        std::vector<Entry> extra;
        // Kept optional so that a deduction of 0 and an unknown one compare as different.
        std::optional<std::int64_t> deduction, income;
        // Follows the limit when one is typed, and the deduction otherwise. 150,000 under a limit
        // of 100,000 gives false, 100,000 under a limit of 300,000 gives true, and 650,000 without
        // a limit gives true.
        bool requiresBalance;
    };
    // The deduction cannot exceed the result: 650,000 is cut to 400,000 and leaves an income of 0.
    // One above its limit, a negative one, or a limit of 300,000 leaves both deduction and income
    // unknown. In the loss case 600,000 - 200,000 - 900,000 is -500,000, so nothing is deducted
    // and the loss stays whole.
    const std::vector<Case> cases{
        {{{"deduction", 650'000}}, {}, 400'000, 0, true},
        {{{"deduction", 300'000}, {"deductionLimit", 550'000}}, {}, 300'000, 100'000, true},
        {{{"deduction", 150'000}, {"deductionLimit", 100'000}}, {}, std::nullopt, std::nullopt, false},
        {{{"deduction", 100'000}, {"deductionLimit", 300'000}}, {}, std::nullopt, std::nullopt, true},
        {{{"deduction", -1}, {"deductionLimit", 100'000}}, {}, std::nullopt, std::nullopt, false},
        {{{"deduction", 0}, {"deductionLimit", 0}}, {}, 0, 400'000, false},
        {{{"deduction", 100'000}, {"deductionLimit", 100'000}}, {bookEntry(false, 900'000, "雑費", 2025)}, 0, -500'000,
         false},
        {{}, {}, std::nullopt, std::nullopt, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto entries = blueYear();
        entries.insert(entries.end(), cases[i].extra.begin(), cases[i].extra.end());
        const BlueTaxMirror mirror(blueManual, {}, "Loja", plus(closing, cases[i].inputs), entries, 2025);
        EXPECT_EQ(mirror.deduction(), cases[i].deduction) << i;
        EXPECT_EQ(mirror.income(), cases[i].income) << i;
        EXPECT_EQ(mirror.requiresBalance(), cases[i].requiresBalance) << i;
    }
}

TEST(BlueTaxMirrorTest, FamilySalaryLeavesTheStatementAndAdjustsTheResult) {
    auto entries = blueYear();
    entries.push_back(bookEntry(false, 120'000, "専従者給与", 2025));
    // Has the same category as an expense of blueYear(), so the 200,000 expected for
    // communications shows that personal entries are left out.
    Entry personal = bookEntry(false, 99'999, "通信費", 2025);
    personal.usage = Usage::personal;
    entries.push_back(personal);
    // The typed family salary of 1 takes precedence over the 120,000 in the books: 400,000 + 10 -
    // 1 - 5 is 400,004.
    const BlueTaxMirror typed(blueManual, {}, "", {{"reversals", 10}, {"allocations", 5}, {"familySalary", 1}}, entries, 2025);
    EXPECT_EQ(typed.summary().value(L::communications), 200'000);
    EXPECT_EQ(typed.beforeDeduction(), 400'000 + 10 - 1 - 5);
    // Without a typed salary the books supply it, and 400,000 - 120,000 leaves 280,000.
    const BlueTaxMirror fromBooks(blueManual, {}, "", {{"reversals", 0}, {"allocations", 0}}, entries, 2025);
    EXPECT_EQ(fromBooks.familySalary(), 120'000);
    EXPECT_EQ(fromBooks.beforeDeduction(), 280'000);
    // The same books seen through a view, as the Prepare screen sees them.
    const app::EntryList list(entries);
    const BlueTaxMirror overView(blueManual, {}, "", {{"reversals", 0}, {"allocations", 0}},
                                 std::make_shared<const app::BlueMirrorEntries>(app::EntryView::whole(list), 2025));
    EXPECT_EQ(overView.familySalary(), 120'000);
    EXPECT_EQ(overView.beforeDeduction(), 280'000);
    EXPECT_EQ(overView.summary().value(L::communications), fromBooks.summary().value(L::communications));
    // With neither a typed salary nor an entry for it, the salary is unknown and not zero, and the
    // result before the deduction is unknown with it.
    const BlueTaxMirror none(blueManual, {}, "", {{"reversals", 0}, {"allocations", 0}}, blueYear(), 2025);
    EXPECT_FALSE(none.familySalary());
    EXPECT_FALSE(none.beforeDeduction());
}

TEST(BlueTaxMirrorTest, BalanceSheetSidesAndCompleteness) {
    BlueInputs inputs = closing;
    const BlueTaxMirror keysOnly(blueManual, {}, "", inputs, blueYear(), 2025);
    const auto keys = keysOnly.balanceKeys();
    // 25 accounts with an opening and a closing key each, then three single keys, make 53.
    ASSERT_EQ(keys.size(), 2 * (17 + 8) + 3u);
    EXPECT_EQ(keys.front(), "asset.cash.opening");
    EXPECT_EQ(keys[1], "asset.cash.closing");
    EXPECT_EQ(keys.back(), "ownerDeposits");
    // Fills the accounts with 0 before the real figures are set, because one that is not typed is
    // unknown and would leave its side's total empty. Run after the figures, this loop would wipe
    // them out.
    for (const auto& key : keys) inputs[key] = 0;
    // Opening: cash 700,000 + land 300,000 = loans 400,000 + capital 600,000, so both sides reach
    // 1,000,000.
    inputs["asset.cash.opening"] = 700'000;
    inputs["asset.land.opening"] = 300'000;
    inputs["liability.loans.opening"] = 400'000;
    inputs["capital"] = 600'000;
    // Closing: cash 1,300,000 + drawings 100,000 = loans 400,000 + capital + contributions 0 + result 400,000.
    inputs["asset.cash.closing"] = 1'300'000;
    inputs["ownerWithdrawals"] = 100'000;
    inputs["liability.loans.closing"] = 400'000;
    // No deduction is typed, and the sheet is complete all the same: its closing side uses the
    // result before the deduction.
    const BlueTaxMirror mirror(blueManual, {}, "", inputs, blueYear(), 2025);
    EXPECT_EQ(mirror.assetTotal("opening"), 1'000'000);
    EXPECT_EQ(mirror.liabilityTotal("opening"), 1'000'000);
    EXPECT_EQ(mirror.assetTotal("closing"), 1'400'000);
    EXPECT_EQ(mirror.liabilityTotal("closing"), 1'400'000);
    EXPECT_TRUE(mirror.balanceComplete());
    EXPECT_TRUE(mirror.balanced());

    auto unbalanced = inputs;
    // A single yen of deposits makes the closing liabilities 1,400,001 against assets of
    // 1,400,000; no difference is tolerated.
    unbalanced["ownerDeposits"] = 1;
    EXPECT_FALSE(BlueTaxMirror(blueManual, {}, "", unbalanced, blueYear(), 2025).balanced());
    auto withUnclassified = blueYear();
    // Even 1 yen without a category makes the year's result unknown, and the closing side depends
    // on that result.
    withUnclassified.push_back(bookEntry(false, 1, std::nullopt, 2025));
    EXPECT_FALSE(BlueTaxMirror(blueManual, {}, "", inputs, withUnclassified, 2025).balanceComplete());
    auto missing = inputs;
    // One missing closing account empties only the closing total of its side; the opening total is
    // still known.
    missing.erase("liability.allowance.closing");
    const BlueTaxMirror incomplete(blueManual, {}, "", missing, blueYear(), 2025);
    EXPECT_FALSE(incomplete.balanceComplete());
    EXPECT_FALSE(incomplete.liabilityTotal("closing"));
    EXPECT_EQ(incomplete.liabilityTotal("opening"), 1'000'000);
}

TEST(BlueTaxMirrorTest, CustomersPage3ListsTheFourLargestAndSumsTheRest) {
    std::vector<Entry> entries;
    // The spaces around the second name must be trimmed. The fourth name has 23 characters and is
    // cut to 21 and an ellipsis, 22 in all.
    const std::vector<std::pair<std::string, std::int64_t>> customers{
        {"Cliente A", 50}, {"  Cliente B ", 40}, {"Cliente C", 30}, {"一二三四五六七八九十一二三四五六七八九十一二三", 20},
        {"Cliente E", 10}, {"Cliente F", 5}};
    for (const auto& [name, amount] : customers) {
        entries.push_back(bookEntry(true, amount, "売上（収入）金額", 2025));
        entries.back().contact = name;
    }
    entries.push_back(bookEntry(true, 1000, "その他の収入", 2025));
    entries.push_back(bookEntry(true, 7, "売上（収入）金額", 2025)); // no contact
    const BlueTaxMirror mirror({{L::depreciation, 77}}, {}, "", {}, entries, 2025);
    const auto page3 = mirror.fields(3);
    EXPECT_EQ(fieldAt(page3, 42, 58)->text, "Cliente A");
    EXPECT_EQ(fieldAt(page3, 42, 88)->text, "Cliente B");
    EXPECT_EQ(fieldAt(page3, 42, 148)->text, "一二三四五六七八九十一二三四五六七八九十一…");
    EXPECT_EQ(fieldAt(page3, 644, 147)->text, "20");
    // The two smallest customers give 10 + 5 = 15, and the row comes to 1,022. With the four
    // listed customers at 50 + 40 + 30 + 20 = 140 the total is 1,162.
    EXPECT_EQ(fieldAt(page3, 644, 169)->text, mirrorNumber(15 + 7 + 0 + 1000)); // rest + no contact + ownUse + other
    EXPECT_EQ(fieldAt(page3, 644, 187)->text, mirrorNumber(1162));            // revenue total
    EXPECT_EQ(fieldAt(page3, 644, 339)->text, "0");                           // purchases: others sum, always printed
    EXPECT_EQ(fieldAt(page3, 853, 632)->text, "77");
    EXPECT_TRUE(BlueTaxMirror({}, {8, {}}, "", {}, entries, 2025).needsAssetSupplement());
    EXPECT_FALSE(BlueTaxMirror({}, {7, {}}, "", {}, entries, 2025).needsAssetSupplement());
}

TEST(BlueTaxMirrorTest, PagesPrintMonthsAlwaysAndTheBalanceWhenKnown) {
    auto entries = blueYear();
    // Raises the result to 400,011 and puts an amount in the last month, while the other entries
    // fall in June.
    entries.push_back(bookEntry(true, 11, "売上（収入）金額", 2025, 12, 31));
    const BlueTaxMirror mirror(blueManual, {}, "Loja Aoi", plus(closing, {{"deduction", 650'000}, {"capital", -5}}),
                               entries, 2025);
    const auto page1 = mirror.fields(1);
    EXPECT_EQ(page1[0], (MirrorField{"7", 370, 43, 48, 22}));
    EXPECT_EQ(page1[1], (MirrorField{"Loja Aoi", 495, 191, 100, 11}));
    EXPECT_EQ(fieldAt(page1, 930, 565)->text, "400,011"); // the deduction, limited to the result
    EXPECT_EQ(fieldAt(page1, 930, 591)->text, "0");
    const auto page2 = mirror.fields(2);
    // Months start at 141 and step by 23.6: June is five steps down and December eleven.
    EXPECT_EQ(fieldAt(page2, 100, 141 + 23.6 * 5)->text, "600,000");
    EXPECT_EQ(fieldAt(page2, 100, 141 + 23.6 * 11)->text, "11");
    // January has no purchases and still prints a 0, unlike a line without entries on the white
    // form.
    EXPECT_EQ(fieldAt(page2, 294, 141)->text, "0");
    EXPECT_TRUE(fieldAt(page2, 975, 671)); // the deduction's row when the balance sheet is required
    const auto page4 = mirror.fields(4);
    // Capital is a single input without opening and closing keys, and it is printed in two places.
    EXPECT_EQ(fieldAt(page4, 550, 675)->text, "-5");
    EXPECT_EQ(fieldAt(page4, 667, 675)->text, "-5");
    EXPECT_FALSE(fieldAt(page4, 202, 719)); // totals blank while accounts are missing
    // Asset rows step by 22.3 from 184, so the inventory, seven steps down, stands at 340.1.
    EXPECT_EQ(fieldAt(page4, 202, 7 * 22.3 + 184)->text, "0"); // the inventory is always known
    EXPECT_FALSE(fieldAt(page4, 202, 184));                    // cash: not typed
    // A page beyond the fourth gives an empty list and no error.
    EXPECT_TRUE(mirror.fields(5).empty());
    EXPECT_EQ(BlueTaxMirror::asset(4), "assets/tax/ao-espelho-4.png");
}

TEST(BlueTaxMirrorTest, VehicleStockIsAddedToTheInventoryInputs) {
    const std::string car = "veiculo-" + std::string(32, 'c');
    const std::vector<Entry> entries{
        test::vehicleEntry(car, "purchase", 500'000, true, core::DateTime::local(2025, 3, 1))};
    // Only the opening inventory is typed. No vehicle was in stock then, so it stays 10; the car
    // bought in March and not sold adds its 500,000 to a closing value that nobody typed. inputs()
    // shows the figures after this addition.
    const BlueTaxMirror mirror({}, {}, "", {{"asset.inventory.opening", 10}}, entries, 2025);
    EXPECT_EQ(mirror.inputs().at("asset.inventory.opening"), 10);
    EXPECT_EQ(mirror.inputs().at("asset.inventory.closing"), 500'000);
}

} // namespace
} // namespace app

namespace app {
namespace {

// Every field a fully known mirror prints lies on a place of its page
// layout, which is what the stand-in page images draw.
TEST(MirrorLayoutTest, EveryPrintedFieldHasItsPlaceOnThePageLayout) {
    // Compares position, width and size exactly; the text plays no part.
    const auto onLayout = [](const MirrorField& f, const std::vector<MirrorSlot>& places) {
        return std::any_of(places.begin(), places.end(), [&](const MirrorSlot& s) {
            return s.x == f.x && s.y == f.y && s.width == f.width && s.size == f.size;
        });
    };
    std::vector<Entry> entries;
    for (auto line : declarationLines())
        if (isEntryLine(line)) {
            // Gives each entry line an amount so that nothing stays blank for lack of entries. The
            // dereference needs income to be set on such a line.
            entries.push_back(bookEntry(*lineInfo(line).income, 1000, std::string(lineInfo(line).japanese), 2025));
            entries.back().contact = "Cliente";
        }
    ManualValues manual;
    for (auto line : declarationLines())
        if (isManualLine(line)) manual[line] = 10;
    const WhiteTaxMirror white(DeclarationSummary(entries, 2025, manual), 2025);
    BlueInputs inputs{{"reversals", 1}, {"allocations", 1}, {"familySalary", 1}, {"deduction", 100'000}};
    // This mirror serves only to list the balance keys, which then get a value for the mirror
    // under test. The sheet need not balance here; the accounts just have to be known for their
    // fields to print.
    const BlueTaxMirror probe(manual, {}, "Loja", inputs, entries, 2025);
    for (const auto& key : probe.balanceKeys()) inputs[key] = 1;
    const BlueTaxMirror blue(manual, {}, "Loja", inputs, entries, 2025);
    for (int page = 1; page <= 2; ++page) {
        const auto fields = white.fields(page);
        // Equal counts mean that no place on the white pages is left unfilled. The blue pages are
        // checked in one direction only: what prints has a place, but a place may stay empty.
        EXPECT_EQ(fields.size(), WhiteTaxMirror::layout(page).size());
        for (const auto& f : fields) EXPECT_TRUE(onLayout(f, WhiteTaxMirror::layout(page))) << page << " " << f.x << "," << f.y;
    }
    for (int page = 1; page <= 4; ++page)
        for (const auto& f : blue.fields(page))
            EXPECT_TRUE(onLayout(f, BlueTaxMirror::layout(page))) << page << " " << f.x << "," << f.y;
}

// On the stand-in pages nothing covers anything else: the notice that they
// are not the official form and the source line stay clear of every place a
// mirror prints, and each place's label stands clear of every value.
TEST(MirrorLayoutTest, StandInNoticeLabelsAndValuesNeverOverlap) {
    std::vector<std::pair<std::string, std::vector<MirrorSlot>>> pages;
    for (int page = 1; page <= 2; ++page) pages.emplace_back("white " + std::to_string(page), WhiteTaxMirror::layout(page));
    for (int page = 1; page <= 4; ++page) pages.emplace_back("blue " + std::to_string(page), BlueTaxMirror::layout(page));
    EXPECT_FALSE(mirrorStandInNotice.overlaps(mirrorSourceLine));
    for (const auto& [name, slots] : pages) {
        SCOPED_TRACE(name);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const MirrorSlot& slot = slots[i];
            // The label's box is worked out from the whole list of slots, not from its own slot
            // alone, so moving one slot can shift the label of another.
            for (const MirrorBox& part : {mirrorSlotBox(slot), mirrorSlotLabelBox(slot, slots)}) {
                EXPECT_FALSE(part.overlaps(mirrorStandInNotice)) << slot.label;
                EXPECT_FALSE(part.overlaps(mirrorSourceLine)) << slot.label;
            }
            // Runs over the whole list and not just the later slots, because the check is
            // one-sided: the label of one slot against the value of another. A label is not
            // compared with its own value.
            for (std::size_t j = 0; j < slots.size(); ++j) {
                if (j == i) continue;
                EXPECT_FALSE(mirrorSlotLabelBox(slot, slots).overlaps(mirrorSlotBox(slots[j])))
                    << slot.label << " under " << slots[j].label;
            }
        }
    }
}

// The white preview pages through its two pages, stays on its page choice
// while an output runs, and refuses a second output and the close meanwhile.
TEST(MirrorPreviewStateTest, WhitePagesAndBusyOutput) {
    // The manual values lack the family deduction; that only blanks the last result and does not
    // keep the preview from opening.
    const WhiteTaxMirror mirror(DeclarationSummary(blueYear(), 2025, blueManual), 2025);
    MirrorPreviewState state = MirrorPreviewState::white(mirror);
    EXPECT_FALSE(state.isBlue());
    EXPECT_EQ(state.title(), "Espelho · 白色申告");
    EXPECT_EQ(state.heading(), "収支内訳書 · 2025");
    EXPECT_FALSE(state.warning());
    EXPECT_EQ(state.pageLabels(), (std::vector<std::string>{"Página 1", "Página 2"}));
    EXPECT_EQ(state.source(), whiteMirrorSource() + "\n" + whiteMirrorSourceUrl());
    EXPECT_EQ(state.stampColour(), 0xFF073963u);
    ASSERT_EQ(state.page(), 1);
    EXPECT_EQ(state.shownPage().fields, mirror.fields(1));
    EXPECT_EQ(state.shownPage().image, WhiteTaxMirror::asset(1));
    // Pages count from 1, and a refused choice leaves the current page as it was.
    for (const int refused : {0, 3}) EXPECT_FALSE(state.choosePage(refused)) << refused;
    EXPECT_EQ(state.page(), 1);

    ASSERT_TRUE(state.beginOutput());
    EXPECT_FALSE(state.beginOutput()) << "one output at a time";
    EXPECT_FALSE(state.outputEnabled());
    // mayClose() decides whether closing happens, closeEnabled() only whether the control looks
    // active; on the white preview the two differ during an output.
    EXPECT_FALSE(state.mayClose());
    EXPECT_TRUE(state.closeEnabled()) << "the white close stays active and does nothing";
    EXPECT_TRUE(state.pageChoiceEnabled());
    EXPECT_TRUE(state.choosePage(2));
    EXPECT_EQ(state.shownPage().fields, mirror.fields(2));
    // The new state passed in is on page 1 with no output running, so the page and the busy flag
    // checked next must come from the old state.
    state.retranslateFrom(MirrorPreviewState::white(mirror));
    EXPECT_EQ(state.page(), 2) << "a language change keeps the page";
    EXPECT_TRUE(state.busy()) << "and the running output";
    state.endOutput();
    EXPECT_TRUE(state.outputEnabled());
    EXPECT_TRUE(state.mayClose());
}

// The blue preview warns of a balance sheet that a deduction above 100,000
// needs and that is not balanced; its page choice and close wait for an output.
TEST(MirrorPreviewStateTest, BluePagesBalanceWarningAndBusyControls) {
    BlueInputs balancedInputs = plus(closing, {{"deduction", 650'000}});
    // Zeros complete the sheet and balance its opening. The closing side still carries the year's
    // result before the deduction, 400,000, although the income after a deduction of 650,000 is 0;
    // the cash has to match that figure.
    for (const auto& key : BlueTaxMirror(blueManual, {}, "", balancedInputs, blueYear(), 2025).balanceKeys())
        balancedInputs[key] = 0;
    balancedInputs["asset.cash.closing"] = 400'000; // the year's result, kept in cash
    struct Case {
        const char* name;
        BlueInputs inputs;
        bool warned;
    };
    // The last sheet is as empty as the first, but a limit of 100,000 does not require a balance,
    // so nothing is warned of.
    const std::vector<Case> cases{
        {"required, nothing filled", plus(closing, {{"deduction", 650'000}}), true},
        {"required and balanced", balancedInputs, false},
        {"not required", plus(closing, {{"deduction", 100'000}, {"deductionLimit", 100'000}}), false},
    };
    for (const auto& c : cases) {
        const BlueTaxMirror mirror(blueManual, {}, "Loja", c.inputs, blueYear(), 2025);
        const MirrorPreviewState state = MirrorPreviewState::blue(mirror);
        // ASSERT ends the test on a mismatch, so the warning is dereferenced below only when there
        // is one.
        ASSERT_EQ(state.warning().has_value(), c.warned) << c.name;
        if (c.warned) {
            EXPECT_EQ(*state.warning(),
                      "Balanço pendente de preenchimento ou conferência. Confira os totais de abertura e fechamento.");
        }
    }

    const BlueTaxMirror mirror(blueManual, {}, "Loja", plus(closing, {{"deduction", 650'000}}), blueYear(), 2025);
    MirrorPreviewState state = MirrorPreviewState::blue(mirror);
    EXPECT_EQ(state.title(), "Espelho · 青色申告");
    EXPECT_EQ(state.heading(), "青色申告決算書 · 2025");
    EXPECT_EQ(state.pageCount(), 4);
    EXPECT_EQ(state.pageLabels().back(), "Página 4");
    EXPECT_EQ(state.source(), "Fonte: 国税庁 · Modelo geral R5+\n" + whiteMirrorSourceUrl());
    EXPECT_FALSE(state.stampColour()) << "the text colour";
    EXPECT_EQ(state.pageAt(1).stamp.width, 99);
    EXPECT_EQ(state.pageAt(4).stamp.x, 982);
    // Ends on page 4, the page that the choice refused during the output must leave in place.
    for (int page = 1; page <= 4; ++page) {
        ASSERT_TRUE(state.choosePage(page));
        EXPECT_EQ(state.shownPage().fields, mirror.fields(page)) << page;
        EXPECT_EQ(state.shownPage().image, BlueTaxMirror::asset(page));
    }
    ASSERT_TRUE(state.beginOutput());
    EXPECT_FALSE(state.pageChoiceEnabled());
    EXPECT_FALSE(state.choosePage(1));
    EXPECT_EQ(state.page(), 4);
    EXPECT_FALSE(state.closeEnabled());
    state.endOutput();
    EXPECT_TRUE(state.choosePage(1));
}

} // namespace
} // namespace app
