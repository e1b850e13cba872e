/*
 * Checks the path of a blue-return record from stored extensions to an editable value and back.
 * openAoiro combines the extensions with the calculator's figures into an AoiroWorking, which
 * holds the extensions, the aoiro map and the chosen regime; saveAoiro turns that into new
 * extensions or throws. Most tests start from one map that the calculator accepts and alter a few
 * fields, so the amounts expected later depend on that map staying balanced. The remaining tests
 * cover the line tables, the preview figures, the text field checks and the choice of wage
 * entries.
 */
#include "app/sections/etax_aoiro_record.h"

#include <gtest/gtest.h>

#include <set>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// The table key is copied into a std::string to index the map. Each line gets an explicit zero, so
// an accepted sheet names the whole table and a test can overwrite one line without leaving the
// others absent. A key repeated in the table would silently collapse here.
Json zeroLines(const std::vector<AoiroBalanceLine>& lines) {
    Json map = Json::object();
    for (const AoiroBalanceLine& line : lines) map[std::string(line.key)] = 0;
    return map;
}

// A blue return at 650,000 the calculator accepts for a business income of
// 3,000,000: one family worker (600,000 deductible), a collective provision
// of 55,000 and a business balance sheet that closes on 2,345,000.
Json acceptedAoiro() {
    Json opening{{"assets", zeroLines(aoiroAssetLines())}, {"liabilities", zeroLines(aoiroLiabilityLines())},
                 {"capital", 1000000}};
    // The opening sheet closes on its own: cash of 1,000,000 against capital of 1,000,000, with
    // the liabilities at zero.
    opening["assets"]["cash"] = 1000000;
    // Copying the opening sheet carries its capital over, so both phases keep 1,000,000 and the
    // year's result appears only as the closing difference.
    Json closing = opening;
    closing["assets"]["cash"] = 3400000;
    closing["assets"]["accounts_receivable"] = 1000000;
    // Closing assets are 3,400,000 + 1,000,000 = 4,400,000. Taking off liabilities of 1,055,000
    // and capital of 1,000,000 leaves 2,345,000, which equals 3,000,000 - 600,000 - 55,000.
    // Changing one of these amounts, the salary or the provision means changing the others too, or
    // the sheet stops closing.
    closing["liabilities"]["allowance"] = 55000;
    closing["liabilities"]["accounts_payable"] = 1000000;
    // The worker carries ledger_entry_ids although already_in_expenses is false. The calculator
    // accepts that, and the cleaning tests rely on the leftover list to show that it is dropped.
    return {
        {"deduction", 650000}, {"approval_confirmed", true}, {"business_activity", true},
        {"rental_business_scale", false}, {"double_entry", true}, {"on_time", true}, {"balance_attached", true},
        {"electronic_route", "etax"}, {"electronic_requirement_confirmed", true},
        {"workers", Json::array({{{"id", "BLUE-1"}, {"name", "Hanako"}, {"birth", "1990-04-01"}, {"relation", "妻"},
                                  {"months", 12}, {"salary", 600000}, {"bonus", 0}, {"notified_limit", 600000},
                                  {"withholding", 0}, {"same_household", true}, {"exclusive", true},
                                  {"notification_filed", true}, {"reasonable_salary_confirmed", true},
                                  {"already_in_expenses", false}, {"ledger_entry_ids", Json::array({"e1"})}}})},
        {"provision", {{"mode", "collective"}, {"prior_reversal", 0}, {"prior_already_in_income", false},
                       {"addition_already_in_misc", false}, {"eligible_receivables", 1000000}, {"requested", 55000},
                       {"financial_business", false}, {"eligible_confirmed", true}, {"assessments", Json::array()}}},
        {"balance", {{"opening", opening}, {"closing", closing}}},
        {"balance_reviewed", true}, {"prior_losses", Json::array()},
    };
}

// hasBusiness is set whatever the income, so a test about a missing business has to clear the flag
// itself.
AoiroFigures business(std::int64_t income = 3000000) {
    AoiroFigures figures;
    figures.businessIncome = income;
    figures.hasBusiness = true;
    return figures;
}

