/*
 * Draws the rental income statement's two sheets and the three loss annexes as text placed at
 * fixed coordinates over page images. Constant tables pair a field's tag with its box; the page
 * functions open a page on the shared FormDrawing and place those tables, mostly with the XML
 * element in which the tags are looked up. Tables for repeated rows hold heights relative to their
 * row, and rows adds the row's offset; the other tables hold page coordinates. The two
 * carried-loss annexes share one function, which writes over the year labels before it fills a
 * grid of amounts. rentalAndLossAnnexPages runs it all in page order.
 */
#include "app/forms/rental_loss_graphic.h"

#include <array>
#include <optional>

namespace app {
namespace {

using enum BoxRule;

// Money boxes of these statements: 26 high at size 17 unless stated.
FormBox moneyBoxRentalLossGraphic(const char* tag, double x, double y, double width, double height = 26, double size = 17) {
    // FormBox takes the rule between width and height, so the arguments change order here; height
    // and size are both doubles, and swapping them would still compile.
    return {tag, x, y, width, number, height, size};
}
FormBox textBox(const char* tag, double x, double y, double width, double height, double size) {
    return {tag, x, y, width, text, height, size};
}

// Page coordinates, placed by rentalSheet1 without a form element or an offset.
const std::vector<FormBox> rentalHeader{
    textBox("NOZEISHA_ADR", 760, 70, 460, 30, 15), textBox("NOZEISHA_NM_KN", 760, 104, 300, 20, 12),
    textBox("NOZEISHA_NM", 760, 126, 300, 30, 18), textBox("SHOKUGYO", 1260, 70, 300, 28, 14),
    textBox("NOZEISHA_TEL", 1260, 126, 300, 28, 14),
};

// Rent, key money, other income and their sums; the expenses, their total
// and the income, top to bottom in one column.
const std::vector<FormBox> incomeColumn = [] {
    // A tag's position in this list sets its height on the page, so a tag put in the middle moves
    // all those after it down one line. The loop below counts to 20 and must change with the
    // length of the list.
    const char* tags[] = {"AKG00030", "AKG00050", "AKG00060", "AKG00070", "AKG00080", "AKG00100", "AKG00110",
                          "AKG00120", "AKG00130", "AKG00140", "AKG00160", "AKG00170", "AKG00180", "AKG00190",
                          "AKG00200", "AKG00210", "AKG00220", "AKG00230", "AKG00250", "AKG00260"};
    std::vector<FormBox> boxes;
    // Box i has its top at 268 + 41 * i: AKG00030 at 268, AKG00050 at 309, and the last, AKG00260,
    // at 268 + 41 * 19 = 1047. A height of 27 leaves 14 free before the next box.
    for (int i = 0; i < 20; ++i) boxes.push_back(moneyBoxRentalLossGraphic(tags[i], 175, 268 + 41.0 * i, 165, 27, 18));
    return boxes;
}();

// One property row at its top line; the second line lies 17 lower.
const std::vector<FormBox> propertyRow{
    textBox("AKH00020", 360, 0, 60, 34, 12),    textBox("AKH00025", 424, 0, 60, 34, 12),
    textBox("AKH00030", 488, 0, 200, 34, 12),   textBox("AKH00050", 692, 0, 195, 17, 11),
    textBox("AKH00060", 692, 17, 195, 17, 11),  textBox("AKH00080", 891, 0, 92, 17, 11),
    textBox("AKH00090", 891, 17, 92, 17, 11),   textBox("AKH00100", 987, 10, 60, 17, 12),
    textBox("AKH00130", 1051, 0, 80, 17, 11),   textBox("AKH00150", 1051, 17, 80, 17, 11),
    moneyBoxRentalLossGraphic("AKH00140", 1135, 0, 90, 17, 12),   moneyBoxRentalLossGraphic("AKH00160", 1135, 17, 90, 17, 12),
    moneyBoxRentalLossGraphic("AKH00170", 1229, 10, 100, 17, 13), moneyBoxRentalLossGraphic("AKH00180", 1333, -1, 82, 11, 10),
    moneyBoxRentalLossGraphic("AKH00190", 1333, 11, 82, 11, 10),  moneyBoxRentalLossGraphic("AKH00200", 1333, 23, 82, 11, 10),
    moneyBoxRentalLossGraphic("AKH00210", 1419, 10, 76, 17, 13),  moneyBoxRentalLossGraphic("AKH00220", 1499, 10, 82, 17, 13),
};
// Annual rent, key money, other income, deposits: the carried rows' sums and the totals.
const std::vector<FormBox> carriedProperties{textBox("AKH00222", 488, 715, 200, 26, 14), moneyBoxRentalLossGraphic("AKH00223", 1229, 715, 100),
                                             moneyBoxRentalLossGraphic("AKH00224", 1333, 715, 82), moneyBoxRentalLossGraphic("AKH00225", 1419, 715, 76),
                                             moneyBoxRentalLossGraphic("AKH00226", 1499, 715, 82)};
// The same four x positions and widths as the sums in carriedProperties, 48 lower, so that each
// total stands under its carried sum.
const std::vector<FormBox> propertyTotals{moneyBoxRentalLossGraphic("AKH00240", 1229, 763, 100), moneyBoxRentalLossGraphic("AKH00250", 1333, 763, 82),
                                          moneyBoxRentalLossGraphic("AKH00260", 1419, 763, 76), moneyBoxRentalLossGraphic("AKH00270", 1499, 763, 82)};

// One depreciation row at its top line.
const std::vector<FormBox> depreciationRow{
    textBox("AKK00020", 40, 0, 150, 20, 12),   textBox("AKK00050", 195, 0, 80, 20, 11),
    textBox("AKK00030", 40, 21, 150, 18, 11),  textBox("AKK00140", 705, 2, 50, 20, 12),
    textBox("AKK00080", 530, 8, 60, 20, 12),   textBox("AKK00090", 595, 8, 40, 20, 12),
    textBox("AKK00110", 640, 8, 60, 20, 12),   textBox("AKK00180", 1095, 8, 60, 20, 12),
    textBox("AKK00210", 1410, 8, 150, 20, 11), moneyBoxRentalLossGraphic("AKK00060", 280, 0, 120),
    moneyBoxRentalLossGraphic("AKK00070", 405, 8, 120),          moneyBoxRentalLossGraphic("AKK00150", 760, 8, 110),
    moneyBoxRentalLossGraphic("AKK00160", 875, 8, 100),          moneyBoxRentalLossGraphic("AKK00170", 980, 8, 110),
    moneyBoxRentalLossGraphic("AKK00190", 1160, 8, 120),         moneyBoxRentalLossGraphic("AKK00200", 1285, 8, 120),
};
// Ordinary, special, their sum, deductible part, closing book value.
const std::vector<FormBox> carriedDepreciation{textBox("AKK00212", 40, 524, 150, 18, 13), moneyBoxRentalLossGraphic("AKK00213", 760, 524, 110, 18, 14),
                                               moneyBoxRentalLossGraphic("AKK00214", 875, 524, 100, 18, 14), moneyBoxRentalLossGraphic("AKK00215", 980, 524, 110, 18, 14),
                                               moneyBoxRentalLossGraphic("AKK00216", 1160, 524, 120, 18, 14), moneyBoxRentalLossGraphic("AKK00217", 1285, 524, 120, 18, 14)};
// Starts at 543, right below the carried sums, which end at 524 + 18 = 542. That is why those are
// 18 high and not the usual 26.
const std::vector<FormBox> depreciationTotals{moneyBoxRentalLossGraphic("AKK00230", 760, 543, 110), moneyBoxRentalLossGraphic("AKK00240", 875, 543, 100),
                                              moneyBoxRentalLossGraphic("AKK00250", 980, 543, 110), moneyBoxRentalLossGraphic("AKK00260", 1160, 543, 120),
                                              moneyBoxRentalLossGraphic("AKK00270", 1285, 543, 120)};
// Heights are relative to the row. The money boxes start 4 lower than the 30 high texts and, being
// 26 high, end on the same line.
const std::vector<FormBox> interestRow{textBox("AKL00020", 40, 0, 330, 30, 13), textBox("AKL00030", 375, 0, 200, 30, 13),
                                       moneyBoxRentalLossGraphic("AKL00040", 580, 4, 150), moneyBoxRentalLossGraphic("AKL00050", 735, 4, 130),
                                       moneyBoxRentalLossGraphic("AKL00060", 870, 4, 130)};
// Relative to the row, and as tall as its pitch of 50: AKM00050 starts at 0 and AKM00060 ends at
// 24 + 26 = 50. Anything lower would run into the next repair's row.
const std::vector<FormBox> repairRow{textBox("AKM00020", 40, 6, 250, 26, 12), textBox("AKM00030", 295, 6, 170, 26, 12),
                                     textBox("AKM00040", 470, 6, 150, 26, 12), textBox("AKM00050", 625, 0, 90, 22, 11),
                                     moneyBoxRentalLossGraphic("AKM00060", 720, 24, 130), moneyBoxRentalLossGraphic("AKM00070", 860, 12, 130)};
// Units let, by kind of property: three columns of counts.
const std::vector<FormBox> unitCounts{
    moneyBoxRentalLossGraphic("AKN00030", 1100, 640, 52, 22, 14), moneyBoxRentalLossGraphic("AKN00040", 1100, 666, 52, 22, 14),
    moneyBoxRentalLossGraphic("AKN00060", 1100, 692, 52, 22, 14), moneyBoxRentalLossGraphic("AKN00070", 1100, 718, 52, 22, 14),
    moneyBoxRentalLossGraphic("AKN00100", 1250, 640, 52, 22, 14), moneyBoxRentalLossGraphic("AKN00110", 1250, 666, 52, 22, 14),
    moneyBoxRentalLossGraphic("AKN00130", 1250, 692, 52, 22, 14), moneyBoxRentalLossGraphic("AKN00140", 1250, 718, 52, 22, 14),
    moneyBoxRentalLossGraphic("AKN00160", 1400, 640, 52, 22, 14), moneyBoxRentalLossGraphic("AKN00170", 1400, 666, 52, 22, 14),
};

// The same three taxpayer fields as in rentalHeader, at the place where annex1's page has them.
const std::vector<FormBox> annexHeaderRentalLossGraphic{textBox("NOZEISHA_ADR", 300, 150, 500, 30, 15),
                                       textBox("NOZEISHA_NM_KN", 300, 186, 400, 22, 12),
                                       textBox("NOZEISHA_NM", 300, 210, 400, 30, 18)};
// The casualty of business assets and the amounts carried forward.
const std::vector<FormBox> businessCasualty{
    textBox("ABU10250", 110, 420, 420, 30, 14), textBox("ABU10260", 540, 420, 220, 30, 14),
    textBox("ABU10270", 770, 420, 200, 30, 14), moneyBoxRentalLossGraphic("ABU10280", 850, 490, 180),
    moneyBoxRentalLossGraphic("ABU10290", 850, 540, 180),        moneyBoxRentalLossGraphic("ABU10300", 850, 590, 180),
    moneyBoxRentalLossGraphic("ABU10303", 850, 640, 180),        moneyBoxRentalLossGraphic("ABU10570", 850, 1300, 180),
    moneyBoxRentalLossGraphic("ABU10580", 850, 1350, 180),
};

// A text to write over a label printed in the page image, with its place given for relabel.
struct Label {
    const char* text;
    // Not an x coordinate but a choice between two label columns: relabel puts values below 150 at
    // x 84 and the others at x 176. The tables use 0 and 200.
    double column;
    // The middle of the label's height: relabel starts a 20 high box 10 above it, so 389 gives a
    // box from 379 to 399.
    double y;
};

// The year labels of the previous year's image, written over with this year's.
const std::vector<Label> annex2Labels{{"令和3年", 0, 389},     {"令和4年", 0, 702},     {"令和5年", 0, 1123},
                                      {"令和3年が", 200, 271}, {"令和3年が", 200, 333}, {"令和4年が", 200, 584},
                                      {"令和4年が", 200, 646}, {"令和5年が", 200, 927}, {"令和5年が", 200, 1069}};
// The column value has to fit the text: the longer labels ending in が need column 200, whose box
// is 78 wide instead of 56.
const std::vector<Label> annex3Labels{{"令和6年", 0, 497},     {"令和7年", 0, 1028},    {"令和6年が", 200, 302},
                                      {"令和6年が", 200, 442}, {"令和7年が", 200, 834}, {"令和7年が", 200, 975}};

// One kind of loss of one year of origin: still available, used in 2026,
// carried to 2027 (nullptr where the form has no box).
struct CellRow {
    // The index is the column: cells draws tags 0, 1 and 2 at x 450, 660 and 870. A missing box
    // needs its nullptr, so that the other tags keep their columns.
    std::array<const char*, 3> tags;
    // The top of the row's boxes in page coordinates, unlike Label's y, which is a middle.
    double y;
};

// Three of these rows have no third box and so draw two amounts, for example ABW14450 and ABW15060
// at height 1001.
const std::vector<CellRow> annex2Cells{
    {{"ABW14450", "ABW15060", nullptr}, 1001},    {{"ABW14470", "ABW15080", nullptr}, 1032},
    {{"ABW14492", "ABW15102", "ABW15572"}, 1158}, {{"ABW14540", "ABW15150", nullptr}, 1313},
    {{"ABW14545", "ABW15155", "ABW15595"}, 1344},
};
// All rows have three tags here, so the grid is 12 by 3 amounts. The heights are listed one by one
// because the rows are not evenly spaced: 378 to 409 is 31, 409 to 472 is 63.
const std::vector<CellRow> annex3Cells{
    {{"ABW20100", "ABW20490", "ABW20910"}, 378},  {{"ABW20120", "ABW20510", "ABW20930"}, 409},
    {{"ABW20135", "ABW20525", "ABW20945"}, 472},  {{"ABW20144", "ABW20534", "ABW20954"}, 534},
    {{"ABW20200", "ABW20590", "ABW21010"}, 690},  {{"ABW20205", "ABW20595", "ABW21015"}, 721},
    {{"ABW20290", "ABW20680", "ABW21100"}, 906},  {{"ABW20310", "ABW20700", "ABW21120"}, 937},
    {{"ABW20324", "ABW20714", "ABW21134"}, 999},  {{"ABW20334", "ABW20724", "ABW21144"}, 1063},
    {{"ABW20390", "ABW20780", "ABW21200"}, 1221}, {{"ABW20395", "ABW20785", "ABW21205"}, 1251},
};
// At x 870 and 160 wide, in line with the third column that cells draws, below its last row at
// 1251.
const std::vector<FormBox> annex3Totals{moneyBoxRentalLossGraphic("ABW21220", 870, 1413, 160), moneyBoxRentalLossGraphic("ABW21240", 870, 1481, 160, 24),
                                        moneyBoxRentalLossGraphic("ABW21250", 870, 1517, 160, 24)};

std::string numbered(std::string title, int ordinal) {
    // The first page keeps the plain title; ordinal 2 adds " 続き2", ordinal 3 " 続き3".
    return ordinal > 1 ? title + " 続き" + std::to_string(ordinal) : title;
}

// Rows of one name below scope, each placed pitch lower than the one before.
void rows(FormDrawing& drawing, FiscalGraphicPage& page, const std::vector<pugi::xml_node>& elements,
          const std::vector<FormBox>& boxes, double top, double pitch) {
    // The offset is worked out from k and added to the heights in boxes. An element therefore
    // takes a row even if it has nothing to show; callers that want no gap must filter the list
    // first, as rentalSheet2 does for repairs.
    for (std::size_t k = 0; k < elements.size(); ++k)
        drawing.place(page, boxes, elements[k], top + pitch * static_cast<double>(k));
}

// One page for one KOA130-1 element. Amounts are looked up within form, so that several statements
// in a document do not mix; ordinal affects the title alone.
void rentalSheet1(FormDrawing& drawing, pugi::xml_node form, int ordinal) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page(numbered("不動産所得の収支内訳書（一）", ordinal), "koa130-1", true, false);
    // Fixed text, not read from the document; annex1 draws its own 8 at another place.
    drawing.put(page, "8", 565, 78, 60, 34, {.size = 26});
    drawing.place(page, rentalHeader);
    const std::pair<const char*, double> period[] = {{"AKF00010", 200}, {"AKF00020", 330}};
    // An absent date leaves its two boxes blank. The month goes at x and the day 60 to the right:
    // 200 and 260 for AKF00010, 330 and 390 for AKF00020.
    for (const auto& [tag, x] : period)
        if (const pugi::xml_node end = document.first(tag, form)) {
            // mm and dd are looked up in the node that document.resolved returns, not directly in
            // the date element.
            drawing.place(page, textBox("mm", x, 190, 40, 24, 15), document.resolved(end));
            drawing.place(page, textBox("dd", x + 60, 190, 40, 24, 15), document.resolved(end));
        }
    // Stands beside the fourteenth income box, AKG00190: 268 + 41 * 13 = 801. It ends at x 170,
    // just left of that column at 175, so a change to the column's start or pitch must move this
    // box too.
    drawing.place(page, textBox("AKG00010", 40, 801, 130, 27, 13), form);
    drawing.place(page, incomeColumn, form);
    // Nine rows fit above the carried sums at 715: the ninth starts at 388 + 36.2 * 8 = 677.6 and
    // ends 34 lower at 711.6. Without the carried line a tenth, from 713.8 to 747.8, still clears
    // the totals at 763.
    rows(drawing, page, document.nodes("AKH00010", form), propertyRow, 388, 36.2);
    // AKH00222, the text at the line's left, decides for the whole line: without it the four sums
    // are not placed either.
    if (document.first("AKH00222", form)) drawing.place(page, carriedProperties, form);
    drawing.place(page, propertyTotals, form);
}

// One page for one KOA130-2 element, with three blocks of repeated rows stacked down the left.
// Their starts and pitches are fixed, so a longer block does not push the next one down.
void rentalSheet2(FormDrawing& drawing, pugi::xml_node form, int ordinal) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page(numbered("不動産所得の収支内訳書（二）", ordinal), "koa130-2", true, false);
    drawing.place(page, textBox("NOZEISHA_NM", 1200, 70, 360, 30, 18));
    // Seven rows fit above the carried line at 524: the seventh starts at 223 + 43 * 6 = 481 and
    // its second line ends 39 lower, at 520.
    rows(drawing, page, document.nodes("AKK00010", form), depreciationRow, 223, 43);
    if (document.first("AKK00212", form)) drawing.place(page, carriedDepreciation, form);
    drawing.place(page, depreciationTotals, form);
    // Three rows end at 639 + 40 * 2 + 30 = 749, above the repairs, which start at 779.
    rows(drawing, page, document.nodes("AKL00000", form), interestRow, 639, 40);
    // An empty repair element takes no row.
    std::vector<pugi::xml_node> repairs;
    // Counts child elements, so an element holding just text or white space is empty too. The
    // filter runs before rows because a row's height comes from its index: with the second of
    // three empty, the third moves up from 879 to 829.
    for (const pugi::xml_node repair : document.nodes("AKM00000", form))
        if (repair.find_child([](pugi::xml_node child) { return child.type() == pugi::node_element; }))
            repairs.push_back(repair);
    // Three rows end at 779 + 50 * 3 = 929, just above the AKQ00000 text at 932, which shares part
    // of their width.
    rows(drawing, page, repairs, repairRow, 779, 50);
    drawing.place(page, unitCounts, form);
    drawing.place(page, textBox("AKQ00000", 874, 932, 680, 138, 15), form);
}

