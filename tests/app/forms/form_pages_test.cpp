/*
 * Builds small tax documents and inputs in memory, runs them through fiscalGraphicPages and checks
 * the pages that come back: their titles in order, their images and sizes, and the boxes of single
 * texts. A fragment is wrapped by documentFormPages, the pages are reduced to names by titles or
 * blueTitles, one text is looked up with placed, and refusalOf turns a thrown error into its
 * message. The document names the forms to draw, while the input can choose the blue regime and
 * supplies medical receipts and counterparties, so some tests must keep the two in agreement. The
 * last test instead reads stored returns from disk, lets the engine write the document and
 * compares the drawn pages, as JSON, with golden files.
 */
#include "app/forms/etax_graphic_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/integrated_declaration.h"

namespace app {
namespace {

// Goes in front of the documents built here; the golden returns at the end pass the engine's own
// paper unchanged instead.
const std::string markerFormPages = "<!-- export_ready=false -->";

// The single DATA root lets a test pass several sibling elements, or none, and still have one
// well-formed tree.
FiscalDocument documentFormPages(const std::string& body) { return FiscalDocument(markerFormPages + "<DATA>" + body + "</DATA>"); }

// Keeps the order of the pages and any repeated title, so comparing the result pins both the
// sequence and the number of pages.
std::vector<std::string> titles(const std::vector<FiscalGraphicPage>& pages) {
    std::vector<std::string> out;
    for (const auto& page : pages) out.push_back(page.title);
    return out;
}

// Compares the text as drawn, after formatting: an amount of 1000 is found as "1,000". The first
// match in drawing order wins, so a text that occurs twice on a page yields the earlier box. The
// pointer leads into the page, so the vector of pages must outlive it.
const PlacedFiscalText* placed(const FiscalGraphicPage& page, std::string_view text) {
    for (const auto& t : page.texts)
        if (t.text == text) return &t;
    return nullptr;
}

TEST(FiscalGraphicPages, AnEmptyDocumentHasTheFirstSheetAlone) {
    const auto pages = fiscalGraphicPages(documentFormPages(""), core::Json::object(), FiscalModels{});
    ASSERT_EQ(titles(pages), std::vector<std::string>{"第一表"});
    EXPECT_EQ(pages[0].imagePath, "assets/etax/2026/nta-r07plus/annual-1.png");
    // The values are text, x, y, width, height, font size and right alignment, in that order.
    // These two texts are drawn even when the document holds nothing, and comparing the whole
    // vector shows that nothing else is.
    const std::vector<PlacedFiscalText> expected{{"8", 211, 73, 59, 33, 25, false}, {"確定", 600, 40, 80, 30, 20, false}};
    EXPECT_EQ(pages[0].texts, expected);
}

TEST(FiscalGraphicPages, FirstSheetAmountsAndTheBlueLines) {
    // Mixes a negative amount, plain amounts, a line meant for blue returns only (ABB00790) and a
    // value that is not a number (12a), so one fragment serves both the white and the blue case
    // below.
    const std::string sheet = "<KOA020><KOA020-1><ABB00030>-1234567</ABB00030><ABB00050>960000</ABB00050>"
                              "<ABB00340>5000</ABB00340>"
                              "<ABB00790>1</ABB00790><ABB00560>12a</ABB00560></KOA020-1></KOA020>";
    const auto white = fiscalGraphicPages(documentFormPages(sheet), core::Json::object(), FiscalModels{});
    // The drawn minus is U+2212, not the ASCII hyphen of the XML value, so a search for
    // "-1,234,567" would find nothing.
    const PlacedFiscalText* revenue = placed(white[0], "\u22121,234,567");
    ASSERT_TRUE(revenue);
    EXPECT_EQ(*revenue, (PlacedFiscalText{"\u22121,234,567", 380, 369, 182, 25, 18, true}));
    // The rental lines of a white return are drawn, each in its own box
    // between its neighbours; the blue lines stay empty.
    ASSERT_TRUE(placed(white[0], "960,000"));
    EXPECT_EQ(*placed(white[0], "960,000"), (PlacedFiscalText{"960,000", 380, 398, 182, 25, 18, true}));
    ASSERT_TRUE(placed(white[0], "5,000"));
    EXPECT_DOUBLE_EQ(placed(white[0], "5,000")->y, 754);
    // The revenue box ends at 369 + 25 = 394, above the next line's start at 398, so the two
    // amounts cannot overlap.
    EXPECT_LE(revenue->y + revenue->height, 398);
    // ABB00790 has a value in the document, yet a white return must not show it; the same value
    // appears at y 1016 once the return is blue.
    EXPECT_EQ(placed(white[0], "1"), nullptr);
    // A value that cannot be read as an amount is drawn as written instead of being grouped or
    // dropped.
    ASSERT_TRUE(placed(white[0], "12a"));
    EXPECT_DOUBLE_EQ(placed(white[0], "12a")->y, 1459);

    // An empty KOA210 element is enough to make the return blue; the input stays empty here.
    const auto blue = fiscalGraphicPages(documentFormPages(sheet + "<KOA210/>"), core::Json::object(), FiscalModels{});
    ASSERT_TRUE(placed(blue[0], "5,000"));
    EXPECT_DOUBLE_EQ(placed(blue[0], "5,000")->y, 754);
    EXPECT_DOUBLE_EQ(placed(blue[0], "1")->y, 1016);
    // A blue return without a second sheet still has one, with the header alone.
    const std::vector<std::string> blueTitles = titles(blue);
    // Checked before the iterators below are formed, since begin() + 2 needs at least two titles.
    // Pages after the second are left out of the comparison.
    ASSERT_GE(blueTitles.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(blueTitles.begin(), blueTitles.begin() + 2),
              (std::vector<std::string>{"第一表", "第二表"}));
    EXPECT_TRUE(blue[1].texts.empty());
}

TEST(FiscalGraphicPages, SecondSheetHeaderOnlyWhenBlueByTheInput) {
    // The presence of the aoiro key makes the return blue, even with an empty object as its value
    // and no KOA210 in the document.
    const core::Json blueInput = {{"extra", {{"extensions2026", {{"aoiro", core::Json::object()}}}}}};
    const auto pages = fiscalGraphicPages(
        documentFormPages("<IT><NOZEISHA_NM ID=\"NM\">Sato</NOZEISHA_NM></IT><ABD00010><ABD00050>9</ABD00050></ABD00010>"),
        blueInput, FiscalModels{});
    ASSERT_EQ(titles(pages).size(), 6u); // with the four blank blue-return sheets
    EXPECT_EQ(pages[1].title, "第二表");
    // The header name is the single text: the ABD00010 row lies outside any KOA020-2, so its 9 is
    // not drawn on the sheet.
    ASSERT_EQ(pages[1].texts.size(), 1u);
    EXPECT_EQ(pages[1].texts[0], (PlacedFiscalText{"Sato", 135, 242, 420, 28, 18, false}));
    // An extra map without the regime key leaves the return white, and no second sheet is added.
    EXPECT_EQ(titles(fiscalGraphicPages(documentFormPages(""), core::Json{{"extra", core::Json::object()}}, FiscalModels{})),
              std::vector<std::string>{"第一表"});
}

TEST(FiscalGraphicPages, PayersBeyondFourGoOnContinuationPages) {
    std::string rows;
    // Rows P1 to P9 carry 1000 to 9000, which add up to the 45000 given as the total. The amounts
    // all differ, so each can be found by its text.
    for (int i = 1; i <= 9; ++i)
        rows += "<ABD00010><ABD00040>P" + std::to_string(i) + "</ABD00040><ABD00060>" + std::to_string(i * 1000) +
                "</ABD00060></ABD00010>";
    const auto pages = fiscalGraphicPages(
        documentFormPages("<KOA020><KOA020-2>" + rows + "<ABD00070>45000</ABD00070></KOA020-2><KOA020-2/></KOA020>"),
        core::Json::object(), FiscalModels{});
    // Nine rows split as four on the sheet, four on the first continuation and one on the second.
    // The continuations follow the sheet they belong to, before the page of the second, empty
    // KOA020-2.
    ASSERT_EQ(titles(pages), (std::vector<std::string>{"第一表", "第二表", "第二表・所得の内訳（続き）",
                                                       "第二表・所得の内訳（続き）", "第二表"}));
    // Four rows on the sheet, none reaching the total's box at y 837.
    for (int i = 1; i <= 4; ++i) {
        const PlacedFiscalText* tax = placed(pages[1], std::to_string(i) + ",000");
        ASSERT_TRUE(tax) << i;
        // Rows are 35 apart, so the fourth starts at 696 + 105 = 801 and has 36 left before the
        // total's box.
        EXPECT_DOUBLE_EQ(tax->y, 696 + 35.0 * (i - 1));
        EXPECT_LE(tax->y + tax->height, 837);
    }
    EXPECT_TRUE(placed(pages[1], "45,000"));
    EXPECT_FALSE(placed(pages[1], "P5"));
    // A continuation page starts again at the first row's height, so P5 stands where P1 stood and
    // P8 takes the fourth row.
    EXPECT_DOUBLE_EQ(placed(pages[2], "P5")->y, 696);
    EXPECT_DOUBLE_EQ(placed(pages[2], "P8")->y, 696 + 105);
    EXPECT_DOUBLE_EQ(placed(pages[3], "P9")->y, 696);
    // The total belongs to the sheet itself and is not repeated on its continuations.
    EXPECT_FALSE(placed(pages[2], "45,000"));
}

TEST(FiscalGraphicPages, ExtraFieldsOfTheLayoutArePlacedOnTheirPage) {
    FiscalModels models;
    // One entry has a fixed text, one reads a field of the document and one names a field the
    // document lacks. The key "annual-1" ties them to the first sheet.
    models.table = core::parseObject(R"({"extra_fields": {"annual-1": [
        {"x": 1, "y": 2, "w": 3, "h": 4, "text": "控"},
        {"x": 5, "y": 6, "w": 7, "h": 8, "size": 9, "field": "NOZEISHA_NM"},
        {"x": 5, "y": 6, "w": 7, "h": 8, "field": "MISSING"}]}})");
    const auto pages = fiscalGraphicPages(documentFormPages("<NOZEISHA_NM>Sato</NOZEISHA_NM>"), core::Json::object(), models);
    ASSERT_GE(pages[0].texts.size(), 2u);
    // The extra fields come ahead of the sheet's own texts, in the order of the layout. The entry
    // without a size gets 18, while the second keeps its 9.
    EXPECT_EQ(pages[0].texts[0], (PlacedFiscalText{"控", 1, 2, 3, 4, 18, false}));
    EXPECT_EQ(pages[0].texts[1], (PlacedFiscalText{"Sato", 5, 6, 7, 8, 9, false}));
}

