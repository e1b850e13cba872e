// 第二表: one page per second sheet of the document, with the taxpayer
// header, the casualty loss, transfer income, income per payer, insurance
// lines, the spouse and the dependants.
#include "app/forms/main_return_sections.h"

namespace app::main_return {
namespace {

using enum BoxRule;

// Shared by the sheet, its continuation pages and the page that has just a header.
const std::vector<FormBox> header{
    {"NOZEISHA_ADR", 135, 148, 420, text, 28, 15},
    {"NOZEISHA_YAGO", 135, 180, 420, text, 28, 18},
    {"NOZEISHA_NM_KN", 135, 212, 420, text, 26, 15},
    {"NOZEISHA_NM", 135, 242, 420, text, 28, 18},
};

// Entries that stop after the width take FormBox's own defaults for rule, height and size.
const std::vector<FormBox> casualty{
    {"ABH00020", 600, 296, 150, text, 26, 15}, {"ABH00030", 760, 296, 150, text, 26, 14},
    {"ABH00040", 920, 296, 183, text, 26, 14}, {"ABH00050", 600, 364, 150},
    {"ABH00060", 760, 364, 150},              {"ABH00070", 920, 364, 183},
};

// The heights are those of the first row in page coordinates; sheet passes the distance from it as
// an offset, 0 for the first row.
const std::vector<FormBox> transferRow{
    {"ABX00250", 73, 552, 186, text, 28, 14},
    {"ABX00260", 280, 552, 150},
    {"ABX00290", 440, 552, 150},
    {"ABX00310", 600, 552, 150},
};

// ABD00060 has the x and width of the total ABD00070 drawn by sheet, so that the amounts stand
// above their sum.
const std::vector<FormBox> payerRow{
    {"ABD00020", 73, 696, 120, text, 25, 14}, {"ABD00040", 200, 696, 260, text, 25, 14},
    {"ABD00030", 470, 696, 320, text, 25, 12}, {"ABD00050", 803, 696, 146},
    {"ABD00060", 976, 696, 127},
};

// With sheet's pitch of 34, three rows end at 296 + 68 + 25 = 389, above the first premium at 399.
const std::vector<FormBox> socialRow{
    {"ABH00130", 73, 296, 186, text, 25, 13},
    {"ABH00140", 265, 296, 150},
    {"ABH00580", 420, 296, 140},
};

const std::vector<FormBox> premiums = [] {
    const char* tags[] = {"ABH00215", "ABH00220", "ABH00225", "ABH00230", "ABH00235", "ABH00250", "ABH00260"};
    std::vector<FormBox> boxes;
    for (int i = 0; i < 7; ++i) boxes.push_back({tags[i], 280, 399 + 30.0 * i, 128});
    return boxes;
}();

// First row at 1021; sheet repeats that number for the marks it draws beside these boxes, so both
// must move together.
const std::vector<FormBox> dependantRow{
    {"ABY00160", 73, 1021, 300, text, 26, 15},
    {"ABY00180", 380, 1021, 100, text, 26, 14},
    {"ABY00190", 490, 1021, 200, text, 26, 13},
    {"ABY00235", 900, 1021, 24, text, 26, 14},
};

// A single row, ending at 985 + 26 = 1011, above the first dependant.
const std::vector<FormBox> spouse{
    {"ABY00020", 73, 985, 300, text, 26, 15},
    {"ABY00040", 490, 985, 200, text, 26, 13},
};

// The payer rows above the total of tax withheld at (976, 837): more would
// lie under its box, so the rest go on continuation pages.
constexpr std::size_t payerRowsPerPage = 4;
// The fourth row starts at 696 + 35 * 3 = 801 and its texts end at 826, above the total at 837. A
// fifth would start at 836.
constexpr double payerPitch = 35;

// Fills the sheet's four rows first, then opens a page for each further four: nine payers give
// four on the sheet, four on one continuation and one on the next. No payers, no extra page.
void payers(FormDrawing& drawing, FiscalGraphicPage& sheet, pugi::xml_node scope) {
    const std::vector<pugi::xml_node> rows = drawing.document().nodes("ABD00010", scope);
    FiscalGraphicPage* page = &sheet;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t slot = i % payerRowsPerPage;
        // The test on i keeps the first payer on the sheet that is already open.
        if (i > 0 && slot == 0) {
            // From here on rows go to the new page; its header is placed again because a new page
            // starts without one.
            page = &drawing.page("第二表・所得の内訳（続き）", "annual-2");
            drawing.place(*page, header);
            drawing.put(*page, "所得の内訳の続き（源泉徴収税額の合計額は本表）", 73, 650, 700, 30, {.size = 14});
        }
        drawing.place(*page, payerRow, rows[i], payerPitch * static_cast<double>(slot));
    }
}

void sheet(FormDrawing& drawing, pugi::xml_node form) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page("第二表", "annual-2");
    drawing.place(page, header);
    // The casualty fields are looked up inside ABH00010, not in the whole form.
    if (const pugi::xml_node loss = document.first("ABH00010", form)) drawing.place(page, casualty, loss);
    const auto transfers = document.nodes("ABX00000", form);
    for (std::size_t i = 0; i < transfers.size(); ++i) drawing.place(page, transferRow, transfers[i], 48.0 * static_cast<double>(i));
    const auto social = document.nodes("ABH00120", form);
    for (std::size_t i = 0; i < social.size(); ++i) drawing.place(page, socialRow, social[i], 34.0 * static_cast<double>(i));
    const auto dependants = document.nodes("ABY00150", form);
    for (std::size_t i = 0; i < dependants.size(); ++i) {
        // put takes page coordinates where place takes an offset, so the row's height is worked
        // out in full: the second dependant's marks go at 1055. The pitch of 34 must match the
        // line below.
        const double y = 1021 + 34.0 * static_cast<double>(i);
        drawing.place(page, dependantRow, dependants[i], 34.0 * static_cast<double>(i));
        // The marks depend on the element being found; its content is not read here.
        if (document.first("ABY00210", dependants[i])) drawing.put(page, "○", 700, y, 25, 26);
        if (document.first("ABY00220", dependants[i])) drawing.put(page, "○", 740, y, 25, 26);
        if (document.first("ABY00283", dependants[i])) drawing.put(page, "調整", 1040, y, 60, 26, {.size = 12});
    }
    drawing.place(page, spouse, form);
    if (document.first("ABY00133", form)) drawing.put(page, "調整", 1040, 985, 60, 26, {.size = 12});
    drawing.place(page, premiums, form);
    // Drawn on this page alone; the continuation pages carry a line that refers back to it.
    drawing.money(page, "ABD00070", 976, 837, 127, form);
    // Last, as it may add continuation pages after this sheet.
    payers(drawing, page, form);
}

} // namespace

// A document without second sheets gives one page with the header if headerOnlyPage is set,
// otherwise none. With sheets present the flag has no effect.
void secondSheets(FormDrawing& drawing, bool headerOnlyPage) {
    const auto sheets = drawing.document().nodes("KOA020-2");
    if (sheets.empty() && headerOnlyPage) {
        FiscalGraphicPage& page = drawing.page("第二表", "annual-2");
        drawing.place(page, header);
    }
    for (const pugi::xml_node form : sheets) sheet(drawing, form);
}

} // namespace app::main_return
