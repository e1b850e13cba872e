// The share statements, the rental statement with the loss annexes and the
// separate-taxation and relief pages, drawn through the return's page list.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/forms/etax_graphic_pages.h"
#include "app/forms/investment_graphic.h"
#include "core/json.h"

namespace app {
namespace {

using core::Json;

// Checks which pages a set of XML form elements yields, in what order and with what titles, and
// where each value is placed on them. A test wraps a fragment of elements into a document, has the
// page list built from it and then searches the resulting pages for exact texts, comparing
// coordinates or the whole placed text. Sales and reliefs need a second source as well: a JSON
// input whose entries are drawn together with the XML forms. Lookups go by text alone, so a sample
// value has to be unique on its page wherever its position is asked for. Sizes and coordinates are
// in the units of the page image, and rows are checked by the distance from one to the next.
FiscalDocument documentShareRentalReliefPages(const std::string& body) {
    return FiscalDocument("<!-- export_ready=false --><DATA>" + body + "</DATA>");
}

// The pages after the first sheet, which every return has.
std::vector<FiscalGraphicPage> drawn(const std::string& body, const Json& input = Json::object()) {
    auto pages = fiscalGraphicPages(documentShareRentalReliefPages(body), input, FiscalModels{});
    // Needs a non-empty list, which the first sheet guarantees. Indexes in the tests therefore
    // count from the page after it: pages[0] is the return's second page.
    pages.erase(pages.begin());
    return pages;
}

// Keeps the page order, so one comparison with a list of titles checks order, number and wording
// together.
std::vector<std::string> titlesShareRentalRelief(const std::vector<FiscalGraphicPage>& pages) {
    std::vector<std::string> out;
    for (const auto& page : pages) out.push_back(page.title);
    return out;
}

// The one text placed with this value; fails the test when there is none or more.
PlacedFiscalText at(const FiscalGraphicPage& page, std::string_view text) {
    const auto count = std::count_if(page.texts.begin(), page.texts.end(), [&](const auto& t) { return t.text == text; });
    // A wrong count is recorded without stopping the test. With duplicates the loop below gives
    // back the earliest one, so a position check after this failure may concern the wrong text.
    EXPECT_EQ(count, 1) << text << " on " << page.title;
    for (const auto& t : page.texts)
        if (t.text == text) return t;
    // An empty text lets the caller go on to its own comparison; the failure is already recorded
    // above.
    return {};
}

// Compares whole texts, not parts of them: a notice that contains 令和8年 does not make has(page,
// "令和8") true.
bool has(const FiscalGraphicPage& page, std::string_view text) {
    return std::any_of(page.texts.begin(), page.texts.end(), [&](const auto& t) { return t.text == text; });
}

// Builds the XML of a form filed several times; an n of zero gives an empty string.
std::string repeated(const std::string& element, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += element;
    return out;
}

// KOA210 stands first in the XML here, yet its pages must come last, which shows that the drawers
// set the order and not the document.
TEST(OtherDrawers, FollowTheMainReturnInTheirOwnOrder) {
    // The XML order of the forms does not matter.
    const auto pages = drawn("<KOA210/><KOC080-1/><KOA130-1/><KOC050/><KOA020-3/><KOA080/>");
    const std::vector<std::string> all = titlesShareRentalRelief(pages);
    const std::vector<std::string> expected{"第二表",
                                            "損益の通算の計算書",
                                            "第三表・分離課税",
                                            "譲渡所得の内訳書 1・1面",
                                            "譲渡所得の内訳書 1・2面",
                                            "譲渡所得の内訳書 1・3面",
                                            "譲渡所得の内訳書 1・4面",
                                            "不動産所得の収支内訳書（一）",
                                            "株式等に係る譲渡所得等の計算明細書（1面）"};
    // Strictly greater, because the blue statement's pages must follow the nine listed. It has to
    // be an ASSERT: the range built below would run past the end of a shorter list.
    ASSERT_GT(all.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(expected.size())), expected);
    // How many pages the blue statement takes is left open; just the start of the final title is
    // fixed.
    EXPECT_TRUE(all.back().starts_with("青色"));
    // Without forms nothing but the first sheet is drawn, and drawn has already removed that one.
    EXPECT_TRUE(drawn("").empty());
}

TEST(InvestmentPages, SidesTitlesAndImages) {
    // Three KOC080-2 forms give three pages, numbered from 続き2 on, while the second KOA090-2 gives
    // none. Repeating a form thus means different things for different forms.
    const auto pages = drawn(repeated("<KOC080-2/>", 3) + "<KOA090-2/><KOA090-2/>");
    EXPECT_EQ(titlesShareRentalRelief(pages), (std::vector<std::string>{"株式等の計算明細書（2面）", "株式等の計算明細書（2面） 続き2",
                                                       "株式等の計算明細書（2面） 続き3", "上場株式等の譲渡損失の付表（2面）"}));
    EXPECT_EQ(pages[3].imagePath, "assets/etax/2026/nta-r07plus/kabufuhyo-2.png");
    // The two KOC080-1 forms carry different amounts so that the test can tell which one was
    // drawn: -250000 must appear and 7 must not.
    const auto first = drawn("<KOC080-1><EHD00050>-250000</EHD00050></KOC080-1><KOC080-1><EHD00050>7</EHD00050></KOC080-1>"
                             "<KOA090-1/>");
    ASSERT_EQ(titlesShareRentalRelief(first), (std::vector<std::string>{"株式等に係る譲渡所得等の計算明細書（1面）",
                                                        "上場株式等の譲渡損失の付表（1面）"}));
    // Negative amounts on these pages take a triangle in place of a minus sign, along with
    // thousands separators: -250000 becomes △250,000.
    EXPECT_EQ(at(first[0], "△250,000"), (PlacedFiscalText{"△250,000", 440, 620, 295, 26, 17, true}));
    EXPECT_FALSE(has(first[0], "7"));
}

// Era codes 3, 4 and 5 become 昭, 平 and 令. A code without a mark, here 2, leaves the bare numbers,
// and a missing day leaves the dot after the month standing, as in 令7.3.
TEST(InvestmentPages, ShortDates) {
    const struct {
        const char* date;
        const char* shown;
    } cases[] = {
        {"<era>4</era><yy>30</yy><mm>4</mm><dd>1</dd>", "平30.4.1"},
        {"<era>5</era><yy>7</yy><mm>3</mm><dd>15</dd>", "令7.3.15"},
        {"<era>3</era><yy>64</yy><mm>1</mm><dd>7</dd>", "昭64.1.7"},
        {"<era>2</era><yy>30</yy><mm>4</mm><dd>1</dd>", "30.4.1"},
        {"<era>5</era><yy>7</yy><mm>3</mm>", "令7.3."},
    };
    for (const auto& c : cases) {
        // The date sits inside a ROW because shortDate looks for its element below the node it is
        // given, as it must for repeated rows.
        const FiscalDocument doc = documentShareRentalReliefPages(std::string("<ROW><EHE00130>") + c.date + "</EHE00130></ROW>");
        EXPECT_EQ(shortDate(doc, "EHE00130", doc.first("ROW")), c.shown) << c.date;
        // EHE00180 is not in the row, and a missing date reads as an empty string, without stray
        // dots.
        EXPECT_EQ(shortDate(doc, "EHE00180", doc.first("ROW")), "");
    }
}

TEST(InvestmentPages, AccountAndDetailRowsMarkTheirChoices) {
    // The first account has an empty EHQ00020 and the code 9, the second has valid codes
    // throughout, so the fallback and the normal choice are checked side by side on one page.
    const std::string accounts =
        "<EHQ00010><EHQ00020/><EHQ00050><kubun_CD>9</kubun_CD></EHQ00050><EHQ00100>100</EHQ00100></EHQ00010>"
        "<EHQ00010><EHQ00020><kubun_CD>1</kubun_CD></EHQ00020><EHQ00050><kubun_CD>2</kubun_CD></EHQ00050>"
        "<EHQ00080><kubun_CD>4</kubun_CD></EHQ00080><EHQ00100>-5</EHQ00100></EHQ00010>";
    const std::string details = "<EHE00110><EHE00120><kubun_CD>1</kubun_CD></EHE00120><EHE00170>300</EHE00170>"
                                "<EHE00180><era>5</era><yy>6</yy><mm>2</mm><dd>9</dd></EHE00180></EHE00110>"
                                "<EHE00110><EHE00120><kubun_CD>2</kubun_CD></EHE00120><EHE00350>1200</EHE00350></EHE00110>";
    const auto pages = drawn("<KOC080-2>" + accounts + details + "<EHR00060>9</EHR00060></KOC080-2>");
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::pair<double, double>> marks;
    for (const auto& t : pages[0].texts)
        if (t.text == "○") marks.emplace_back(t.x, t.y);
    // Top of the second account's block: blocks start at 233 and lie 84.4 apart, so b is 317.4.
    // The offsets inside a block, such as 34 for the amount, are the same for both accounts.
    const double b = 233 + 84.4;
    // No code: the lower box; "9": no institution mark; the detail kinds: upper and lower.
    const std::vector<std::pair<double, double>> expected{{64, 233 + 54}, {64, b + 15}, {248, b + 33},
                                                          {391, b + 62},  {90, 889 + 2}, {90, 979 + 70}};
    // Compares the doubles exactly and in drawing order, so both the order of the marks and the
    // way the offsets are added up matter.
    EXPECT_EQ(marks, expected);
    EXPECT_DOUBLE_EQ(at(pages[0], "100").y, 233 + 34);
    EXPECT_DOUBLE_EQ(at(pages[0], "△5").y, b + 34);
    // The first detail row starts at 889 and the second at 979. An amount lies 34 below its row's
    // top, giving 923 here and 1013 for the 1,200 below.
    EXPECT_EQ(at(pages[0], "300"), (PlacedFiscalText{"300", 582, 923, 106, 26, 17, true}));
    EXPECT_EQ(at(pages[0], "令6.2.9"), (PlacedFiscalText{"令6.2.9", 910, 909, 90, 20, 11, false}));
    EXPECT_EQ(at(pages[0], "1,200"), (PlacedFiscalText{"1,200", 310, 1013, 70, 24, 14, true}));
    // The lookup also proves that the unknown code 9 of the first account is not printed: a second
    // "9" on the page would fail the count.
    EXPECT_EQ(at(pages[0], "9"), (PlacedFiscalText{"9", 582, 1480, 106, 26, 17, true}));
}

TEST(InvestmentPages, AnnexLossYearsAndDividendRows) {
    const auto pages = drawn("<KOA090-1><AHG00060><AHG00070>Payer</AHG00070><AHG00080>10</AHG00080></AHG00060>"
                             "<AHG00060><AHG00080>20</AHG00080></AHG00060></KOA090-1>"
                             "<KOA090-2><AHH00020><yy>5</yy></AHH00020><AHH00070/><AHH00030>-1</AHH00030>"
                             "<AHI00000>3</AHI00000></KOA090-2>");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], "Payer"), (PlacedFiscalText{"Payer", 188, 1079, 350, 26, 12, false}));
    // Rows of the annex are 30.3 apart, and the second one keeps its place although it has no
    // payer name.
    EXPECT_DOUBLE_EQ(at(pages[0], "20").y, 1079 + 30.3);
    EXPECT_EQ(at(pages[1], "5"), (PlacedFiscalText{"5", 157, 355, 20, 22, 14, false}));
    // The three are the year 5, the △1 and the 3; an empty year leaves no text behind, not even a
    // blank one.
    EXPECT_EQ(pages[1].texts.size(), 3u); // 2024's year has no "yy", 2025's no element
    EXPECT_EQ(at(pages[1], "△1"), (PlacedFiscalText{"△1", 220, 325, 172, 26, 17, true}));
    EXPECT_DOUBLE_EQ(at(pages[1], "3").x, 724);
}