TEST(FiscalGraphicPages, BusinessStatementPages) {
    // A KOA110-2 that is not inside a KOA110 produces no page.
    EXPECT_EQ(titles(fiscalGraphicPages(documentFormPages("<KOA110-2/>"), core::Json::object(), FiscalModels{})),
              std::vector<std::string>{"第一表"});
    std::string free;
    // Six amounts for a form with five free lines, so the sixth tests what happens past the end.
    for (int i = 1; i <= 6; ++i) free += "<AIG00330>" + std::to_string(i * 1000) + "</AIG00330>";
    const auto pages = fiscalGraphicPages(
        documentFormPages("<KOA110><KOA110-1>" + free + "<AIG00330>x</AIG00330><AIH00000><AIH00010><AIH00030>41</AIH00030>"
                 "<AIH00050>1200000</AIH00050></AIH00010></AIH00000></KOA110-1><KOA110-2/><KOA110-2/></KOA110>"),
        core::Json::object(), FiscalModels{});
    // Each KOA110-2 section gets a page of its own, and the repeated pages share one title.
    ASSERT_EQ(titles(pages), (std::vector<std::string>{"第一表", "収支内訳書（一）", "収支内訳書（二）", "収支内訳書（二）"}));
    EXPECT_EQ(pages[1].width, 1600);
    EXPECT_EQ(pages[1].height, 1132);
    for (int i = 1; i <= 5; ++i) {
        const PlacedFiscalText* line = placed(pages[1], std::to_string(i) + ",000");
        ASSERT_TRUE(line) << i;
        // The free lines begin at the ninth row of a grid with a pitch of 36: the first is at 377
        // + 36 * 8 = 665, the fifth at 377 + 36 * 12 = 809.
        EXPECT_DOUBLE_EQ(line->y, 377 + 36.0 * (8 + i - 1));
    }
    // The sixth amount is left off this page rather than drawn below the last free line.
    EXPECT_FALSE(placed(pages[1], "6,000"));
    // Ages are right-aligned as written, wage amounts grouped.
    EXPECT_EQ(*placed(pages[1], "41"), (PlacedFiscalText{"41", 1128, 429, 30, 14, 12, true}));
    EXPECT_EQ(*placed(pages[1], "1,200,000"), (PlacedFiscalText{"1,200,000", 1214, 394, 92, 21, 15, true}));
}