TEST(AoiroTables, BalanceLinesAreTheOnesTheCalculatorReadsWithBothLabels) {
    ASSERT_EQ(aoiroAssetLines().size(), 17u);
    ASSERT_EQ(aoiroLiabilityLines().size(), 8u);
    // Taking the addresses lets one loop visit both tables without copying them.
    for (const auto* lines : {&aoiroAssetLines(), &aoiroLiabilityLines()}) {
        // The set is renewed for each side: a key may appear among both assets and liabilities,
        // but twice on one side would make two lines share one amount in the sheet.
        std::set<std::string_view> keys;
        for (const AoiroBalanceLine& line : *lines) {
            EXPECT_TRUE(keys.insert(line.key).second) << line.key;
            const PickedText label = line.label();
            EXPECT_FALSE(label.portuguese.empty()) << line.key;
            EXPECT_NE(label.portuguese, label.japanese) << line.key;
            EXPECT_EQ(label.japanese.find('|'), std::string_view::npos);
        }
    }
    // "loans" is on both sides with its own meaning on each.
    EXPECT_EQ(aoiroAssetLines()[9].label().japanese, "貸付金");
    EXPECT_EQ(aoiroLiabilityLines()[2].label().japanese, "借入金");
    // A sheet holding every line of the tables is one the calculator takes.
    AoiroWorking working{Json::object(), acceptedAoiro(), "650000"};
    EXPECT_NO_THROW(saveAoiro(working, business()));
    EXPECT_EQ(aoiroRegimes().size(), 4u);
    EXPECT_EQ(aoiroLossActions().front().value, "carryforward");
}

// The table covers the order of choice. An active map decides even when blue is not preferred; a
// parked map decides only when it is; and blue without a stored deduction falls to 100000, whether
// the parked map lacks the figure or there is no map at all.
TEST(AoiroOpening, RegimeFollowsTheActiveMapThenTheParkedOneWhenBlueIsPreferred) {
    const Json parked{{"aoiro_inactive", {{"deduction", 650000}, {"approval_confirmed", true}}}};
    struct Case {
        Json extensions;
        bool preferBlue;
        std::string regime;
    } cases[] = {
        {Json::object(), false, "shiroiro"},
        {Json::object(), true, "100000"},
        {parked, false, "shiroiro"},
        {parked, true, "650000"},
        {{{"aoiro_inactive", {{"approval_confirmed", true}}}}, true, "100000"},
        {{{"aoiro", {{"deduction", 550000}}}}, false, "550000"},
    };
    for (const Case& c : cases) {
        AoiroFigures figures;
        figures.preferBlue = c.preferBlue;
        const AoiroWorking working = openAoiro(c.extensions, figures);
        EXPECT_EQ(working.regime, c.regime) << c.extensions.dump();
        // The parked content is opened even when the regime stays shiroiro, so a user who later
        // switches to blue finds the earlier answers again.
        if (c.extensions.contains("aoiro_inactive")) {
            EXPECT_EQ(working.aoiro["approval_confirmed"], true);
        }
        // Fields missing from the stored map are filled on opening, including the nested
        // provision, so code that reads the working map finds a value there.
        EXPECT_EQ(working.aoiro["business_activity"], false);
        EXPECT_EQ(working.aoiro["rental_business_scale"], false);
        EXPECT_EQ(working.aoiro["provision"]["financial_business"], false);
        EXPECT_TRUE(working.aoiro["workers"].is_array());
    }
    // A business with income is a business activity whatever was stored.
    const AoiroWorking withIncome = openAoiro({{"aoiro", {{"business_activity", false}}}}, business(1));
    EXPECT_EQ(withIncome.aoiro["business_activity"], true);
}

TEST(AoiroOpening, BookFiguresOverwriteTheBusinessSheetsFixedAssetsOfTheirPhasesOnly) {
    Json stored = acceptedAoiro();
    stored["balance"]["opening"]["assets"]["machines"] = 999;
    stored["balance"]["closing"]["assets"]["machines"] = 777;
    stored["rental_balance"] = stored["balance"];
    AoiroFigures figures = business();
    // Only the opening phase is given and land is left out of it. One call thus shows the replaced
    // value (999 becomes 120000), an unnamed fixed asset reset to or left at 0, and the untouched
    // closing value of 777.
    figures.bookBalances = {{"opening", {{"machines", 120000}, {"vehicles", 80000}}}};
    const Json given{{"aoiro", stored}, {"rental", nullptr}};
    const AoiroWorking working = openAoiro(given, figures);
    const Json& opening = working.aoiro["balance"]["opening"]["assets"];
    EXPECT_EQ(opening["machines"], 120000);
    EXPECT_EQ(opening["vehicles"], 80000);
    EXPECT_EQ(opening["land"], 0);
    EXPECT_EQ(opening["cash"], 1000000);
    EXPECT_EQ(working.aoiro["balance"]["closing"]["assets"]["machines"], 777);
    // The rental sheet started as a copy of the business sheet, so 999 here proves that the book
    // figures did not reach it.
    EXPECT_EQ(working.aoiro["rental_balance"]["opening"]["assets"]["machines"], 999);
    // The caller's extensions still read 999: opening works on its own copy.
    EXPECT_EQ(given["aoiro"]["balance"]["opening"]["assets"]["machines"], 999);
}