TEST(RentalPages, SheetsAreNumberedEachFromOneAndAnnexesDrawnOnce) {
    // Both rental sheets may be filed repeatedly, and each kind keeps its own count: the first
    // KOA130-2 has no suffix even though three KOA130-1 pages precede it. The annexes are filed
    // twice here to show that the second copy is dropped.
    const auto pages = drawn(repeated("<KOA130-1/>", 3) + repeated("<KOA130-2/>", 2) +
                             "<KOA020-6/><KOA020-6/><KOA020-7/><KOA020-8/><KOA020-8/>");
    EXPECT_EQ(titlesShareRentalRelief(pages),
              (std::vector<std::string>{"不動産所得の収支内訳書（一）", "不動産所得の収支内訳書（一） 続き2",
                                        "不動産所得の収支内訳書（一） 続き3", "不動産所得の収支内訳書（二）",
                                        "不動産所得の収支内訳書（二） 続き2", "第四表付表（一）", "第四表付表（二）",
                                        "第四表付表（三）"}));
    // The rental sheets lie on their side, the annexes stand upright, so the size has to come with
    // the page and cannot be shared by the whole return.
    EXPECT_EQ(pages[0].width, 1600);
    EXPECT_EQ(pages[0].height, 1132);
    EXPECT_EQ(pages[5].width, 1132);
    EXPECT_EQ(pages[7].imagePath, "assets/etax/2026/nta-r07plus/fuhyo-3.png");
}