// Each receipt has its own id and patient, so it comes out as a line of its own although provider,
// category and amounts are the same. The sum paid is groups * paid, which the document given with
// it has to match.
core::Json medicalInput(int groups, std::int64_t paid = 1000) {
    core::Json receipts = core::Json::array();
    for (int i = 0; i < groups; ++i)
        receipts.push_back({{"id", "M" + std::to_string(i)}, {"patient", "P" + std::to_string(i)}, {"provider", "Clínica"}, {"category", "診療"},
                            {"paid", paid}, {"compensated", 0}});
    return {{"extra", {{"medical", {{"receipts", receipts}}}}}};
}

// The compensated total is taken as text so that a test can leave the element empty, which a
// number could not express.
std::string medicalDocument(std::int64_t paid, std::string_view compensated = "0") {
    return "<KOB560><DHC00280>" + std::to_string(paid) + "</DHC00280><DHC00290>" + std::string(compensated) +
           "</DHC00290></KOB560>";
}

// Returns an empty string when the action throws nothing, so a comparison with an expected message
// also fails if the refusal does not happen. Exceptions of other types pass through and fail the
// test.
std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::Error& refused) {
        return refused.message();
    }
    return {};
}

TEST(FiscalGraphicPages, MedicalStatementPagesFollowTheGroupedReceipts) {
    // The first sheet holds 16 lines and each continuation 25, so 41 groups fill two pages exactly
    // and the 42nd opens a third. With no groups the statement is still drawn, with no lines.
    const std::pair<int, std::vector<std::size_t>> cases[] = {
        {0, {0}}, {16, {16}}, {17, {16, 1}}, {41, {16, 25}}, {42, {16, 25, 1}}};
    for (const auto& [groups, lines] : cases) {
        SCOPED_TRACE(groups);
        // The document's total follows the number of groups, because a total that differs from the
        // receipts is refused.
        const auto pages =
            fiscalGraphicPages(documentFormPages(medicalDocument(1000 * groups)), medicalInput(groups), FiscalModels{});
        ASSERT_EQ(pages.size(), 1 + lines.size());
        for (std::size_t p = 0; p < lines.size(); ++p) {
            // Each receipt line carries one tick, so counting ticks counts the lines without
            // relying on their positions.
            std::size_t marks = 0;
            for (const auto& t : pages[1 + p].texts) marks += t.text == "✓";
            EXPECT_EQ(marks, lines[p]);
            EXPECT_EQ(pages[1 + p].title, p == 0 ? "医療費控除の明細書" : "医療費控除の明細書（次葉）");
        }
    }
    // A continuation page sums its own lines only.
    const auto pages = fiscalGraphicPages(documentFormPages(medicalDocument(17000)), medicalInput(17), FiscalModels{});
    // The text "1,000" is on this page twice, as the line and as its sum; placed returns the line,
    // at y 350. The sums are therefore reached from the end of the vector, where the paid one
    // comes before the compensated one.
    EXPECT_EQ(*placed(pages[2], "1,000"), (PlacedFiscalText{"1,000", 735, 350, 149, 28, 16, true}));
    ASSERT_EQ(pages[2].texts.back(), (PlacedFiscalText{"0", 895, 1408, 149, 28, 16, true}));
    EXPECT_EQ(pages[2].texts[pages[2].texts.size() - 2], (PlacedFiscalText{"1,000", 735, 1408, 149, 28, 16, true}));
    // Without the input's medical map, no statement and no failure.
    EXPECT_EQ(fiscalGraphicPages(documentFormPages(medicalDocument(5)), core::Json::object(), FiscalModels{}).size(), 1u);
}

