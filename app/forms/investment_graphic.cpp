/*
 * Draws the share statement pages by combining fixed tables of tagged boxes with marks and dates
 * worked out in code. investmentGraphicPages looks up each form element in the document and hands
 * it to that side's page function, which opens a page and uses the element as the scope for its
 * lookups. Most tables hold absolute page positions and are placed once. Tables for repeating rows
 * are placed once per row element with a vertical offset, so a row's boxes, circles and dates must
 * share the same base.
 */
#include "app/forms/investment_graphic.h"

#include <array>
#include <utility>

namespace app {
namespace {

using enum BoxRule;

// Money boxes of these statements: "△" for a loss, 26 high, size 17.
FormBox moneyBox(const char* tag, double x, double y, double width) { return {tag, x, y, width, triangle, 26, 17}; }

// Placed without a side element, unlike the money tables, which are read below the side being
// drawn.
const std::vector<FormBox> statementHeader{
    {"NOZEISHA_ADR", 200, 170, 560, text, 30, 15}, {"NOZEISHA_NM_KN", 200, 210, 420, text, 22, 12},
    {"NOZEISHA_NM", 200, 234, 420, text, 30, 18},  {"NOZEISHA_TEL", 660, 234, 300, text, 30, 14},
    {"SHOKUGYO", 660, 204, 300, text, 30, 14},
};

// Proceeds, total proceeds, acquisition cost, fees, cost and fees, difference,
// income, then the unlisted income again when positive, or the listed loss
// carried forward that is used and the income after it.
const std::vector<FormBox> firstSideColumns = [] {
    // The list is built by a lambda that runs at once, so the finished vector can be const.
    std::vector<FormBox> boxes;
    const std::pair<const char*, double> unlisted[] = {{"EHD00050", 620},  {"EHD00070", 726}, {"EHD00090", 772},
                                                       {"EHD00100", 822},  {"EHD00130", 924}, {"EHD00140", 1028},
                                                       {"EHD00160", 1148}, {"EHD00180", 1260}};
    // This column has one row more than the unlisted one, at 1203. The other eight heights are the
    // same in both lists, so moving a row means changing both.
    const std::pair<const char*, double> listed[] = {{"EHD00210", 620},  {"EHD00230", 726},  {"EHD00250", 772},
                                                     {"EHD00260", 822},  {"EHD00290", 924},  {"EHD00300", 1028},
                                                     {"EHD00320", 1148}, {"EHD00330", 1203}, {"EHD00340", 1260}};
    for (const auto& [tag, y] : unlisted) boxes.push_back(moneyBox(tag, 440, y, 295));
    for (const auto& [tag, y] : listed) boxes.push_back(moneyBox(tag, 757, y, 300));
    return boxes;
}();

// The four money columns of the account rows, at the row's base + 34.
const std::vector<FormBox> accountMoney{moneyBox("EHQ00100", 470, 34, 134), moneyBox("EHQ00110", 614, 34, 112),
                                        moneyBox("EHQ00120", 736, 34, 136), moneyBox("EHQ00130", 882, 34, 124)};
// Heights here and in accountMoney are relative to a row's base: EHQ00100 at 34 lands at 267 in
// the first row, whose base is 233.
const std::vector<FormBox> accountText{{"EHQ00040", 84, 8, 160, text, 66, 11}, {"EHQ00070", 268, 20, 118, text, 44, 11}};
// Absolute heights, placed once. The x positions and widths repeat those of accountMoney so that
// each total stands under its column.
const std::vector<FormBox> accountTotals{moneyBox("EHQ00150", 470, 708, 134), moneyBox("EHQ00160", 614, 708, 112),
                                         moneyBox("EHQ00170", 736, 708, 136), moneyBox("EHQ00180", 882, 708, 124)};

// The detail rows, at the row's base.
const std::vector<FormBox> detailBoxes{
    {"EHE00140", 192, 8, 115, text, 74, 11},   {"EHE00350", 310, 34, 70, triangle, 24, 14},
    {"EHE00160", 386, 8, 190, text, 74, 11},   moneyBox("EHE00170", 582, 34, 106),
    moneyBox("EHE00200", 695, 34, 107),           moneyBox("EHE00210", 808, 34, 94),
};
// Two rows of totals at absolute heights, 1385 and 1480, under the last three money columns of
// detailBoxes.
const std::vector<FormBox> detailTotals{moneyBox("EHR00020", 582, 1385, 106), moneyBox("EHR00030", 695, 1385, 107),
                                        moneyBox("EHR00040", 808, 1385, 94),  moneyBox("EHR00060", 582, 1480, 106),
                                        moneyBox("EHR00070", 695, 1480, 107), moneyBox("EHR00080", 808, 1480, 94)};

const std::vector<FormBox> annexHeader{
    {"NOZEISHA_ADR", 200, 190, 600, text, 40, 15},
    {"NOZEISHA_NM_KN", 200, 236, 420, text, 22, 12},
    {"NOZEISHA_NM", 200, 260, 420, text, 36, 19},
};

// Absolute positions in a single column, placed once for the side.
const std::vector<FormBox> annexLosses{moneyBox("AHG00020", 815, 772, 210), moneyBox("AHG00030", 815, 838, 210),
                                       moneyBox("AHG00040", 815, 903, 210)};
// Unlike the account and detail rows, this table holds the first row's absolute height, so the
// offset passed with it starts at 0.
const std::vector<FormBox> dividendRow{{"AHG00070", 188, 1079, 350, text, 26, 12}, moneyBox("AHG00080", 545, 1079, 220),
                                       moneyBox("AHG00090", 776, 1079, 220)};
const std::vector<FormBox> dividendTotals{moneyBox("AHG00150", 600, 1248, 200), moneyBox("AHG00160", 810, 1248, 210),
                                          moneyBox("AHG00170", 815, 1294, 210), moneyBox("AHG00190", 815, 1425, 210),
                                          moneyBox("AHG00200", 815, 1496, 210)};

// The losses of 2023, 2024 and 2025: available, used against gains, used
// against dividends and, for the later two, carried to 2027; then the totals.
const std::vector<FormBox> carriedLosses{
    moneyBox("AHH00030", 220, 325, 172), moneyBox("AHH00040", 440, 325, 236), moneyBox("AHH00050", 724, 325, 205),
    moneyBox("AHH00080", 220, 453, 172), moneyBox("AHH00090", 440, 453, 236), moneyBox("AHH00100", 724, 453, 205),
    moneyBox("AHH00110", 940, 453, 150), moneyBox("AHH00140", 220, 580, 172), moneyBox("AHH00150", 440, 580, 236),
    moneyBox("AHH00160", 724, 580, 205), moneyBox("AHH00170", 940, 580, 150), moneyBox("AHH00175", 440, 705, 236),
    moneyBox("AHH00180", 724, 705, 205), moneyBox("AHH00190", 940, 705, 150), moneyBox("AHI00000", 724, 1360, 205),
};

// The code of a choice: the first kubun_CD below the row's first element of tag.
std::string choiceCode(const FiscalDocument& document, const char* tag, pugi::xml_node row) {
    // An absent choice or code gives an empty string, which equals none of the codes compared
    // below. The caller then draws no circle or takes its fallback box.
    const pugi::xml_node chosen = document.first(tag, row);
    if (!chosen) return {};
    const pugi::xml_node code = document.first("kubun_CD", document.resolved(chosen));
    return code ? innerText(code) : std::string();
}

} // namespace

std::string shortDate(const FiscalDocument& document, std::string_view tag, pugi::xml_node scope) {
    const pugi::xml_node found = document.first(tag, scope);
    if (!found) return {};
    const pugi::xml_node date = document.resolved(found);
    // Parts are looked up one by one, and an absent part becomes empty text while the dots stay:
    // era 5 and year 7 without month or day give "令7..".
    auto part = [&](const char* name) {
        const pugi::xml_node node = document.first(name, date);
        return node ? innerText(node) : std::string();
    };
    const std::string era = part("era");
    const char* letter = era == "3" ? "昭" : era == "4" ? "平" : era == "5" ? "令" : "";
    return letter + part("yy") + "." + part("mm") + "." + part("dd");
}

namespace {

void firstSide(FormDrawing& drawing, pugi::xml_node side) {
    FiscalGraphicPage& page = drawing.page("株式等に係る譲渡所得等の計算明細書（1面）", "koc080-1", false, false);
    drawing.put(page, "8", 958, 87, 40, 28, {.size = 22});
    drawing.place(page, statementHeader);
    drawing.place(page, firstSideColumns, side);
}

constexpr const char* kSecondSideTitle = "株式等の計算明細書（2面）";

void secondSide(FormDrawing& drawing, pugi::xml_node side, int ordinal) {
    const FiscalDocument& document = drawing.document();
    std::string title = kSecondSideTitle;
    // Ordinals start at 1. The first page keeps the plain title and the second gets " 続き2", which
    // tells repeated sides apart.
    if (ordinal > 1) title += " 続き" + std::to_string(ordinal);
    FiscalGraphicPage& page = drawing.page(std::move(title), "koc080-2", false, false);
    auto mark = [&](double x, double y, double width, double height, double size) {
        drawing.put(page, "○", x, y, width, height, {.size = size});
    };
    const auto accounts = document.nodes("EHQ00010", side);
    for (std::size_t a = 0; a < accounts.size(); ++a) {
        // Rows are 84.4 apart, and the base is computed from the index rather than by rounding
        // each step: the third row starts at 233 + 2 × 84.4 = 401.8.
        const double b = 233 + 84.4 * static_cast<double>(a);
        // A withholding account has the upper box; every other kind, or none, the lower.
        mark(64, b + (choiceCode(document, "EHQ00020", accounts[a]) == "1" ? 15 : 54), 15, 18, 14);
        const std::string institution = choiceCode(document, "EHQ00050", accounts[a]);
        // Each code is paired with its circle's offset from the row's base. Code "2" in the second
        // row gives 317.4 + 33 = 350.4. Unlike the account kind above, a missing or unlisted code
        // leaves this choice without a circle.
        const std::array<std::pair<const char*, double>, 3> institutions{{{"1", 8}, {"2", 33}, {"3", 56}}};
        for (const auto& [code, offset] : institutions)
            if (institution == code) mark(248, b + offset, 15, 18, 14);
        const std::string office = choiceCode(document, "EHQ00080", accounts[a]);
        const std::array<std::pair<const char*, double>, 4> offices{{{"1", 2}, {"2", 22}, {"3", 42}, {"4", 62}}};
        for (const auto& [code, offset] : offices)
            if (office == code) mark(391, b + offset, 15, 18, 14);
        drawing.place(page, accountText, accounts[a], b);
        drawing.place(page, accountMoney, accounts[a], b);
    }
    drawing.place(page, accountTotals, side);
    const auto details = document.nodes("EHE00110", side);
    for (std::size_t e = 0; e < details.size(); ++e) {
        // Detail rows are 90 apart: the second has base 979, so its circle goes to 981 or 1049.
        const double l = 889 + 90.0 * static_cast<double>(e);
        // The writers give "1" for unlisted shares, the upper box; listed ones take the lower.
        mark(90, l + (choiceCode(document, "EHE00120", details[e]) == "1" ? 2 : 70), 18, 16, 13);
        // Dates are put here instead of being listed in detailBoxes because their text is
        // assembled from several child elements.
        drawing.put(page, shortDate(document, "EHE00130", details[e]), 110, l + 34, 80, 20, {.size = 11});
        drawing.place(page, detailBoxes, details[e], l);
        // These two dates share the last column, one above the other, at 20 and 56 below the row's
        // base.
        drawing.put(page, shortDate(document, "EHE00180", details[e]), 910, l + 20, 90, 20, {.size = 11});
        drawing.put(page, shortDate(document, "EHE00190", details[e]), 910, l + 56, 90, 20, {.size = 11});
    }
    drawing.place(page, detailTotals, side);
}

void annexFirstSide(FormDrawing& drawing, pugi::xml_node side) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page("上場株式等の譲渡損失の付表（1面）", "kabufuhyo-1", false, false);
    drawing.put(page, "8", 276, 123, 38, 30, {.size = 24});
    drawing.place(page, annexHeader);
    drawing.place(page, annexLosses, side);
    const auto dividends = document.nodes("AHG00060", side);
    // The offset is added to the absolute height in dividendRow: the third row lands at 1079 +
    // 60.6 = 1139.6.
    for (std::size_t a = 0; a < dividends.size(); ++a)
        drawing.place(page, dividendRow, dividends[a], 30.3 * static_cast<double>(a));
    drawing.place(page, dividendTotals, side);
}

void annexSecondSide(FormDrawing& drawing, pugi::xml_node side) {
    const FiscalDocument& document = drawing.document();
    FiscalGraphicPage& page = drawing.page("上場株式等の譲渡損失の付表（2面）", "kabufuhyo-2", false, false);
    // Each year stands 30 below the height of its row in carriedLosses (325, 453 and 580), so the
    // two tables must be moved together.
    const std::pair<const char*, double> years[] = {{"AHH00020", 355}, {"AHH00070", 483}, {"AHH00130", 610}};
    for (const auto& [tag, y] : years) {
        const pugi::xml_node loss = document.first(tag, side);
        // A missing loss element gives a null year node, and only the year is then left out; the
        // amounts are placed after the loop regardless.
        const pugi::xml_node year = loss ? document.first("yy", document.resolved(loss)) : pugi::xml_node();
        if (year) drawing.put(page, innerText(year), 157, y, 20, 22, {.size = 14});
    }
    drawing.place(page, carriedLosses, side);
}

} // namespace

void investmentGraphicPages(FormDrawing& drawing) {
    const FiscalDocument& document = drawing.document();
    if (const pugi::xml_node side = document.first("KOC080-1")) firstSide(drawing, side);
    int ordinal = 0;
    // This side may repeat, so all its elements are visited. The counter is raised before the
    // call, which gives the first page ordinal 1.
    for (const pugi::xml_node side : document.nodes("KOC080-2")) secondSide(drawing, side, ++ordinal);
    if (const pugi::xml_node side = document.first("KOA090-1")) annexFirstSide(drawing, side);
    if (const pugi::xml_node side = document.first("KOA090-2")) annexSecondSide(drawing, side);
}

} // namespace app