TEST(RentalPages, PropertyRowsPeriodAndCarriedLine) {
    const std::string row1 = "<AKH00010><AKH00020>住宅</AKH00020><AKH00130>6月分まで</AKH00130>"
                             "<AKH00140>80000</AKH00140><AKH00160>85000</AKH00160><AKH00190>1000</AKH00190></AKH00010>";
    const std::string row2 = "<AKH00010><AKH00140>-1234567</AKH00140><AKH00170>x1</AKH00170></AKH00010>";
    const auto pages = drawn("<KOA130-1><AKF00010><mm>4</mm></AKF00010>" + row1 + row2 +
                             "<AKH00240>5</AKH00240></KOA130-1><KOA130-1><AKH00222>次葉合計</AKH00222></KOA130-1>");
    ASSERT_EQ(pages.size(), 2u);
    // Property rows are 36.2 apart, so the second one starts at 424.2. One property spreads over
    // several heights inside its row: 80,000 at its top, 1,000 at 11 below and 85,000 at 17 below.
    const double second = 388 + 36.2;
    EXPECT_DOUBLE_EQ(at(pages[0], "住宅").y, 388);
    EXPECT_DOUBLE_EQ(at(pages[0], "80,000").y, 388);
    EXPECT_DOUBLE_EQ(at(pages[0], "85,000").y, 388 + 17);
    EXPECT_EQ(at(pages[0], "1,000"), (PlacedFiscalText{"1,000", 1333, 388 + 11, 82, 11, 10, true}));
    // The rental sheet writes negatives with the minus sign U+2212, unlike the triangle of the
    // share statements; an ASCII hyphen would not match.
    EXPECT_EQ(at(pages[0], "\u22121,234,567").y, second);
    // Text that is no number still goes into the amount's box unchanged, so what the document says
    // stays visible.
    EXPECT_EQ(at(pages[0], "x1"), (PlacedFiscalText{"x1", 1229, second + 10, 100, 17, 13, true}));
    // The month of the period start alone; the totals line without a carried line.
    EXPECT_TRUE(has(pages[0], "4"));
    EXPECT_DOUBLE_EQ(at(pages[0], "5").y, 763);
    EXPECT_FALSE(has(pages[0], "次葉合計"));
    // The second form has a carried line, which takes its own place at 715, above the 763 of the
    // totals line on the first page.
    EXPECT_DOUBLE_EQ(at(pages[1], "次葉合計").y, 715);
}