TEST(FiscalGraphicPages, MedicalStatementRefusalsTellWhatToFix) {
    // No receipts add up to 0, while the document states 1.
    EXPECT_EQ(refusalOf([] { fiscalGraphicPages(documentFormPages(medicalDocument(1)), medicalInput(0), FiscalModels{}); }),
              "Demonstrativo médico diverge do XML.");
    // An empty compensated total does not count as 0, so it differs from the receipts even though
    // they compensate nothing.
    EXPECT_EQ(refusalOf([] { fiscalGraphicPages(documentFormPages(medicalDocument(1000, "")), medicalInput(1), FiscalModels{}); }),
              "Demonstrativo médico diverge do XML.");
    // The receipt's -5 also differs from the document's 0, but the message is about the value:
    // amounts are checked before the totals are compared.
    EXPECT_EQ(refusalOf([] { fiscalGraphicPages(documentFormPages(medicalDocument(0)), medicalInput(1, -5), FiscalModels{}); }),
              "Valor médico desconhecido.");
    // Checks the type alone; that this call throws at all is pinned by the first expectation
    // above.
    try {
        fiscalGraphicPages(documentFormPages(medicalDocument(1)), medicalInput(0), FiscalModels{});
    } catch (const Refusal&) {
        SUCCEED(); // a refusal the screens show as it is
    }
}