void annex1(FormDrawing& drawing, pugi::xml_node annex) {
    FiscalGraphicPage& page = drawing.page("第四表付表（一）", "fuhyo-1", false, false);
    drawing.put(page, "8", 174, 101, 30, 28, {.size = 20});
    drawing.place(page, annexHeaderRentalLossGraphic);
    drawing.place(page, businessCasualty, annex);
}

// Must run on a page whose image still carries the old labels at the heights in the table, so
// labels and image belong together.
void relabel(FormDrawing& drawing, FiscalGraphicPage& page, const std::vector<Label>& labels) {
    drawing.put(page, "令和8", 136, 101, 62, 26);
    for (const Label& l : labels) {
        // Any limit between 0 and 200 would part the two columns; the boxes differ in x, width and
        // text size.
        if (l.column < 150)
            drawing.put(page, l.text, 84, l.y - 10, 56, 20, {.size = 14});
        else
            drawing.put(page, l.text, 176, l.y - 10, 78, 20, {.size = 15});
    }
    // Over a stand-in the page is no form of either year: the notice says what it is.
    drawing.put(page,
                page.standin ? "※照合用の代替ページに令和7年分様式の配置で記入し、年分は令和8年分と表示しています。正式な令和8年分様式を確認してください。"
                             : "※令和7年分様式を使用し、年分の表示はTolvekが令和8年分に読み替えています。正式な令和8年分様式を確認してください。",
                80, 40, 560, 22, {.size = 12});
}