TEST(RentalPages, SecondSheetRowsSkipEmptyRepairs) {
    // Mixes filled, partly filled and empty rows: the first AKM00000 is empty and must not use up
    // a place, whereas the second AKK00010 lacks its name but still counts as a row.
    const auto pages = drawn("<KOA130-2><AKK00010><AKK00020>Roof</AKK00020></AKK00010>"
                             "<AKK00010><AKK00150>700</AKK00150></AKK00010>"
                             "<AKL00000><AKL00050>30</AKL00050></AKL00000><AKL00000><AKL00050>31</AKL00050></AKL00000>"
                             "<AKM00000/><AKM00000><AKM00060>40</AKM00060><AKM00050>R8.5.1</AKM00050></AKM00000>"
                             "<AKQ00000>Nota</AKQ00000></KOA130-2>");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_DOUBLE_EQ(at(pages[0], "Roof").y, 223);
    // One row step of 43 and then 8 down to the amount, which makes 274.
    EXPECT_DOUBLE_EQ(at(pages[0], "700").y, 223 + 43 + 8);
    EXPECT_DOUBLE_EQ(at(pages[0], "30").y, 639 + 4);
    EXPECT_DOUBLE_EQ(at(pages[0], "31").y, 679 + 4);
    // The filled AKM00000 is second in the XML but is drawn at 779, the first place, because the
    // empty one before it is skipped.
    EXPECT_DOUBLE_EQ(at(pages[0], "R8.5.1").y, 779);
    EXPECT_DOUBLE_EQ(at(pages[0], "40").y, 779 + 24);
    EXPECT_EQ(at(pages[0], "Nota"), (PlacedFiscalText{"Nota", 874, 932, 680, 138, 15, false}));
}

