// 収支内訳書 of a white-return business: the first page with the income and
// expense columns and the wage lines, then one second page per KOA110-2
// element with customers, suppliers, depreciation and rent.
#include "app/forms/main_return_sections.h"

namespace app::main_return {
namespace {

using enum BoxRule;

const std::vector<FormBox> header{
    {"AIB00010", 160, 120, 560, text, 30, 18},      {"NOZEISHA_NM", 160, 160, 400, text, 30, 18},
    {"AIB00050", 160, 200, 560, text, 30, 18},      {"NOZEISHA_YAGO", 800, 120, 300, text, 28, 16},
    {"SHOKUGYO", 800, 160, 200, text, 28, 15},      {"NOZEISHA_TEL", 800, 200, 300, text, 28, 16},
    {"AIF00010", 1150, 120, 200, text, 28, 16},     {"AIF00020", 1150, 160, 200, text, 28, 16},
};

// The 19 printed lines shared by both amount columns.
constexpr double gridTop = 377;
constexpr double gridPitch = 36;
// Rows count from 1 as on the printed form: row 1 is at 377, row 9 at 377 + 36 * 8 = 665 and row
// 19 at 1025.
double gridRow(int row) { return gridTop + gridPitch * (row - 1); }

// Builds one amount column from pairs of row number and tag. The row is given, not counted, so a
// column may leave rows out.
std::vector<FormBox> column(std::initializer_list<std::pair<int, const char*>> rows, double x, double width) {
    std::vector<FormBox> boxes;
    for (const auto& [row, tag] : rows) boxes.push_back({tag, x, gridRow(row), width});
    return boxes;
}

const std::vector<FormBox> leftColumn =
    column({{1, "AIG00030"},  {2, "AIG00040"},  {3, "AIG00050"},  {4, "AIG00060"},  {5, "AIG00080"},
            {6, "AIG00090"},  {7, "AIG00100"},  {8, "AIG00110"},  {9, "AIG00120"},  {10, "AIG00130"},
            {11, "AIG00150"}, {12, "AIG00160"}, {13, "AIG00170"}, {14, "AIG00180"}, {15, "AIG00190"},
            {16, "AIG00200"}, {17, "AIG00220"}, {18, "AIG00230"}, {19, "AIG00240"}},
           311, 206);

// Rows 9 to 13 are missing on purpose: firstPage fills them with the free expense lines, at the
// same x of 803 and width of 208.
const std::vector<FormBox> rightColumn =
    column({{1, "AIG00250"},  {2, "AIG00260"},  {3, "AIG00270"},  {4, "AIG00280"},  {5, "AIG00290"},
            {6, "AIG00300"},  {7, "AIG00310"},  {8, "AIG00320"},  {14, "AIG00340"}, {15, "AIG00350"},
            {16, "AIG00360"}, {17, "AIG00370"}, {18, "AIG00380"}, {19, "AIG00400"}},
           803, 208);

// Together with freeLines this describes the gap in rightColumn: rows 9 to 13, at heights 665 to
// 809.
constexpr int freeLineFirstRow = 9;
constexpr std::size_t freeLines = 5;

// Salary, bonus and their sum of one wage line.
std::vector<FormBox> amounts(const char* salary, const char* bonus, const char* total) {
    // Heights are relative to the wage line: salary at 2, bonus at 29 and the sum at 14, between
    // the two. The caller adds the line's own height through the last argument of place.
    return {{salary, 1214, 2, 92, number, 21, 15}, {bonus, 1214, 29, 92, number, 21, 15}, {total, 1312, 14, 114, number, 24, 16}};
}

// Fills the wage block: one line per employee, then the remaining employees as a group, then the
// totals. Lookups are limited to the AIH00000 element, and without it the block stays empty.
void employeeWages(FormDrawing& drawing, FiscalGraphicPage& page) {
    const FiscalDocument& document = drawing.document();
    const pugi::xml_node wages = document.first("AIH00000");
    if (!wages) return;
    const std::vector<FormBox> named{
        {"AIH00020", 1068, 5, 115, text, 26, 14},
        {"AIH00030", 1128, 37, 30, written, 14, 12},
        {"AIH00040", 1189, 14, 18, written, 24, 14},
        {"AIH00080", 1434, 14, 114, number, 24, 16},
    };
    const auto lines = document.nodes("AIH00010", wages);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are 53.4 apart: 392, 445.4, 498.8 and so on. Both place calls take the same base
        // so that names and amounts stay level.
        const double base = 392 + 53.4 * static_cast<double>(i);
        drawing.place(page, named, lines[i], base);
        drawing.place(page, amounts("AIH00050", "AIH00060", "AIH00070"), lines[i], base);
    }
    // These three boxes carry their page heights, while amounts() is relative and gets 552. Its
    // sum thus lands on 552 + 14 = 566, level with AIH00150.
    if (const pugi::xml_node others = document.first("AIH00090", wages)) {
        drawing.place(page, {{"AIH00100", 1106, 567, 28, written, 22, 15}, {"AIH00110", 1188, 567, 21, written, 22, 12},
                             {"AIH00150", 1434, 566, 114, number, 24, 16}},
                      others);
        drawing.place(page, amounts("AIH00120", "AIH00130", "AIH00140"), others, 552);
    }
    // The same split as above: the base of 606 brings the sum to 620, level with the two boxes
    // that carry page heights.
    if (const pugi::xml_node totals = document.first("AIH00160", wages)) {
        drawing.place(page, {{"AIH00170", 1140, 620, 43, written, 24, 15}, {"AIH00210", 1458, 620, 90, number, 24, 15}},
                      totals);
        drawing.place(page, amounts("AIH00180", "AIH00190", "AIH00200"), totals, 606);
    }
}

void firstPage(FormDrawing& drawing) {
    FiscalGraphicPage& page = drawing.page("収支内訳書（一）", "business-1", true);
    drawing.put(page, "8", 528, 52, 68, 40, {.size = 26});
    drawing.place(page, header);
    drawing.place(page, leftColumn);
    drawing.place(page, rightColumn);
    employeeWages(drawing, page);
    // The free expense lines show the element's own text, unformatted but grouped.
    const auto free = drawing.document().nodes("AIG00330");
    if (!free.empty()) drawing.amount(page, "AIG00330");
    // Stops after five lines, since row 14 already belongs to AIG00340; further elements are not
    // drawn.
    for (std::size_t i = 0; i < free.size() && i < freeLines; ++i)
        drawing.put(page, fiscalNumber(innerText(free[i])), 803, gridRow(freeLineFirstRow + static_cast<int>(i)), 208, 25,
                    {.right = true, .size = 18});
}

// The thirteen boxes of a depreciation line, left to right.
const std::vector<FormBox> depreciationLine{
    {"AIM00020", 83, 0, 173, text, 30, 12},     {"AIM00050", 264, 0, 133, text, 20, 11},
    {"AIM00030", 264, 20, 133, text, 18, 11},   {"AIM00060", 403, 0, 145, number, 30, 12},
    {"AIM00070", 553, 0, 122, number, 30, 12},  {"AIM00080", 680, 0, 49, text, 30, 12},
    {"AIM00090", 735, 0, 40, number, 30, 12},   {"AIM00100", 780, 0, 60, number, 30, 12},
    {"AIM00140", 845, 0, 40, number, 30, 12},   {"AIM00150", 890, 0, 100, number, 30, 12},
    {"AIM00160", 995, 0, 90, number, 30, 12},   {"AIM00170", 1090, 0, 100, number, 30, 12},
    {"AIM00180", 1195, 0, 50, number, 30, 12},  {"AIM00190", 1250, 0, 90, number, 30, 12},
    {"AIM00200", 1345, 0, 85, number, 30, 12},  {"AIM00210", 1433, 0, 104, text, 30, 12},
};

// Carries its page height of 924, and repeats the x and width of the five columns of
// depreciationLine that it sums up, from AIM00150 to AIM00200.
const std::vector<FormBox> depreciationTotals{
    {"AIM00230", 890, 924, 100}, {"AIM00240", 995, 924, 90},  {"AIM00250", 1090, 924, 100},
    {"AIM00260", 1250, 924, 90}, {"AIM00270", 1345, 924, 85},
};

// One customer or supplier line. The y is that of the block's first line; the caller passes the
// distance to later lines as an offset.
const std::vector<FormBox> counterpartyLine(const char* name, const char* address, const char* amount, double y) {
    return {{name, 113, y, 185, text, 28, 15}, {address, 329, y, 262, text, 28, 13}, {amount, 862, y, 174}};
}

// Searches are limited to this form, so when there are several KOA110-2 elements the lists of one
// page do not mix with those of another.
void secondPage(FormDrawing& drawing, pugi::xml_node form) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page("収支内訳書（二）", "business-2", true);
    drawing.place(page, {"AIP00000", 1060, 160, 470, text, 425, 15}, form);
    // Customers start at 73 and go down by 50: 73, 123, 173. Suppliers below do the same from 356.
    const auto customers = document.nodes("AIK00010", form);
    for (std::size_t i = 0; i < customers.size(); ++i)
        drawing.place(page, counterpartyLine("AIK00020", "AIK00030", "AIK00040", 73), customers[i], 50.0 * static_cast<double>(i));
    const auto suppliers = document.nodes("AIL00010", form);
    for (std::size_t i = 0; i < suppliers.size(); ++i)
        drawing.place(page, counterpartyLine("AIL00020", "AIL00030", "AIL00040", 356), suppliers[i], 50.0 * static_cast<double>(i));
    // Lines start at 666 and are 43 apart, so the sixth is at 881 and ends at 911, just above the
    // totals at 924.
    const auto assets = document.nodes("AIM00010", form);
    for (std::size_t i = 0; i < assets.size(); ++i) drawing.place(page, depreciationLine, assets[i], 666 + 43.0 * static_cast<double>(i));
    drawing.place(page, depreciationTotals, form);
    const auto rents = document.nodes("AIN00000", form);
    for (std::size_t i = 0; i < rents.size(); ++i) {
        // Added as an offset for the boxes placed below, but used directly as the height of the
        // payee text, which is drawn with put.
        const double base = 1022 + 45.0 * static_cast<double>(i);
        std::string payee = document.text("AIN00020", rents[i]);
        const std::string name = document.text("AIN00030", rents[i]);
        // The space is added only when both parts are there, so a lone address or name has no
        // blank at its edge.
        if (!payee.empty() && !name.empty()) payee += " ";
        drawing.put(page, payee + name, 821, base, 295, 32, {.size = 13});
        drawing.place(page,
                      {{"AIN00040", 1122, 0, 135, text, 32, 13}, {"AIN00060", 1289, 0, 110, number, 13, 12},
                       {"AIN00070", 1289, 13, 110, number, 13, 12}, {"AIN00080", 1289, 26, 110, number, 13, 12},
                       {"AIN00090", 1405, 0, 132}},
                      rents[i], base);
    }
}

} // namespace

// The first page is always drawn; a document without KOA110-2 elements gives that page alone.
void businessStatement(FormDrawing& drawing) {
    firstPage(drawing);
    for (const pugi::xml_node form : drawing.document().nodes("KOA110-2")) secondPage(drawing, form);
}

} // namespace app::main_return
