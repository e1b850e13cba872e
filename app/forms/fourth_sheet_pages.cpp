// 第四表 of a loss return: page (一) with the offset of the year, page (二)
// with the losses carried from the three earlier years.
#include "app/forms/main_return_sections.h"

#include <array>

namespace app::main_return {
namespace {

using enum BoxRule;

// Apart from the two 一般 lines, each item is drawn without a check that it exists. The tables below
// pair a row's y with its tags, and a tag's position in the row picks its column.
void pageOne(FormDrawing& drawing) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page("第四表（一）", "loss-1");
    drawing.money(page, "ABN00030", 915, 278, 140);
    // Each pair is a column's x and width, shared by both transfer rows: ABN00190, second in the
    // row at y 420, lands at x 785 and is 91 wide.
    const std::pair<double, double> columns[] = {{658, 114}, {785, 91}, {919, 132}};
    const std::pair<double, std::array<const char*, 3>> transfer[] = {
        {420, {"ABN00170", "ABN00190", "ABN00200"}}, {512, {"ABN00330", "ABN00350", "ABN00360"}}};
    for (const auto& [y, tags] : transfer)
        for (std::size_t i = 0; i < 3; ++i) drawing.money(page, tags[i], columns[i].first, y, columns[i].second);
    // Three rows of five amounts, each 135 wide; the third tag of the first row, ABN01070, goes to
    // x 610, y 1135.
    const std::pair<double, std::array<const char*, 5>> lines[] = {
        {1135, {"ABN00810", "ABN00930", "ABN01070", "ABN01230", "ABN01390"}},
        {1181, {"ABN00860", "ABN00980", "ABN01120", "ABN01280", "ABN01440"}},
        {1272, {"ABN00890", "ABN01010", "ABN01150", "ABN01310", "ABN01470"}},
    };
    const double lineX[] = {280, 446, 610, 776, 919};
    for (const auto& [y, tags] : lines)
        for (std::size_t i = 0; i < 5; ++i) drawing.money(page, tags[i], lineX[i], y, 135);
    // One 一般 line: group is the element that decides whether the line is drawn, text the tag of
    // its left-aligned item, amounts the tags for amountColumns in order.
    struct General {
        double y;
        const char* group;
        const char* text;
        std::array<const char*, 4> amounts;
    };
    const General general[] = {{375, "ABN00070", "ABN00090", {"ABN00100", "ABN00115", "ABN00120", "ABN00140"}},
                               {465, "ABN00230", "ABN00250", {"ABN00260", "ABN00275", "ABN00280", "ABN00300"}}};
    // The third and fourth columns match the first and last of the transfer rows; the one at x 785
    // stays empty on these lines.
    const std::pair<double, double> amountColumns[] = {{403, 118}, {528, 118}, {658, 114}, {919, 132}};
    for (const General& line : general) {
        // Without the group the whole line is skipped, so the fixed word 一般 is not printed beside
        // empty boxes.
        const pugi::xml_node group = document.first(line.group);
        if (!group) continue;
        drawing.put(page, "一般", 205, line.y, 66, 28, {.size = 13});
        // The bare text here is the BoxRule, while line.text is the tag. This item is read below
        // the group; the amounts after it are looked up document-wide.
        drawing.place(page, {line.text, 278, line.y, 120, text, 28, 11}, group);
        for (std::size_t i = 0; i < 4; ++i)
            drawing.money(page, line.amounts[i], amountColumns[i].first, line.y, amountColumns[i].second);
    }
    drawing.money(page, "ABN01520", 915, 1454, 140);
}

// The year label: the "yy" item below the element, when it exists.
void yearLabel(FormDrawing& drawing, FiscalGraphicPage& page, const char* element, double x, double y, double width) {
    const FiscalDocument& document = drawing.document();
    if (const pugi::xml_node found = document.first(element))
        drawing.put(page, document.text("yy", found), x, y, width, 23, {.size = 16});
}

void pageTwo(FormDrawing& drawing, bool blue) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page("第四表（二）", "loss-2");
    drawing.money(page, "ABP01445", 870, 1420, 156);
    drawing.money(page, "ABP01520", 870, 1462, 156);
    drawing.money(page, "ABP00290", 870, 468, 156);
    // ABP00080 decides the whole row: without it none of the six boxes is drawn, even if the
    // others have values. The last three take the default money rule.
    if (document.first("ABP00080")) {
        drawing.place(page, {{"ABP00080", 262, 330, 120, text, 28, 11}, {"ABP00090", 388, 330, 76, text, 28, 11},
                             {"ABP00100", 470, 330, 100, text, 28, 11}, {"ABP00110", 575, 330, 118},
                             {"ABP00120", 700, 330, 120}, {"ABP00130", 870, 330, 156}});
    }
    // x and width by position in a Cells list. The earliest block has two tags per row, so its
    // third column stays empty.
    const std::pair<double, double> columns[] = {{411, 195}, {665, 151}, {877, 150}};
    // Per year: the first row of each loss kind, its tags in column order.
    using Cells = std::vector<const char*>;
    // Indexed as years[year][kind], in step with lineY and the label arrays. Kind 0 is drawn for
    // blue returns alone, so it must stay first in each block.
    const std::array<std::array<Cells, 4>, 3> years{{
        {{{"ABP00500", "ABP00870"}, {"ABP00530", "ABP00900"}, {"ABP00550", "ABP00920"}, {"ABP00580", "ABP00950"}}},
        {{{"ABP00620", "ABP00990", "ABP01240"}, {"ABP00650", "ABP01020", "ABP01270"}, {"ABP00670", "ABP01040", "ABP01290"},
          {"ABP00700", "ABP01070", "ABP01320"}}},
        {{{"ABP00740", "ABP01110", "ABP01360"}, {"ABP00770", "ABP01140", "ABP01390"}, {"ABP00790", "ABP01160", "ABP01410"},
          {"ABP00820", "ABP01190", "ABP01440"}}},
    }};
    // Rows are unevenly spaced within a block, and each block sits about 244 below the one before.
    // For year 1, kind 2, the third cell ABP01290 goes to x 877, y 929.
    const std::array<std::array<double, 4>, 3> lineY{{{580, 650, 685, 788}, {824, 894, 929, 1033}, {1068, 1138, 1173, 1278}}};
    const char* blueLabels[] = {"ABP00340", "ABP00380", "ABP00420"};
    const char* firstLabels[] = {"ABP00320", "ABP00360", "ABP00400"};
    const char* secondLabels[] = {"ABP00350", "ABP00390", "ABP00430"};
    const double labelY[] = {667, 911, 1155};
    if (blue) drawing.money(page, "ABP00020", 870, 190, 156);
    for (std::size_t year = 0; year < 3; ++year) {
        // Starting at 1 leaves out the blue row without moving the others, since each kind keeps
        // its own y.
        for (std::size_t kind = blue ? 0 : 1; kind < 4; ++kind) {
            const Cells& cells = years[year][kind];
            for (std::size_t c = 0; c < cells.size(); ++c)
                drawing.money(page, cells[c], columns[c].first, lineY[year][kind], columns[c].second);
        }
        if (blue) yearLabel(drawing, page, blueLabels[year], 101, lineY[year][0] + 91, 28);
        yearLabel(drawing, page, firstLabels[year], 101, labelY[year], 28);
        yearLabel(drawing, page, secondLabels[year], 177, labelY[year], 24);
    }
}

} // namespace

// Each page depends on its own form element, so a document may give both, one or none; page (一)
// comes first when both exist.
void fourthSheet(FormDrawing& drawing, bool blueStatements) {
    if (drawing.document().first("KOA020-4")) pageOne(drawing);
    if (drawing.document().first("KOA020-5")) pageTwo(drawing, blueStatements);
}

} // namespace app::main_return