// Over the stand-in pages the annexes' notice says what the page is and
// claims no form of the agency's as its source.
TEST(RentalPages, OverStandInsTheAnnexNoticeSaysSo) {
    FiscalModels standins;
    standins.table["standin"] = "modelo de conferência — não é o formulário oficial";
    // Calls the page list directly because drawn takes no models. The first sheet is therefore
    // still in the result, hence at least two pages and the annex at the back.
    auto pages = fiscalGraphicPages(documentShareRentalReliefPages("<KOA020-7><ABW14450>11</ABW14450></KOA020-7>"), Json::object(), standins);
    ASSERT_GE(pages.size(), 2u);
    const FiscalGraphicPage& annex = pages.back();
    EXPECT_TRUE(annex.standin);
    const std::string notice =
        "※照合用の代替ページに令和7年分様式の配置で記入し、年分は令和8年分と表示しています。正式な令和8年分様式を確認してください。";
    EXPECT_EQ(at(annex, notice), (PlacedFiscalText{notice, 80, 40, 560, 22, 12, false}));
    // Searches inside the texts, since the phrase would be part of a longer notice that has()
    // could not find.
    for (const auto& text : annex.texts) EXPECT_EQ(text.text.find("様式を使用"), std::string::npos) << text.text;
    EXPECT_FALSE(drawn("<KOA020-7><ABW14450>11</ABW14450></KOA020-7>").back().standin);
}

TEST(RentalPages, CarriedLossAnnexesAreRelabelled) {
    // ABW15062 gets a value on purpose although its row has no box for it: the 13 must vanish and
    // not slip into a neighbouring column.
    const auto pages = drawn("<KOA020-6><ABU10280>1</ABU10280></KOA020-6>"
                             "<KOA020-7><ABW14450>11</ABW14450><ABW15060>12</ABW15060><ABW15062>13</ABW15062>"
                             "<ABW15572>14</ABW15572></KOA020-7>"
                             "<KOA020-8><ABW21205>21</ABW21205><ABW21250>22</ABW21250></KOA020-8>");
    ASSERT_EQ(pages.size(), 3u);
    // The first annex gets just the figure 8 for the year, while the other two get 令和8 together
    // with the notice.
    EXPECT_EQ(at(pages[0], "8"), (PlacedFiscalText{"8", 174, 101, 30, 28, 20, false}));
    EXPECT_FALSE(has(pages[0], "令和8"));
    const std::string notice =
        "※令和7年分様式を使用し、年分の表示はTolvekが令和8年分に読み替えています。正式な令和8年分様式を確認してください。";
    for (const auto* annex : {&pages[1], &pages[2]}) {
        EXPECT_EQ(at(*annex, "令和8"), (PlacedFiscalText{"令和8", 136, 101, 62, 26, 18, false}));
        EXPECT_EQ(at(*annex, notice), (PlacedFiscalText{notice, 80, 40, 560, 22, 12, false}));
    }
    EXPECT_EQ(at(pages[1], "令和3年"), (PlacedFiscalText{"令和3年", 84, 379, 56, 20, 14, false}));
    EXPECT_EQ(at(pages[2], "令和7年"), (PlacedFiscalText{"令和7年", 84, 1018, 56, 20, 14, false}));
    // This label belongs on the page twice, so at() would fail; both copies are gathered and
    // compared in drawing order.
    std::vector<PlacedFiscalText> seventh;
    for (const auto& t : pages[2].texts)
        if (t.text == "令和7年が") seventh.push_back(t);
    EXPECT_EQ(seventh, (std::vector<PlacedFiscalText>{{"令和7年が", 176, 824, 78, 20, 15, false},
                                                      {"令和7年が", 176, 965, 78, 20, 15, false}}));
    // The three amount columns start at 450, 660 and 870, so x alone tells which column the 11, 12
    // and 14 went to.
    EXPECT_EQ(at(pages[1], "11"), (PlacedFiscalText{"11", 450, 1001, 160, 26, 17, true}));
    EXPECT_DOUBLE_EQ(at(pages[1], "12").x, 660);
    EXPECT_FALSE(has(pages[1], "13"));       // a row without a third box
    EXPECT_DOUBLE_EQ(at(pages[1], "14").x, 870);
    EXPECT_EQ(at(pages[2], "21"), (PlacedFiscalText{"21", 870, 1251, 160, 26, 17, true}));
    EXPECT_EQ(at(pages[2], "22"), (PlacedFiscalText{"22", 870, 1517, 160, 24, 17, true}));
}