TEST(FiscalGraphicPages, TransferStatementLimitsAreTheUsersToMend) {
    // Makes n empty elements, since the limits depend on how many rows there are and not on what
    // they hold.
    auto lines = [](const char* tag, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += std::string("<") + tag + "/>";
        return out;
    };
    auto statement = [&](int receipts, int expenses) {
        return "<KOC020><KOC020-1><EBE00250>1</EBE00250>" + lines("EBD00320", receipts) + lines("EBF00010", expenses) +
               "</KOC020-1><KOC020-1/></KOC020>";
    };
    // Three receipts and three expenses are exactly at the limit and must still be drawn; four of
    // either are refused below.
    const auto pages = fiscalGraphicPages(documentFormPages(statement(3, 3) + "<KOA080/>"), core::Json::object(), FiscalModels{});
    EXPECT_EQ(titles(pages), (std::vector<std::string>{"第一表", "譲渡所得の内訳書（総合譲渡用）",
                                                       "譲渡所得の内訳書（明細続き）", "損益の通算の計算書"}));
    const char* receiptsMessage = "KOC020: consolide documentalmente os recebimentos em até três linhas do modelo oficial.";
    const char* expensesMessage = "KOC020: o modelo gráfico comporta três despesas diretas por ficha.";
    EXPECT_EQ(refusalOf([&] { fiscalGraphicPages(documentFormPages(statement(4, 0)), core::Json::object(), FiscalModels{}); }),
              receiptsMessage);
    EXPECT_EQ(refusalOf([&] { fiscalGraphicPages(documentFormPages(statement(0, 4)), core::Json::object(), FiscalModels{}); }),
              expensesMessage);
    // With both limits exceeded the receipts are reported, so the filer sees one message at a time
    // and in a fixed order.
    EXPECT_EQ(refusalOf([&] { fiscalGraphicPages(documentFormPages(statement(4, 4)), core::Json::object(), FiscalModels{}); }),
              receiptsMessage);
}

// Drops the general sheets that stand before the blue-return statements, so a comparison does not
// depend on them.
std::vector<std::string> blueTitles(const std::vector<FiscalGraphicPage>& pages) {
    std::vector<std::string> out;
    for (const auto& page : pages)
        if (page.title.starts_with("青色")) out.push_back(page.title);
    return out;
}

