// 譲渡所得の内訳書 (general assets), one page per KOC020-1 element, and
// 損益の通算の計算書 when the document has a KOA080 element.
#include "app/forms/main_return_sections.h"

#include <array>

#include "app/i18n/refusal.h"

namespace app::main_return {
namespace {

using enum BoxRule;

// transferPage places these without the form element it passes for the other groups, on
// continuation pages as well as on a main page.
const std::vector<FormBox> transferHeader{
    {"NOZEISHA_ADR", 360, 104, 260, text, 35, 14}, {"NOZEISHA_NM_KN", 660, 100, 300, text, 22, 12},
    {"NOZEISHA_NM", 660, 122, 300, text, 30, 18},  {"NOZEISHA_TEL", 660, 160, 200, text, 24, 13},
    {"SHOKUGYO", 360, 150, 200, text, 24, 13},
};

const std::vector<FormBox> asset{
    {"EBD00020", 230, 263, 413, text, 30, 14}, {"EBD00030", 680, 263, 94, text, 30, 14},
    {"EBD00040", 810, 253, 95, text, 30, 10},  {"EBD00050", 943, 265, 88, text, 30, 14},
    {"EBD00060", 230, 323, 800, text, 30, 14}, {"EBD00110", 317, 384, 263, text, 30, 14},
    {"EBD00120", 635, 384, 192, text, 30, 14}, {"EBD00140", 250, 438, 185, text, 30, 14},
    {"EBD00150", 515, 438, 206, text, 30, 14}, {"EBE00040", 303, 755, 281, text, 30, 14},
    {"EBE00050", 594, 755, 148, text, 30, 14}, {"EBE00060", 754, 755, 75, text, 30, 14},
};

// Coordinates of the first of the receipt lines; transferPage adds the offset of the later ones.
// The second box names no rule or size and so takes FormBox's defaults, as the other short entries
// do.
const std::vector<FormBox> receiptLine{{"EBD00330", 520, 502, 120, text, 24, 12}, {"EBD00340", 649, 502, 150}};

const std::vector<FormBox> amounts{
    {"EBD00360", 520, 604, 120, text, 25, 12}, {"EBD00370", 649, 604, 150}, {"EBD00400", 841, 560, 190},
    {"EBE00070", 844, 755, 187},              {"EBE00150", 844, 910, 187}, {"EBE00210", 330, 971, 126},
    {"EBE00220", 562, 971, 134},              {"EBE00250", 844, 971, 187},
};

// First expense line, at y 1103. Two more follow 35 apart, the last at 1173, which leaves the
// total at 1222 below them.
const std::vector<FormBox> expenseLine{
    {"EBF00020", 175, 1103, 116, text, 26, 12}, {"EBF00040", 302, 1103, 282, text, 26, 12},
    {"EBF00050", 594, 1103, 148, text, 26, 12}, {"EBF00060", 754, 1103, 75, text, 26, 10},
    {"EBF00070", 844, 1103, 187},
};

// The printed form has three lines of each; the user merges the rest.
constexpr std::size_t linesOnTheForm = 3;

// Lays one box per tag from left to right: 139 wide, 153 from one left edge to the next, so 14
// stay free between them. Five tags start at 287, 440, 593, 746 and 899. The order of the tags is
// therefore the order of the columns.
std::vector<FormBox> resultLine(std::initializer_list<const char*> tags, double y) {
    std::vector<FormBox> boxes;
    double x = 287;
    for (const char* tag : tags) {
        boxes.push_back({tag, x, y, 139});
        x += 153;
    }
    return boxes;
}

// Boxes placed with form are looked up for that one element, so several KOC020-1 elements do not
// mix their values. A Refusal leaves this function with the page already begun, and nothing here
// catches it.
void transferPage(FormDrawing& drawing, pugi::xml_node form) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page(
        document.first("EBE00250", form) ? "譲渡所得の内訳書（総合譲渡用）" : "譲渡所得の内訳書（明細続き）", "koc020-1");
    drawing.put(page, "8", 193, 83, 34, 27);
    drawing.place(page, transferHeader);
    drawing.place(page, asset, form);
    const auto receipts = document.nodes("EBD00320", form);
    // Receipts land at y 502, 535 and 568. The count is tested before placing, so a fourth (i ==
    // 3) stops the whole drawing instead of being dropped or printed over the amounts at 604.
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        if (i == linesOnTheForm)
            throw Refusal("KOC020: consolide documentalmente os recebimentos em até três linhas do modelo oficial.");
        drawing.place(page, receiptLine, receipts[i], 33.0 * static_cast<double>(i));
    }
    drawing.place(page, amounts, form);
    const auto expenses = document.nodes("EBF00010", form);
    // Same rule as for the receipts: rows at 1103, 1138 and 1173, and a fourth is refused before
    // it is drawn.
    for (std::size_t i = 0; i < expenses.size(); ++i) {
        if (i == linesOnTheForm) throw Refusal("KOC020: o modelo gráfico comporta três despesas diretas por ficha.");
        drawing.place(page, expenseLine, expenses[i], 35.0 * static_cast<double>(i));
    }
    drawing.money(page, "EBF00080", 844, 1222, 187, form);
    drawing.place(page, resultLine({"EBG00100", "EBG00130", "EBG00140", "EBG00150", "EBG00160"}, 1370), form);
    drawing.place(page, resultLine({"EBG00290", "EBG00320", "EBG00330", "EBG00340", "EBG00350"}, 1423), form);
}