// Builds the path extra, extensions2026 down to the two lists. Both keys are present even when a
// list is empty, so a test on sales passes an empty list of reliefs and the other way round.
Json extensions(Json sales, Json reliefs) {
    return {{"extra", {{"extensions2026", {{"real_estate_sales", std::move(sales)}, {"asset_reliefs", std::move(reliefs)}}}}}};
}

TEST(AssetReliefPages, SheetThreeCarriesItsTransferLinesTwoToAPage) {
    std::string lines;
    // Amounts 100 to 500 name their line, so five lines fall on pages as 100 and 200, 300 and 400,
    // then 500.
    for (int j = 1; j <= 5; ++j) lines += "<ABL00730><ABL00790>" + std::to_string(j * 100) + "</ABL00790></ABL00730>";
    const auto pages = drawn("<KOA020-3><ABL00040>-9</ABL00040>" + lines + "<ABL00860>1500</ABL00860></KOA020-3>");
    EXPECT_EQ(titlesShareRentalRelief(pages), (std::vector<std::string>{"第三表・分離課税", "第三表・譲渡所得に関する事項（続き）",
                                                       "第三表・譲渡所得に関する事項（続き）"}));
    EXPECT_EQ(at(pages[0], "\u22129"), (PlacedFiscalText{"\u22129", 377, 300, 185, 28, 19, true}));
    EXPECT_DOUBLE_EQ(at(pages[0], "100").y, 975);
    EXPECT_DOUBLE_EQ(at(pages[0], "200").y, 1010);
    // A continuation page begins again at the first line's height of 975, not below where the page
    // before it ended.
    EXPECT_DOUBLE_EQ(at(pages[1], "300").y, 975);
    EXPECT_DOUBLE_EQ(at(pages[1], "400").y, 1010);
    EXPECT_DOUBLE_EQ(at(pages[2], "500").y, 975);
    EXPECT_TRUE(has(pages[0], "1,500"));
    // A continuation page holds its lines and the notice only.
    EXPECT_EQ(pages[1].texts.size(), 3u);
    // The year figure is part of the full sheet and is not repeated on a continuation.
    EXPECT_FALSE(has(pages[1], "8"));
    // One remaining line and the notice.
    EXPECT_EQ(pages[2].texts.size(), 2u);
}

TEST(AssetReliefPages, ASaleOfABuildingWithItsCostRows) {
    // The amounts come as numbers, as strings and once as unreadable text, and the kinds are out
    // of order, so that placing by kind and by sequence can be told apart.
    const Json sale = {{"kind", "building"},
                       {"area_m2", 82.5},
                       {"category", "house"},
                       {"usage", "rental"},
                       {"transfer_expense_rows",
                        {{{"kind", "other"}, {"amount", "30000"}, {"payee_name", "Mover"}},
                         {{"kind", "brokerage"}, {"amount", 500000}},
                         {{"kind", "other"}, {"description", "測量"}, {"amount", "1x"}},
                         {{"kind", "stamp"}, {"amount", 10000}}}}};
    // The form's id marks it as a sale, which gives it the title for sold land and buildings and
    // three pages, against four for a relief form.
    const auto pages = drawn("<KOC050 id=\"KOC050-SALE-1\"><EEH00010><kubun_CD>2</kubun_CD></EEH00010>"
                             "<EEF00210>9000000</EEF00210></KOC050>",
                             extensions(Json::array({sale}), Json::array()));
    ASSERT_EQ(titlesShareRentalRelief(pages), (std::vector<std::string>{"譲渡所得の内訳書 土地建物の譲渡（一般）1・1面",
                                                       "譲渡所得の内訳書 土地建物の譲渡（一般）1・2面",
                                                       "譲渡所得の内訳書 土地建物の譲渡（一般）1・3面"}));
    EXPECT_EQ(pages[1].imagePath, "assets/etax/2026/nta-r07plus/relief-property-2.png");
    std::vector<std::pair<double, double>> marks;
    for (const auto& t : pages[1].texts)
        if (t.text == "×") marks.emplace_back(t.x, t.y);
    EXPECT_EQ(marks, (std::vector<std::pair<double, double>>{{120, 478}, {488, 506}}));
    EXPECT_EQ(at(pages[1], "82.5"), (PlacedFiscalText{"82.5", 334, 491, 110, 30, 17, true}));
    const FiscalGraphicPage& third = pages[2];
    EXPECT_DOUBLE_EQ(at(third, "9,000,000").y, 400); // the building's boxes
    // Brokerage and stamp costs have fixed rows at 914 and 964 whatever their place in the list.
    // The other costs fill the rows from 1007 on in list order.
    EXPECT_DOUBLE_EQ(at(third, "500,000").y, 914);
    EXPECT_DOUBLE_EQ(at(third, "10,000").y, 964);
    // An other cost without a description is labelled その他; the next one shows its own description,
    // 測量, in that place.
    EXPECT_EQ(at(third, "その他"), (PlacedFiscalText{"その他", 110, 1007, 158, 35, 14, false}));
    EXPECT_DOUBLE_EQ(at(third, "30,000").y, 1007);
    EXPECT_DOUBLE_EQ(at(third, "測量").y, 1053);
    // An amount that cannot be read is shown as entered, neither dropped nor turned into zero.
    EXPECT_EQ(at(third, "1x"), (PlacedFiscalText{"1x", 866, 1053, 180, 35, 18, true}));
    EXPECT_TRUE(has(third, "長期"));
    EXPECT_TRUE(has(third, "一般"));
}