TEST(AoiroGraphicPages, SectionsSheetsAndBlankMode) {
    // The start of activity is a real date and the end is not, which shows that an unreadable date
    // does not stop the drawing.
    const core::Json blue = {{"extra", {{"extensions2026", {{"aoiro", core::Json::object()}}}}},
                             {"profile", {{"activity_from", "2026-04-01"}, {"activity_to", "x"}}}};
    const auto two = fiscalGraphicPages(documentFormPages("<KOA210><KOA210-1/><KOA210-2/><KOA210-2/><KOA210-2/></KOA210>"),
                                        core::Json::object(), FiscalModels{});
    // There is no KOA210-3, so sheet 3 is skipped, while sheet 4 is drawn without a section of its
    // own. Repeated KOA210-2 sections are numbered from the second on.
    EXPECT_EQ(blueTitles(two), (std::vector<std::string>{"青色申告決算書（一般用）1", "青色申告決算書（一般用）2",
                                                         "青色申告決算書（一般用）2・続き2", "青色申告決算書（一般用）2・続き3",
                                                         "青色申告決算書（一般用）4"}));
    EXPECT_EQ(two.back().imagePath, "assets/etax/2026/nta-r07plus/koa210-4.png");
    EXPECT_EQ(two.back().width, 1600);
    // The regime chosen and no statement: the four business sheets, blank.
    const auto blank = fiscalGraphicPages(documentFormPages(""), blue, FiscalModels{});
    EXPECT_EQ(blueTitles(blank), (std::vector<std::string>{"青色申告決算書（一般用）1", "青色申告決算書（一般用）2",
                                                           "青色申告決算書（一般用）3", "青色申告決算書（一般用）4"}));
    // The first and second general sheets come earlier in the vector, so the first blue page is
    // searched for rather than taken by index.
    const auto& first = *std::find_if(blank.begin(), blank.end(), [](const auto& p) { return p.title.starts_with("青色"); });
    // The month and day of 2026-04-01, drawn without leading zeros.
    EXPECT_TRUE(placed(first, "4"));
    EXPECT_TRUE(placed(first, "1"));
    EXPECT_EQ(blueTitles(fiscalGraphicPages(documentFormPages(""), core::Json::object(), FiscalModels{})).size(), 0u);
    // Only the real-estate statement in the document: its pages alone.
    const auto rental = fiscalGraphicPages(documentFormPages("<KOA220><KOA220-1/></KOA220>"), blue, FiscalModels{});
    // The input still chooses the blue regime, but a statement present in the document keeps the
    // four blank business sheets from being added.
    EXPECT_EQ(blueTitles(rental), (std::vector<std::string>{"青色申告決算書（不動産所得用）1", "青色申告決算書（不動産所得用）4"}));
}

TEST(AoiroGraphicPages, DepreciationTotalsAndCounterparties) {
    // The second row has no AMF01740. The AMF01730 column can be summed over both rows, 100 -
    // 1234567 = -1234467, and the other cannot.
    const std::string rows = "<AMF01600><AMF01730>100</AMF01730><AMF01740>5</AMF01740></AMF01600>"
                             "<AMF01600><AMF01730>-1234567</AMF01730></AMF01600>";
    core::Json customers = core::Json::array();
    for (int i = 1; i <= 6; ++i)
        customers.push_back({{"year", 2026}, {"included_in_summary", true}, {"name", "C" + std::to_string(i)},
                             {"amount", i * 1000}});
    customers.push_back({{"year", 2026}, {"included_in_summary", true}, {"general", true}, {"amount", 500}});
    core::Json suppliers = core::Json::array({{{"year", 2026}, {"included_in_summary", true}, {"name", "S"}, {"amount", "1000"}}});
    const core::Json input = {{"extra", {{"business_details", {{"revenue_rows", customers}, {"purchase_rows", suppliers}}}}}};
    const auto pages = fiscalGraphicPages(documentFormPages("<KOA210><KOA210-3>" + rows + "</KOA210-3><KOA210-3/></KOA210>"), input,
                                          FiscalModels{});
    const auto sheet = std::find_if(pages.begin(), pages.end(), [](const auto& p) { return p.title == "青色申告決算書（一般用）3"; });
    ASSERT_NE(sheet, pages.end());
    EXPECT_TRUE(placed(*sheet, "−1,234,567"));
    const PlacedFiscalText* total = placed(*sheet, "−1,234,467");
    ASSERT_TRUE(total);
    EXPECT_DOUBLE_EQ(total->y, 960);
    EXPECT_FALSE(placed(*sheet, "5") && placed(*sheet, "5")->y == 960); // a row lacks it: no total
    // Four named customers; "others" sums the fifth, sixth and general rows; the total all seven.
    EXPECT_TRUE(placed(*sheet, "C4"));
    EXPECT_FALSE(placed(*sheet, "C5"));
    // The others are 5000 + 6000 + 500 = 11500, and the total is 21000 for the six named customers
    // plus 500, which gives 21500.
    EXPECT_DOUBLE_EQ(placed(*sheet, "11,500")->y, 264);
    EXPECT_DOUBLE_EQ(placed(*sheet, "21,500")->y, 290);
    // A text amount: the supplier's line without it, and no sums for suppliers.
    EXPECT_TRUE(placed(*sheet, "S"));
    EXPECT_FALSE(placed(*sheet, "1,000") && placed(*sheet, "1,000")->x == 865 && placed(*sheet, "1,000")->y == 345);
    // The second page of the sheet has no counterparties.
    EXPECT_FALSE(placed(*(sheet + 1), "C1"));
}

