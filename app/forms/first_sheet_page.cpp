// 第一表: the taxpayer header and the two amount columns of the first sheet.
#include "app/forms/main_return_sections.h"

namespace app::main_return {
namespace {

using enum BoxRule;

const std::vector<FormBox> headerFirstSheetPage{
    {"NOZEISHA_ADR", 145, 215, 480, text, 31, 18},
    {"NOZEISHA_NM_KN", 757, 218, 330, text, 28, 15},
    {"NOZEISHA_NM", 757, 253, 330, text, 28, 20},
    {"SHOKUGYO", 757, 292, 150, text, 26, 15},
    {"NOZEISHA_YAGO", 930, 292, 157, text, 26, 15},
    {"BIRTHDAY", 757, 326, 200, text, 26, 14},
    {"NOZEISHA_ZIP", 160, 180, 160, text, 26, 14},
    {"ICHIGATSUIPPI_ADR", 145, 258, 480, text, 28, 14},
    {"NOZEISHA_TEL", 757, 160, 330, text, 26, 16},
    {"TEISYUTSU_DAY", 360, 73, 200, text, 33, 15},
};

// The left column follows the printed lines: tighter under the incomes,
// with the rental lines (y 398 and 754) after the business ones.
const std::vector<FormBox> leftColumnFirstSheetPage = [] {
    const char* tags[] = {"ABB00030", "ABB00080", "ABB00100", "ABB00110", "ABB00130", "ABB00180", "ABB00300",
                          "ABB00370", "ABB01060", "ABB01120", "ABB01130", "ABB00400", "ABB00410", "ABB00450",
                          "ABB00470", "ABB00480", "ABB00510", "ABB00520", "ABB00540", "ABB00548", "ABB00550",
                          "ABB00555", "ABB00430", "ABB00440", "ABB00560"};
    std::vector<FormBox> boxes;
    for (int i = 0; i < 25; ++i) {
        const double y = i <= 6 ? 369 + 58.5 * i : 788 + (1459.0 - 788) / 17 * (i - 7);
        boxes.push_back({tags[i], 380, y, 182});
    }
    return boxes;
}();

const std::vector<FormBox> rightColumnFirstSheetPage = [] {
    const char* tags[] = {"ABB00580", "ABB00590", "ABB00670", "ABB01010", "ABB01020", "ABB01030", "ABB00710",
                          "ABB00720", "ABB00730", "ABB00750", "ABB00760", "ABB00775", "ABB00810", "ABB00830"};
    std::vector<FormBox> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back({tags[i], 916, 369 + 55.0 * i, 170});
    // ABB00790 and ABB00800 of a blue return stand between these two lines.
    boxes.push_back({tags[12], 916, 1076, 170});
    boxes.push_back({tags[13], 916, 1134, 170});
    return boxes;
}();

double lineOf(const char* tag) {
    for (const FormBox& box : leftColumnFirstSheetPage)
        if (std::string_view(box.tag) == tag) return box.y;
    return 0;
}

} // namespace

void firstSheet(FormDrawing& drawing, bool blueStatements) {
    FiscalGraphicPage& page = drawing.page("第一表", "annual-1");
    drawing.put(page, "8", 211, 73, 59, 33, {.size = 25});
    drawing.put(page, "確定", 600, 40, 80, 30, {.size = 20});
    drawing.place(page, headerFirstSheetPage);
    drawing.place(page, leftColumnFirstSheetPage);
    drawing.place(page, rightColumnFirstSheetPage);
    const std::vector<FormBox> codes{
        {"ABB00515", 307, lineOf("ABB00520"), 30, text, 25, 16}, {"ABB00517", 339, lineOf("ABB00520"), 30, text, 25, 16},
        {"ABB00535", 339, lineOf("ABB00540"), 30, text, 25, 16}, {"ABB00544", 307, lineOf("ABB00548"), 30, text, 25, 16},
        {"ABB00546", 339, lineOf("ABB00548"), 30, text, 25, 16},
    };
    drawing.place(page, codes);
    // The rental lines of every return that has them (合計 counts them on
    // white returns too): revenue under 営業等, income under 営業等's income.
    drawing.money(page, "ABB00050", 380, 398, 182);
    drawing.money(page, "ABB00340", 380, 754, 182);
    if (blueStatements) {
        drawing.money(page, "ABB00790", 916, 1016, 170);
        drawing.money(page, "ABB00800", 916, 1045, 170);
    }
}

} // namespace app::main_return