// Makes a land entry under replacement37; update replaces keys that are already there, so more can
// change the kind or regime as well as add fields.
Json relief(const char* acquired, Json more = Json::object()) {
    Json entry = {{"kind", "land"}, {"regime", "replacement37"}, {"acquired", acquired}};
    entry.update(more);
    return entry;
}

TEST(AssetReliefPages, HoldingPeriodAndThePlannedReplacement) {
    // Long-term means held for more than five years on 1 January of the year of sale. For 2026
    // that puts the border between 2020-12-31 and 2021-01-01. A holding_acquired_before date takes
    // the place of the acquisition date. A replacement counts as planned here when it is acquired
    // in 2027 under replacement37; 2026 or exchange58 does not.
    const struct {
        Json entry;
        const char* holding;
        bool planned;
    } cases[] = {
        {relief("2020-12-31"), "長期", false},
        {relief("2021-01-01"), "短期", false},
        {relief("2021-01-01", {{"holding_acquired_before", "2019-05-05"}}), "長期", false},
        {relief("2010-01-01", {{"replacement_acquired", "2027-03-01"}, {"combination", "airport"}}), "長期", true},
        {relief("2010-01-01", {{"replacement_acquired", "2026-03-01"}}), "長期", false},
        {relief("2010-01-01", {{"replacement_acquired", "2027-03-01"}, {"regime", "exchange58"}}), "長期", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.dump());
        // The form carries both EEJ00180 and EEJ00030, so the checks below show that the regime
        // picks the row and the amount: 7 at 1462 for a replacement, 8 at 1210 for an exchange.
        const auto pages = drawn("<KOC050><EEJ00180>7</EEJ00180><EEJ00030>8</EEJ00030></KOC050>",
                                 extensions(Json::array(), Json::array({c.entry})));
        ASSERT_GE(pages.size(), 4u);
        const FiscalGraphicPage& fourth = pages[3];
        ASSERT_EQ(fourth.title, "譲渡所得の内訳書 1・4面");
        const bool exchange = c.entry["regime"] == "exchange58";
        const double top = exchange ? 1210 : 1462;
        EXPECT_EQ(at(fourth, c.holding), (PlacedFiscalText{c.holding, 70, top, 80, 34, 17, false}));
        EXPECT_DOUBLE_EQ(at(fourth, exchange ? "所法58条" : "措法37条").y, top);
        EXPECT_EQ(at(fourth, exchange ? "8" : "7"), (PlacedFiscalText{exchange ? "8" : "7", 287, top, 251, 34, 19, true}));
        EXPECT_EQ(has(fourth, "交換差金・取得費用の処理は所令168条の個別計算。実際の購入額と引継取得価額を区別。"), exchange);
        // The planned replacement adds exactly one page after the usual four.
        EXPECT_EQ(pages.size(), c.planned ? 5u : 4u);
        if (c.planned) {
            EXPECT_EQ(pages[4].title, "買換（代替）資産の明細書 1");
            EXPECT_TRUE(has(pages[4], "第2号"));
        }
    }
}