TEST(AoiroHiddenFields, LevelAndModesDecideWhatIsKept) {
    Json aoiro = acceptedAoiro();
    aoiro["provision"]["assessments"] = Json::array({{{"id", "DEBT-1"}}});
    // BLUE-2 and BLUE-3 both have their pay already in the expenses and differ in the activity.
    // The rental worker loses the entry list and the one with no activity named keeps it, while
    // BLUE-1 loses its list because the pay is not yet in the expenses.
    aoiro["workers"].push_back({{"id", "BLUE-2"}, {"activity", "rental"}, {"already_in_expenses", true},
                                {"ledger_entry_ids", Json::array({"e2"})}});
    aoiro["workers"].push_back({{"id", "BLUE-3"}, {"already_in_expenses", true}, {"ledger_entry_ids", Json::array({"e3"})}});

    Json at650 = aoiroWithoutHiddenFields(aoiro);
    EXPECT_TRUE(at650.contains("electronic_route"));
    // The mode is still collective, so the individual assessments go and the requested amount
    // stays.
    EXPECT_TRUE(at650["provision"]["assessments"].empty());
    EXPECT_EQ(at650["provision"]["requested"], 55000);
    EXPECT_FALSE(at650["workers"][0].contains("ledger_entry_ids"));
    EXPECT_FALSE(at650["workers"][1].contains("ledger_entry_ids"));
    EXPECT_EQ(at650["workers"][2]["ledger_entry_ids"], Json::array({"e3"}));

    // From here the same source map is changed step by step, and each cleaned copy reflects the
    // changes made so far. The individual mode set here therefore still holds at 100000.
    aoiro["deduction"] = 550000;
    aoiro["provision"]["mode"] = "individual";
    aoiro["provision"]["financial_business"] = true;
    const Json at550 = aoiroWithoutHiddenFields(aoiro);
    EXPECT_FALSE(at550.contains("electronic_route"));
    EXPECT_FALSE(at550.contains("electronic_requirement_confirmed"));
    EXPECT_TRUE(at550.contains("double_entry"));
    EXPECT_FALSE(at550["provision"].contains("requested"));
    EXPECT_FALSE(at550["provision"].contains("eligible_confirmed"));
    // This flag is reset to false instead of being removed, unlike requested and
    // eligible_confirmed.
    EXPECT_EQ(at550["provision"]["financial_business"], false);
    EXPECT_EQ(at550["provision"]["assessments"].size(), 1u);

    aoiro["deduction"] = 100000;
    const Json at100 = aoiroWithoutHiddenFields(aoiro);
    for (const char* key : {"double_entry", "on_time", "balance_attached", "balance_reviewed"}) {
        EXPECT_FALSE(at100.contains(key)) << key;
    }
    EXPECT_TRUE(at100.contains("balance")); // taken off by the save, not here
    EXPECT_EQ(aoiro["provision"]["requested"], 55000); // a copy
}