void offsetPage(FormDrawing& drawing) {
    FiscalGraphicPage& page = drawing.page("損益の通算の計算書", "offset-1");
    drawing.put(page, "8", 165, 86, 32, 28);
    drawing.place(page, {"NOZEISHA_NM", 726, 86, 289, text, 28, 18});
    drawing.money(page, "ARB00010", 479, 249, 186);
    // Left edge and width of each column, shared by the rows at y 420 and 518. The two tag arrays
    // are read with the same index, so an entry added or moved in one must be matched in the
    // others.
    const std::pair<double, double> columns[] = {{339, 130}, {520, 134}, {672, 130}, {891, 120}};
    const char* shortTerm[] = {"ARC00060", "ARC00350", "ARC00480", "ARC00630"};
    const char* longTerm[] = {"ARC00110", "ARC00400", "ARC00510", "ARC00670"};
    for (int i = 0; i < 4; ++i) {
        drawing.money(page, shortTerm[i], columns[i].first, 420, columns[i].second);
        drawing.money(page, longTerm[i], columns[i].first, 518, columns[i].second);
    }
    // One y and its five tags per row; the position in the array sets the column, at 304, 450,
    // 596, 742 and 888.
    const std::pair<double, std::array<const char*, 5>> lines[] = {
        {1055, {"ARD00020", "ARD00160", "ARD00310", "ARD00510", "ARD00710"}},
        {1101, {"ARD00070", "ARD00210", "ARD00360", "ARD00560", "ARD00740"}},
        {1195, {"ARD00120", "ARD00260", "ARD00410", "ARD00610", "ARD00780"}},
    };
    for (const auto& [y, tags] : lines)
        for (std::size_t i = 0; i < tags.size(); ++i) drawing.money(page, tags[i], 304 + 146.0 * static_cast<double>(i), y, 118);
    drawing.money(page, "ARD00810", 893, 1369, 118);
}

} // namespace

// Pages come out in the order of the KOC020-1 elements, with the offset page last and at most
// once, since first only tests that KOA080 is there.
void transferStatements(FormDrawing& drawing) {
    for (const pugi::xml_node form : drawing.document().nodes("KOC020-1")) transferPage(drawing, form);
    if (drawing.document().first("KOA080")) offsetPage(drawing);
}

} // namespace app::main_return