TEST(AssetReliefPages, ReliefRowsBeyondTheFormGoOnContinuationPages) {
    Json receipts = Json::array();
    // Amounts are 1000 times the receipt's number, so 4,000 is the fourth receipt; seven of them
    // need two continuation pages.
    for (int i = 1; i <= 7; ++i) receipts.push_back({{"date", "R8." + std::to_string(i) + ".1"}, {"amount", i * 1000}});
    Json rows = Json::array();
    // Amounts are 100 plus the index: 100, 103, 104 and 105 are transfer rows, 102 and 106
    // acquisition rows, and 101 is joint and must show up in both lists.
    const char* roles[] = {"transfer", "joint", "acquisition", "transfer", "transfer", "transfer", "acquisition"};
    for (int i = 0; i < 7; ++i)
        rows.push_back({{"role", roles[i]}, {"kind", "k" + std::to_string(i)}, {"address", "A"}, {"payee", "P"},
                        {"amount", 100 + i}});
    const Json entry = relief("2010-01-01", {{"kind", "building"}, {"receipts", receipts}, {"expense_rows", rows}});
    const auto pages = drawn("<KOC050><EEE00030>Nagoya</EEE00030></KOC050><KOC050/>",
                             extensions(Json::array(), Json::array({entry})));
    // The number at the end of a continuation's title is the form's, not a page count, so two
    // receipt continuations bear the same title. Continuations follow directly after the page they
    // extend.
    EXPECT_EQ(titlesShareRentalRelief(pages), (std::vector<std::string>{"譲渡所得の内訳書 1・1面", "譲渡所得の内訳書 1・2面", "受取明細・続き 1",
                                                       "受取明細・続き 1", "譲渡所得の内訳書 1・3面", "譲渡費用・続き 1",
                                                       "譲渡所得の内訳書 1・4面", "取得費用・続き 1",
                                                       // a second relief form without its entry
                                                       "譲渡所得の内訳書 2・1面", "譲渡所得の内訳書 2・2面",
                                                       "譲渡所得の内訳書 2・3面", "譲渡所得の内訳書 2・4面"}));
    // Receipts go three to a continuation page, side by side: the fourth starts at 220 and the
    // sixth at 610, and the seventh opens the next page.
    EXPECT_DOUBLE_EQ(at(pages[2], "4,000").x, 220);
    EXPECT_DOUBLE_EQ(at(pages[2], "6,000").x, 610);
    EXPECT_EQ(at(pages[2], "R8.4.1"), (PlacedFiscalText{"R8.4.1", 220, 1070, 180, 28, 15, false}));
    EXPECT_TRUE(has(pages[2], "Nagoya"));
    EXPECT_TRUE(has(pages[3], "7,000"));
    EXPECT_FALSE(has(pages[3], "4,000"));
    // Transfer costs: every row but the acquisition ones, four to a page.
    EXPECT_DOUBLE_EQ(at(pages[4], "101").y, 964);
    // The rows kept are 100, 101, 103 and 104, so 104 is the fourth at 1053. The skipped 102
    // leaves no gap, and 105 starts the next page at 914.
    EXPECT_DOUBLE_EQ(at(pages[4], "104").y, 1053);
    EXPECT_FALSE(has(pages[4], "102"));
    EXPECT_EQ(at(pages[5], "105"), (PlacedFiscalText{"105", 866, 914, 180, 35, 18, true}));
    // Address and payee share one box, joined by a space.
    EXPECT_EQ(at(pages[5], "A P").y, 914);
    EXPECT_TRUE(has(pages[4], "共通費用は上記に総額表示。譲渡費用計は所令168条に基づく配分後の額。"));
    // Acquisition costs: the joint and the acquisition rows, two to a page.
    EXPECT_EQ(at(pages[6], "101"), (PlacedFiscalText{"101", 832, 736, 190, 38, 18, true}));
    EXPECT_DOUBLE_EQ(at(pages[6], "102").y, 782);
    // Rows 101, 102 and 106 qualify, so the third moves to the continuation and takes the first
    // place there, 736, the same height as 101 on the main page.
    EXPECT_DOUBLE_EQ(at(pages[7], "106").y, 736);
    EXPECT_TRUE(has(pages[7], "取得費用内訳の続き・合計は本表"));
    EXPECT_TRUE(has(pages[6], "共通費用は総額を内訳表示。取得費用計は所令168条による配分後の額。"));
    EXPECT_EQ(at(pages[6], "引継取得価額は資産台帳の特例計算参照（）").y, 924);
}

} // namespace
} // namespace app