TEST(AoiroSave, WhiteParksTheMapAsEditedAndBlueSavesItCleaned) {
    AoiroWorking white{{{"aoiro", {{"deduction", 100000}}}, {"rental", {{"x", 1}}}}, acceptedAoiro(), "shiroiro"};
    const Json parked = saveAoiro(white, business());
    EXPECT_FALSE(parked.contains("aoiro"));
    // The parked map equals the accepted one in full, including the worker's ledger_entry_ids that
    // a blue save would remove, so nothing typed is lost by going to white.
    EXPECT_EQ(parked["aoiro_inactive"], acceptedAoiro());
    EXPECT_EQ(parked["rental"], (Json{{"x", 1}}));

    // A working map without a deduction does not replace what was parked before: the stored map
    // with 550000 survives and the new approval_confirmed is not merged into it.
    AoiroWorking noLevel{{{"aoiro_inactive", {{"deduction", 550000}}}}, {{"approval_confirmed", true}}, "shiroiro"};
    EXPECT_EQ(saveAoiro(noLevel, business())["aoiro_inactive"], (Json{{"deduction", 550000}}));

    AoiroWorking blue{{{"aoiro_inactive", {{"deduction", 550000}}}}, acceptedAoiro(), "650000"};
    // The erase spells out the precondition. With no loss_action in the map, the save fills in
    // carryforward, the value that also heads the list of loss actions.
    blue.aoiro.erase("loss_action");
    const Json saved = saveAoiro(blue, business());
    // Saving as blue removes the older parked map, so the two maps do not remain side by side.
    EXPECT_FALSE(saved.contains("aoiro_inactive"));
    EXPECT_EQ(saved["aoiro"]["deduction"], 650000);
    EXPECT_EQ(saved["aoiro"]["loss_action"], "carryforward");
    EXPECT_FALSE(saved["aoiro"]["workers"][0].contains("ledger_entry_ids"));
    EXPECT_FALSE(saved["aoiro"].contains("rental_balance"));
}

TEST(AoiroSave, LowestLevelDropsTheSheetsAndTheRentalSheetNeedsBothActivities) {
    Json aoiro = acceptedAoiro();
    aoiro["rental_balance"] = aoiro["balance"];
    AoiroWorking low{Json::object(), aoiro, "100000"};
    const Json saved = saveAoiro(low, business());
    for (const char* key : {"balance", "rental_balance", "double_entry", "on_time", "balance_attached",
                            "balance_reviewed", "electronic_route"}) {
        EXPECT_FALSE(saved["aoiro"].contains(key)) << key;
    }
    // The working map keeps both sheets for a later change of level.
    EXPECT_TRUE(low.aoiro.contains("balance"));
    EXPECT_TRUE(low.aoiro.contains("rental_balance"));

    // Rental at business scale with a business: the rental sheet is checked
    // (and kept); it does not close here, so the calculator refuses.
    AoiroWorking both{Json::object(), aoiro, "650000"};
    both.aoiro["rental_business_scale"] = true;
    // Cash of 1 leaves closing assets of 1,000,001 against liabilities and capital of 2,055,000,
    // so the rental sheet cannot hold a profit like the business one. The refusal shows that the
    // sheet was passed on and not dropped.
    both.aoiro["rental_balance"]["closing"]["assets"]["cash"] = 1;
    EXPECT_THROW(saveAoiro(both, business()), core::FormatException);
    EXPECT_EQ(both.aoiro["deduction"], 650000);
}

TEST(AoiroSave, UnconfirmedBooksRefuseBlueButNotWhite) {
    AoiroFigures figures = business();
    figures.booksConfirmed = false;
    AoiroWorking blue{Json::object(), acceptedAoiro(), "650000"};
    try {
        saveAoiro(blue, figures);
        // FAIL returns from the test if the save goes through. Only Refusal is caught, so an
        // exception of an unrelated type also fails the test.
        FAIL() << "saved";
    } catch (const Refusal& refusal) {
        EXPECT_NE(refusal.message().find("A volta para Shiroiro continua disponível."), std::string::npos);
    }
    AoiroWorking white{Json::object(), acceptedAoiro(), "shiroiro"};
    EXPECT_NO_THROW(saveAoiro(white, figures));
}

TEST(AoiroPreview, FiguresAtTheLowestLevelWithoutSheetsOrNoneWhenRefused) {
    AoiroWorking working{Json::object(), acceptedAoiro(), "650000"};
    // The unreadable capital would matter to a calculation with sheets. The preview computes
    // without them, so it still gives figures while the user is halfway through the balance.
    working.aoiro["balance"]["closing"]["capital"] = "broken";
    const std::optional<Json> preview = aoiroPreview(working, business());
    ASSERT_TRUE(preview);
    // The 2,345,000 is 3,000,000 less 600,000 of family pay and 55,000 of provision, before the
    // blue deduction.
    EXPECT_EQ((*preview)["business_before_deduction"], 2345000);
    EXPECT_EQ((*preview)["level"], 100000);
    // The last argument picks the activity: true reads the business result and false the rental
    // one from the same preview.
    EXPECT_EQ(aoiroBalanceResult(*preview, false, true), 2345000);
    EXPECT_EQ(aoiroBalanceResult(*preview, false, false), (*preview)["rental_book_before_deduction"]);
    EXPECT_EQ(working.aoiro["deduction"], 650000);

    AoiroFigures figures = business();
    // The income stays at 3,000,000 while both the figure's flag and the stored flag deny a
    // business. The calculator's refusal comes back as an empty optional, not as an exception.
    figures.hasBusiness = false;
    working.aoiro["business_activity"] = false;
    EXPECT_FALSE(aoiroPreview(working, figures)); // a business income without a business
}