void cells(FormDrawing& drawing, FiscalGraphicPage& page, pugi::xml_node annex, const std::vector<CellRow>& table) {
    // Left edges of the three amounts. At 160 wide they leave 50 between columns: 450 to 610, 660
    // to 820, 870 to 1030.
    constexpr std::array<double, 3> columns{450, 660, 870};
    for (const CellRow& row : table)
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (row.tags[c]) drawing.place(page, moneyBoxRentalLossGraphic(row.tags[c], columns[c], row.y, 160), annex);
}

// Draws annex 2 or, with third set, annex 3. The flag picks title, image, labels and cells
// together, as their coordinates fit one image.
void carriedLossAnnex(FormDrawing& drawing, pugi::xml_node annex, bool third) {
    FiscalGraphicPage& page = drawing.page(third ? "第四表付表（三）" : "第四表付表（二）", third ? "fuhyo-3" : "fuhyo-2",
                                           false, false);
    relabel(drawing, page, third ? annex3Labels : annex2Labels);
    cells(drawing, page, annex, third ? annex3Cells : annex2Cells);
    if (third) drawing.place(page, annex3Totals, annex);
}

} // namespace

// Pages come out in the order of the calls: all first sheets, all second sheets, then the annexes.
// A form absent from the document adds no page.
void rentalAndLossAnnexPages(FormDrawing& drawing) {
    const FiscalDocument& document = drawing.document();
    int ordinal = 0;
    for (const pugi::xml_node form : document.nodes("KOA130-1")) rentalSheet1(drawing, form, ++ordinal);
    // The second sheets count from 1 again, so two KOA130-1 and one KOA130-2 give （一）, （一） 続き2 and
    // a plain （二）.
    ordinal = 0;
    for (const pugi::xml_node form : document.nodes("KOA130-2")) rentalSheet2(drawing, form, ++ordinal);
    if (const pugi::xml_node annex = document.first("KOA020-6")) annex1(drawing, annex);
    if (const pugi::xml_node annex = document.first("KOA020-7")) carriedLossAnnex(drawing, annex, false);
    if (const pugi::xml_node annex = document.first("KOA020-8")) carriedLossAnnex(drawing, annex, true);
}

} // namespace app