TEST(FiscalGraphicPages, FourthSheetPages) {
    // Some of these lines belong to blue returns and others to both kinds, so the same section is
    // drawn twice below and compared.
    const std::string losses = "<KOA020-5><ABP00020>-7</ABP00020><ABP00500>100</ABP00500><ABP00530>200</ABP00530>"
                               "<ABP00320><yy>5</yy></ABP00320><ABP00340><yy>5</yy></ABP00340></KOA020-5>";
    const auto white = fiscalGraphicPages(documentFormPages("<ABN00100>9</ABN00100><KOA020-4/>" + losses), core::Json::object(),
                                          FiscalModels{});
    // No second sheet stands between the first and the fourth, because the return is white and has
    // no KOA020-2.
    ASSERT_EQ(titles(white), (std::vector<std::string>{"第一表", "第四表（一）", "第四表（二）"}));
    EXPECT_FALSE(placed(white[1], "一般")); // no ABN00070 group: the line stays empty
    EXPECT_FALSE(placed(white[1], "9"));
    EXPECT_FALSE(placed(white[2], "\u22127")); // white return: no blue-return lines
    EXPECT_FALSE(placed(white[2], "100"));
    EXPECT_EQ(*placed(white[2], "200"), (PlacedFiscalText{"200", 411, 650, 195, 25, 18, true}));
    EXPECT_EQ(*placed(white[2], "5"), (PlacedFiscalText{"5", 101, 667, 28, 23, 16, false}));
    const auto blue = fiscalGraphicPages(documentFormPages("<KOA210/>" + losses), core::Json::object(), FiscalModels{});
    // The blue return puts the second sheet at index 1, and without a KOA020-4 there is no first
    // part of the fourth sheet, so the second part lands at index 2.
    EXPECT_EQ(titles(blue)[2], "第四表（二）");
    EXPECT_TRUE(placed(blue[2], "\u22127"));
    EXPECT_EQ(*placed(blue[2], "100"), (PlacedFiscalText{"100", 411, 580, 195, 25, 18, true}));
}

TEST(FiscalGraphicPages, InheritedAnnuityPages) {
    const auto pages = fiscalGraphicPages(
        documentFormPages("<KOB900><INB00010>令和3年</INB00010><INB00020>1200</INB00020><INE00030>65</INE00030></KOB900>"
                 "<KOB890><IMD00120/><IMD00130>x</IMD00130><IMD00140>5年</IMD00140><IMG00010>1000</IMG00010></KOB890>"),
        core::Json::object(), FiscalModels{});
    // KOB900 comes first in the document, yet the pages of KOB890 are drawn first: the order is
    // fixed by the forms. Each of the two forms gives a statement and its annex.
    ASSERT_EQ(titles(pages), (std::vector<std::string>{"第一表", "相続等に係る保険年金・新相続税法", "相続等に係る保険年金・別表",
                                                       "相続等に係る保険年金・旧相続税法", "相続等に係る保険年金・別表"}));
    EXPECT_EQ(pages[1].imagePath, "assets/etax/2026/nta-r07plus/inherited-new-1.png");
    EXPECT_EQ(*placed(pages[1], "x"), (PlacedFiscalText{"x", 540, 881, 130, 28, 17, false}));
    // The unit 年 is taken off the value, since 5年 is drawn as 5. The same happens to 令和3年 below,
    // which keeps its era name and is left-aligned as text.
    EXPECT_EQ(*placed(pages[1], "5"), (PlacedFiscalText{"5", 540, 938.9, 130, 28, 17, true}));
    EXPECT_EQ(*placed(pages[2], "1,000"), (PlacedFiscalText{"1,000", 110, 1509, 105, 24, 15, true}));
    EXPECT_EQ(*placed(pages[3], "令和3"), (PlacedFiscalText{"令和3", 355, 275, 160, 28, 17, false}));
    EXPECT_EQ(*placed(pages[3], "1,200"), (PlacedFiscalText{"1,200", 883, 275, 140, 28, 17, true}));
    EXPECT_EQ(*placed(pages[4], "65"), (PlacedFiscalText{"65", 455, 176, 27, 25, 17, true}));
}