TEST(AoiroFields, EveryFieldIsRequiredAndAmountsAreSignedWholeYen) {
    AppLanguage::select("pt");
    struct Case {
        const char* text;
        bool number;
        std::optional<std::string> problem;
    } cases[] = {
        {"", false, "Informe o dado; zero deve ser explícito"},
        {"  ", true, "Informe o dado; zero deve ser explícito"},
        {"1.5", true, "Use ienes inteiros"},
        {"abc", true, "Use ienes inteiros"},
        {"-", true, "Use ienes inteiros"},
        {"0", true, std::nullopt},
        {"-1200", true, std::nullopt},
        {"Hanako", false, std::nullopt},
    };
    // An empty optional means the text is accepted. Blankness is judged before the number format,
    // which is why two spaces in a numeric field ask for the value and do not complain about whole
    // yen.
    for (const Case& c : cases) EXPECT_EQ(aoiroFieldProblem(c.text, c.number), c.problem) << c.text;
    EXPECT_EQ(aoiroInteger(" -42 "), -42);
    EXPECT_EQ(aoiroInteger("+7"), 7);
    // Twenty nines exceed the 64-bit range, whose largest value has nineteen digits. The result is
    // empty, not a wrapped or clamped amount.
    EXPECT_FALSE(aoiroInteger("99999999999999999999"));
}

TEST(AoiroWageEntries, OnlyExpensesOf2026ClassifiedAsWages) {
    auto entry = [](std::string id, bool income, int year, std::string category) {
        Entry e;
        e.id = std::move(id);
        e.isIncome = income;
        // A date in the middle of the year keeps its year in any time zone, so this test depends
        // on the kind, year and category alone.
        e.date = core::DateTime::utc(year, 6, 1);
        e.category = std::move(category);
        return e;
    };
    const std::vector<Entry> entries{entry("a", false, 2026, "給料賃金"), entry("b", true, 2026, "給料賃金"),
                                     entry("c", false, 2025, "給料賃金"), entry("d", false, 2026, "消耗品費"),
                                     entry("e", false, 2026, "給料賃金"), entry("f", false, 2026, "専従者給与"),
                                     entry("g", true, 2026, "専従者給与")};
    std::vector<std::string> offered;
    for (const Entry* e : aoiroWageEntries(entries)) offered.push_back(e->id);
    // The family pay booked on its own account is offered too.
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "e", "f"}));
}

// The books keep an entry's instant; its year is the year of its local day
// (Tokyo's first hours of January are December in UTC, and the reverse).
TEST(AoiroWageEntries, AnEntrysYearIsItsLocalDays) {
    auto wage = [](std::string id, const core::DateTime& when) {
        Entry e;
        e.id = std::move(id);
        // The local time is stored as an instant, as the books do. In Tokyo the first entry
        // becomes 2025-12-31 15:00 UTC and must still count as 2026; three hours west of UTC, the
        // 23:59 of 2025 becomes 02:59 on 1 January 2026 and must still be left out.
        e.date = when.toUtc();
        e.category = "給料賃金";
        return e;
    };
    const std::vector<Entry> entries{wage("new-year", core::DateTime::local(2026, 1, 1)),
                                     wage("new-year-eve", core::DateTime::local(2025, 12, 31, 23, 59)),
                                     wage("last-day", core::DateTime::local(2026, 12, 31, 23, 59)),
                                     wage("next-year", core::DateTime::local(2027, 1, 1))};
    std::vector<std::string> offered;
    for (const Entry* e : aoiroWageEntries(entries)) offered.push_back(e->id);
    EXPECT_EQ(offered, (std::vector<std::string>{"new-year", "last-day"}));
}

} // namespace
} // namespace app