// The pages of a golden return as plain data, for its golden file.
core::Json pagesJson(const std::vector<FiscalGraphicPage>& pages) {
    core::Json list = core::Json::array();
    for (const auto& page : pages) {
        core::Json texts = core::Json::array();
        for (const auto& t : page.texts)
            texts.push_back({{"text", t.text}, {"box", {t.x, t.y, t.width, t.height}}, {"size", t.size},
                             {"align", t.right ? "right" : "left"}});
        list.push_back({{"title", page.title}, {"image", page.imagePath}, {"size", {page.width, page.height}},
                        {"texts", texts}});
    }
    return list;
}

// A file that cannot be opened reads as an empty string, so a missing golden file shows up as a
// failed comparison and not as an exception.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every golden return of the engine, and the returns of data/returns that
// reach the forms the engine's cases do not (the share statements),
// drawn, against its golden file in data/pages: the titles, images and sizes
// of the pages and every placed text with its box, size and alignment.
// TOLVEK_UPDATE_GOLDEN=1 writes the files anew; review their diff.
TEST(FiscalGraphicPages, GoldenReturns) {
    const std::filesystem::path goldens = std::filesystem::path(TOLVEK_TEST_DATA) / "pages";
    // Only the variable's presence counts: any value, even 0, turns the rewriting on.
    const bool update = std::getenv("TOLVEK_UPDATE_GOLDEN") != nullptr;
    std::vector<std::filesystem::path> returns;
    for (const auto& folder : {std::filesystem::path(TOLVEK_SOURCE_DIR) / "tests/cases",
                               std::filesystem::path(TOLVEK_TEST_DATA) / "returns"})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) returns.push_back(entry.path());
    int compared = 0;
    for (const auto& path : returns) {
        const std::filesystem::directory_entry entry(path);
        if (entry.path().extension() != ".json") continue;
        const core::Json golden = core::parseObject(readText(entry.path()));
        // The case folder also holds cases of other functions, which have no return to draw.
        if (golden.value("function", "") != "IntegratedDeclaration.evaluate") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const core::Json result = etax::IntegratedDeclaration().evaluate(golden.at("input"));
        if (!result.contains("paper_document") || !result["paper_document"].is_string()) {
            // An engine case may be refused; a return kept here for its pages may not.
            EXPECT_NE(path.parent_path().filename(), "returns") << result.dump().substr(0, 400);
            continue;
        }
        // The normalized input, where the engine gives one, is preferred so that the pages are
        // drawn from the same values as the paper.
        const core::Json& input = result.contains("normalized_input") ? result["normalized_input"] : golden["input"];
        const std::string drawn =
            pagesJson(fiscalGraphicPages(FiscalDocument(result["paper_document"].get<std::string>()), input,
                                         FiscalModels{}))
                .dump(1) +
            "\n";
        // The golden file takes the name of the return alone, without its folder, so names must be
        // unique across both source folders.
        const std::filesystem::path file = goldens / entry.path().filename();
        if (update) {
            std::filesystem::create_directories(goldens);
            // The temporary stream is closed at the end of this statement, so the comparison below
            // reads the finished file; an updating run therefore compares the drawing with itself.
            std::ofstream(file) << drawn;
        }
        EXPECT_EQ(drawn, readText(file));
        ++compared;
    }
    // Guards against passing without work: if cases were moved or the engine began refusing them,
    // the loop would skip them silently.
    EXPECT_GE(compared, 7);
}

} // namespace
} // namespace app
