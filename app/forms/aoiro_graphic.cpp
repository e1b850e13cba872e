/*
 * Lays out the pages of the blue-return statements KOA210 and KOA220 by placing values at fixed
 * coordinates on a FormDrawing. aoiroGraphicPages walks form, page number and repeated section,
 * wraps each new page and its XML node in a Sheet, and hands it to the function for that page
 * number. Tagged values are read from the fiscal document, while the activity period, the business
 * address, the employees' wages and the customer and supplier lists come from the JSON input.
 * Those lists belong to no section, so they are drawn only on the first page of a repeated sheet.
 */
#include "app/forms/aoiro_graphic.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "core/civil_time.h"
#include "core/yen.h"

namespace app {
namespace {

using core::Json;

// Pads the number to five digits, as the tags are spelled: "AMF" and 600 give "AMF00600". The
// buffer holds 15 characters and the end mark; snprintf would cut a longer result.
std::string code(const char* prefix, int number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%05d", prefix, number);
    return buffer;
}

// The text must be consumed to its last character: "1200" gives 1200, while "1,200" and "12a" give
// nothing. The empty text needs its own test, since parsing it also stops at the end. An empty
// cell thus stays distinct from a zero, which the column totals of depreciationSheet depend on.
std::optional<std::int64_t> whole(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, value).ptr != end) return std::nullopt;
    return value;
}

// One blue-return sheet being drawn: its page, its scope and the form it belongs to.
struct Sheet {
    // Both references are borrowed. aoiroGraphicPages makes one Sheet per page and is done with it
    // before it asks the drawing for the next page.
    FormDrawing& drawing;
    FiscalGraphicPage& page;
    // The node that tags are looked up in when no row node is given: one section of the form, or a
    // whole element when the page has no section of its own.
    pugi::xml_node scope;
    bool business; // KOA210, else KOA220

    const FiscalDocument& document() const { return drawing.document(); }

    // A null node tests false in pugixml, so leaving out within reads from the sheet's scope.
    // Money differs from text in three ways: the tag is announced to the drawing as an amount, the
    // value goes through fiscalNumber, and it is set to the right.
    void put(const std::string& tag, double x, double y, double width, double h = 26, bool money = false,
             double size = 15, pugi::xml_node within = {}) {
        const std::string value = document().text(tag, within ? within : scope);
        if (money) drawing.amount(page, tag);
        drawing.put(page, money ? fiscalNumber(value) : value, x, y, width, h,
                    {.right = money, .size = size, .item = tag});
    }
    void money(const std::string& tag, double x, double y, double width, double h = 26, double size = 15,
               pugi::xml_node within = {}) {
        put(tag, x, y, width, h, true, size, within);
    }
    // Passes no node to the lookup, unlike put, so taxpayer data such as the name can be drawn on
    // a page whose scope is a single section.
    void wide(const std::string& tag, double x, double y, double width, double h, double size) {
        const std::string value = document().text(tag);
        drawing.put(page, value, x, y, width, h, {.size = size, .item = tag});
    }
    // Text that does not come from a tag, so the drawn item carries none.
    void fixed(std::string text, double x, double y, double width, double h, double size = 18) {
        drawing.put(page, std::move(text), x, y, width, h, {.size = size});
    }
    // A money column; an empty tag leaves its row free.
    void columns(const std::vector<std::string>& tags, double x, double firstY, double width, double pitch) {
        // Empty tags still count in the index, which keeps the later tags on their printed rows.
        for (std::size_t i = 0; i < tags.size(); ++i)
            if (!tags[i].empty()) money(tags[i], x, firstY + static_cast<double>(i) * pitch, width);
    }
};

// Stops with nullptr at the first step that is not an object or lacks the key. A key that holds
// JSON null still gives a pointer, so callers test the type as well. The result points into the
// map and lives no longer than it.
const Json* at(const Json& map, std::initializer_list<const char*> path) {
    const Json* value = &map;
    for (const char* key : path) {
        if (!value->is_object() || !value->contains(key)) return nullptr;
        value = &(*value)[key];
    }
    return value;
}

// Draws only month and day of each end, 60 apart: a start on 15 March puts 3 at x 1150 and 15 at
// 1210. An end that is missing, null or no date leaves its places empty without affecting the
// other.
void activityPeriod(Sheet& s, const Json& input) {
    const std::pair<const char*, double> ends[] = {{"activity_from", 1150}, {"activity_to", 1290}};
    for (const auto& [key, x] : ends) {
        const Json* value = at(input, {"profile", key});
        if (!value || value->is_null()) continue;
        const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
        const auto date = core::parseDateOnly(text);
        if (!date) continue;
        s.fixed(std::to_string(static_cast<unsigned>(date->month())), x, 170, 40, 24);
        s.fixed(std::to_string(static_cast<unsigned>(date->day())), x + 60, 170, 40, 24);
    }
}

void incomeStatement(Sheet& s, const Json& input) {
    s.fixed("8", 530, s.business ? 56 : 77, 61, 37, 26);
    s.put(s.business ? "AMB00010" : "ANB00010", 150, 110, 560, 43);
    s.wide("NOZEISHA_NM_KN", 150, 160, 400, 18, 12);
    s.wide("NOZEISHA_NM", 150, 180, 400, 27, 19);
    s.wide("SHOKUGYO", 600, 160, 200, 26, 15);
    s.wide("NOZEISHA_TEL", 600, 190, 250, 26, 15);
    if (s.business) {
        s.wide("NOZEISHA_YAGO", 850, 160, 250, 26, 15);
        // The type is tested before get, which throws when the value is not a string.
        if (const Json* address = at(input, {"profile", "business_address"}); address && address->is_string())
            s.fixed(address->get<std::string>(), 150, 230, 560, 32, 14);
    }
    activityPeriod(s, input);
    auto tags = [](std::initializer_list<const char*> list) { return std::vector<std::string>(list.begin(), list.end()); };
    if (s.business) {
        s.columns(tags({"AMF00100", "AMF00120", "AMF00130", "AMF00140", "AMF00150", "AMF00160", "AMF00170", "AMF00190",
                        "AMF00200", "AMF00210", "AMF00220", "AMF00230", "AMF00240", "AMF00250", "AMF00260", "AMF00270"}),
                  329, 408, 211, 38.7);
        // The six empty tags skip rows 8 to 13, so AMF00370 has index 14 and lands at 408 + 14 *
        // 38.7 = 949.8.
        s.columns(tags({"AMF00280", "AMF00290", "AMF00300", "AMF00310", "AMF00320", "AMF00330", "AMF00340", "AMF00350",
                        "", "", "", "", "", "", "AMF00370", "AMF00380", "AMF00390"}),
                  822, 408, 209, 38.7);
        s.columns(tags({"AMF00420", "", "", "AMF00440", "AMF00460", "AMF00470", "", "", "AMF00490", "AMF00500",
                        "AMF00510", "AMF00530"}),
                  1325, 408, 211, 38.7);
    } else {
        s.columns(tags({"ANF00080", "ANF00090", "", "ANF00110", "ANF00130", "ANF00140", "ANF00150", "ANF00160",
                        "ANF00170", "ANF00180", "ANF00190"}),
                  416, 459, 234, 49.6);
        // Four empty tags start this column lower: ANF00210 is drawn at 459 + 4 * 49.6 = 657.4.
        s.columns(tags({"", "", "", "", "ANF00210", "ANF00220", "ANF00230", "ANF00240", "ANF00250", "ANF00260",
                        "ANF00270", "ANF00280"}),
                  1012, 459, 234, 49.6);
    }
}

// 給料賃金の内訳: the employees' rows of the input, as the statement's wages
// line counts them; five named rows, the rest on その他, then the total.
void employeeWages(Sheet& s, const Json& input) {
    const Json* list = at(input, {"extra", "business_details", "wage_rows"});
    if (!list || !list->is_array()) return;
    std::vector<const Json*> rows;
    // The Json() default lets value() return a year of whatever type; a typed default would throw
    // on a mismatch. A row without a year compares unequal and stays out.
    for (const Json& row : *list)
        if (row.is_object() && row.value("year", Json()) == 2026) rows.push_back(&row);
    // Without rows the block stays empty, with no total of zero.
    if (rows.empty()) return;
    // The order of the four money columns. The empty key marks the third, which is computed from
    // the first two and not read.
    const char* amountKeys[] = {"salary", "bonus", "", "withholding"};
    // An amount that is missing or not an integer gives nothing here and counts as zero in the
    // sums below; the row itself is still listed.
    auto amountOf = [](const Json& row, const char* key) -> std::optional<core::Yen> {
        const Json value = row.value(key, Json());
        if (!value.is_number_integer()) return std::nullopt;
        return core::Yen(value.get<std::int64_t>());
    };
    auto textOf = [](const Json& row, const char* key) {
        const Json value = row.value(key, Json());
        if (value.is_string()) return value.get<std::string>();
        return value.is_number_integer() ? std::to_string(value.get<std::int64_t>()) : std::string{};
    };
    auto moneyRow = [&](const std::array<core::Yen, 4>& amounts, double y) {
        for (int i = 0; i < 4; ++i)
            s.drawing.put(s.page, fiscalNumber(std::to_string(amounts[static_cast<std::size_t>(i)].value())),
                          1000 + 130.0 * i, y, 125, 26, {.right = true, .size = 13});
    };
    constexpr std::size_t named = 5;
    std::array<core::Yen, 4> others{}, total{};
    std::int64_t otherMonths = 0, allMonths = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Json& row = *rows[r];
        std::array<core::Yen, 4> amounts{};
        for (std::size_t i = 0; i < 4; ++i)
            if (*amountKeys[i]) amounts[i] = amountOf(row, amountKeys[i]).value_or(core::Yen());
        // Must follow the reading loop and precede the sums, so that others and total include this
        // column too. A salary of 3,000,000 and a bonus of 500,000 give 3,500,000.
        amounts[2] = amounts[0] + amounts[1];
        const std::int64_t months = row.value("months", Json()).is_number_integer() ? row["months"].get<std::int64_t>() : 0;
        allMonths += months;
        for (std::size_t i = 0; i < 4; ++i) total[i] += amounts[i];
        // The totals were already raised above, so a row past the fifth is only moved from its own
        // line to the shared one. With seven rows, indexes 5 and 6 are added up in others and the
        // label counts 2 persons.
        if (r >= named) {
            otherMonths += months;
            for (std::size_t i = 0; i < 4; ++i) others[i] += amounts[i];
            continue;
        }
        const double y = 178 + 35.7 * static_cast<double>(r);
        s.fixed(textOf(row, "name"), 660, y, 185, 26, 13);
        s.fixed(textOf(row, "age"), 850, y, 50, 26, 13);
        s.fixed(textOf(row, "months"), 905, y, 50, 26, 13);
        moneyRow(amounts, y);
    }
    // Both lines have fixed places, 356.5 and 392.2, however few rows there are; the line for the
    // others stays blank up to five rows.
    const double othersY = 178 + 35.7 * named, totalY = othersY + 35.7;
    if (rows.size() > named) {
        s.fixed("その他（" + std::to_string(rows.size() - named) + "人）", 660, othersY, 185, 26, 13);
        s.fixed(std::to_string(otherMonths), 905, othersY, 50, 26, 13);
        moneyRow(others, othersY);
    }
    s.fixed("計", 660, totalY, 185, 26, 13);
    s.fixed(std::to_string(allMonths), 905, totalY, 50, 26, 13);
    moneyRow(total, totalY);
}

void businessSheet2(Sheet& s, const Json& input, bool firstOfSheet) {
    if (firstOfSheet) employeeWages(s, input);
    // Each month takes two tags 30 above those of the month before: the first row has AMF00600 and
    // AMF00610, the twelfth AMF00930 and AMF00940.
    for (int m = 0; m < 12; ++m) {
        const double y = 178 + 35.6 * m;
        s.money(code("AMF", 600 + 30 * m), 177, y, 190);
        s.money(code("AMF", 610 + 30 * m), 423, y, 190);
    }
    // These lines go on at the pitch of the twelve months, since 178 + 12 * 35.6 is about 605.
    // AMF00990 shares the third line, at 676.2, with AMF00980.
    const char* more[] = {"AMF00950", "AMF00960", "AMF00980"};
    for (int i = 0; i < 3; ++i) s.money(more[i], 177, 605 + 35.6 * i, 190);
    s.money("AMF00990", 423, 605 + 35.6 * 2, 190);
    // The printed lines are unevenly spaced here, so each tag carries its own y.
    const std::pair<const char*, double> provision[] = {
        {"AMF01010", 888}, {"AMF01030", 931}, {"AMF01040", 971}, {"AMF01050", 1008}, {"AMF01060", 1042}};
    for (const auto& [tag, y] : provision) s.money(tag, 448, y, 165);
    // The same tags repeat in every row node. Passing workers[r] makes put read from that row and
    // not from the whole section.
    const auto workers = s.document().nodes("AMF01330", s.scope);
    for (std::size_t r = 0; r < workers.size(); ++r) {
        const double y = 452 + 35.7 * static_cast<double>(r);
        s.put("AMF01340", 660, y, 120, 26, false, 13, workers[r]);
        s.put("AMF01350", 785, y, 60, 26, false, 13, workers[r]);
        s.put("AMF01360", 850, y, 50, 26, false, 13, workers[r]);
        s.put("AMF01370", 905, y, 50, 26, false, 13, workers[r]);
        // The same four x positions as in employeeWages, 1000 to 1390, as both tables share the
        // columns of the sheet.
        const char* amounts[] = {"AMF01390", "AMF01400", "AMF01410", "AMF01420"};
        for (int i = 0; i < 4; ++i) s.money(amounts[i], 1000 + 130.0 * i, y, 125, 26, 13, workers[r]);
    }
    // Each row is 53 high and holds stacked cells: AMF02140 above AMF02150, and three small
    // amounts at 0, 13 and 26 below the row's top. The second row starts at 745.
    const auto rents = s.document().nodes("AMF02120", s.scope);
    for (std::size_t r = 0; r < rents.size(); ++r) {
        const double y = 692 + 53.0 * static_cast<double>(r);
        s.put("AMF02140", 660, y, 260, 20, false, 12, rents[r]);
        s.put("AMF02150", 660, y + 21, 260, 21, false, 14, rents[r]);
        s.put("AMF02160", 925, y, 150, 44, false, 13, rents[r]);
        s.money("AMF02180", 1080, y, 120, 13, 11, rents[r]);
        s.money("AMF02190", 1080, y + 13, 120, 13, 11, rents[r]);
        s.money("AMF02200", 1080, y + 26, 120, 13, 11, rents[r]);
        s.money("AMF02210", 1210, y + 15, 140, 26, 15, rents[r]);
    }
    const std::pair<const char*, double> deduction[] = {{"AMF01510", 849}, {"AMF01520", 889}, {"AMF01540", 928},
                                                        {"AMF01550", 967}, {"AMF01570", 1007}, {"AMF01580", 1045}};
    for (const auto& [tag, y] : deduction) s.money(tag, 1407, y, 114);
}

void rentalSheet2(Sheet& s) {
    s.wide("NOZEISHA_NM", 1100, 80, 400, 27, 18);
    // One line per row node, 34.1 apart. Cells that hold several tags are split by height, so
    // their y offsets and small type sizes belong together.
    const auto properties = s.document().nodes("ANF00340", s.scope);
    for (std::size_t r = 0; r < properties.size(); ++r) {
        const double y = 236 + 34.1 * static_cast<double>(r);
        const pugi::xml_node row = properties[r];
        s.put("ANF00350", 40, y, 70, 26, false, 11, row);
        s.put("ANF00355", 115, y, 60, 26, false, 10, row);
        s.put("ANF00360", 180, y, 250, 26, false, 11, row);
        s.put("ANF00380", 435, y, 200, 14, false, 10, row);
        s.put("ANF00390", 435, y + 14, 200, 14, false, 11, row);
        s.put("ANF00410", 640, y, 90, 14, false, 9, row);
        s.put("ANF00420", 640, y + 14, 90, 14, false, 9, row);
        s.put("ANF00430", 735, y, 60, 26, false, 11, row);
        s.money("ANF00470", 800, y, 110, 26, 12, row);
        s.money("ANF00500", 915, y, 130, 26, 12, row);
        s.money("ANF00510", 1050, y, 110, 10, 9, row);
        s.money("ANF00520", 1050, y + 9, 110, 10, 9, row);
        s.money("ANF00530", 1050, y + 18, 110, 10, 9, row);
        s.money("ANF00540", 1165, y, 120, 26, 12, row);
        s.money("ANF00550", 1290, y, 130, 26, 12, row);
    }
    // A second table lower on the page, again read row by row: four text cells, then four amounts
    // 140 apart from x 614.
    const auto workers = s.document().nodes("ANF00780", s.scope);
    for (std::size_t r = 0; r < workers.size(); ++r) {
        const double y = 1020 + 34.0 * static_cast<double>(r);
        s.put("ANF00790", 40, y, 200, 26, false, 12, workers[r]);
        s.put("ANF00800", 245, y, 100, 26, false, 12, workers[r]);
        s.put("ANF00810", 350, y, 100, 26, false, 12, workers[r]);
        s.put("ANF00820", 455, y, 100, 26, false, 12, workers[r]);
        const char* amounts[] = {"ANF00840", "ANF00850", "ANF00860", "ANF00870"};
        for (int i = 0; i < 4; ++i) s.money(amounts[i], 614 + 140.0 * i, y, 135, 26, 12, workers[r]);
    }
}

void counterparties(Sheet& s, const Json& input) {
    // The three numbers are the y of the first named row, of the line for the others and of the
    // total.
    const std::pair<const char*, std::array<double, 3>> lists[] = {{"revenue_rows", {63, 264, 290}},
                                                                   {"purchase_rows", {345, 548, 575}}};
    for (const auto& [key, lines] : lists) {
        const Json* list = at(input, {"extra", "business_details", key});
        std::vector<const Json*> named, general;
        if (list && list->is_array()) {
            for (const Json& row : *list) {
                // A row counts only with the year 2026 and a flag that is exactly true; a missing
                // flag leaves it out.
                if (!row.is_object() || row.value("year", Json()) != 2026 || row.value("included_in_summary", Json()) != true)
                    continue;
                (row.value("general", Json()) == true ? general : named).push_back(&row);
            }
        }
        auto textOf = [](const Json& row, const char* field) {
            const Json value = row.value(field, Json());
            return value.is_string() ? value.get<std::string>() : std::string{};
        };
        // Four rows fit above the line for the others: in the first list they lie at 63, 114, 165
        // and 216, and that line at 264. A row whose amount is no integer still shows its name and
        // address.
        for (std::size_t i = 0; i < named.size() && i < 4; ++i) {
            const double y = lines[0] + 51.0 * static_cast<double>(i);
            s.fixed(textOf(*named[i], "name"), 113, y, 300, 26, 13);
            s.fixed(textOf(*named[i], "address"), 420, y, 430, 26, 12);
            const Json amount = named[i]->value("amount", Json());
            if (amount.is_number_integer())
                s.drawing.put(s.page, fiscalNumber(std::to_string(amount.get<std::int64_t>())), 865, y, 166, 26,
                              {.right = true, .size = 14});
        }
        // Named rows must come first, because the split below goes by index alone.
        std::vector<const Json*> all = named;
        all.insert(all.end(), general.begin(), general.end());
        if (all.empty()) continue;
        // One amount that is no integer drops both sums of this list, as they would be incomplete.
        // The test also has to come before the unchecked get in the sum loop.
        bool integers = true;
        for (const Json* row : all) integers = integers && row->value("amount", Json()).is_number_integer();
        if (!integers) continue;
        core::Yen others, total;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const core::Yen amount((*all[i])["amount"].get<std::int64_t>());
            total += amount;
            // Everything not printed on its own line is added here. With five named and two
            // general rows, indexes 4 to 6 are summed; with two named and one general row, only
            // index 2.
            if (i >= std::min<std::size_t>(named.size(), 4)) others += amount;
        }
        s.drawing.put(s.page, fiscalNumber(std::to_string(others.value())), 865, lines[1], 166, 21, {.right = true, .size = 13});
        s.drawing.put(s.page, fiscalNumber(std::to_string(total.value())), 865, lines[2], 166, 20, {.right = true, .size = 13});
    }
}

void depreciationSheet(Sheet& s, const Json& input, bool firstOfSheet) {
    const char* prefix = s.business ? "AMF" : "ANF";
    // The row tags of the two forms differ by prefix and base but share the offsets: offset 30 is
    // AMF01640 in one and ANF00930 in the other.
    const int base = s.business ? 1610 : 900;
    const auto rows = s.document().nodes(s.business ? "AMF01600" : "ANF00890", s.scope);
    const int offsets[] = {30, 40, 50, 60, 80, 110, 120, 130, 140, 150, 160, 170};
    // These columns are drawn as plain text; the other seven are treated as amounts.
    auto isText = [](int offset) { return offset == 50 || offset == 60 || offset == 80 || offset == 110 || offset == 150; };
    auto cellX = [](int i) { return 330 + 62.0 * i; };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const double y = (s.business ? 660 : 223) + (s.business ? 43 : 42.7) * static_cast<double>(r);
        s.put(code(prefix, base), 40, y, 150, 35, false, 11, rows[r]);
        s.put(code(prefix, base + 20), 195, y, 130, 20, false, 10, rows[r]);
        s.put(code(prefix, base + 10), 195, y + 23, 130, 15, false, 10, rows[r]);
        // The column index sets the x, 62 apart, so the order of offsets is the printed order.
        // Offset 120 has index 6 and lies at 330 + 6 * 62 = 702.
        for (int i = 0; i < 12; ++i)
            s.put(code(prefix, base + offsets[i]), cellX(i), y + 7, 60, 22, !isText(offsets[i]), 11, rows[r]);
    }
    // A column's total only when every row of the page holds a whole number there.
    if (!rows.empty()) {
        // Only five of the amount columns are added up. The rows are those of this section, so a
        // continuation page totals its own rows.
        for (int i = 0; i < 12; ++i) {
            const int offset = offsets[i];
            if (offset != 120 && offset != 130 && offset != 140 && offset != 160 && offset != 170) continue;
            core::Yen sum;
            bool whole_ = true;
            for (const pugi::xml_node row : rows) {
                const auto value = whole(s.document().text(code(prefix, base + offset), row));
                // Once a row fails, the flag stays false for the column. An empty cell fails too,
                // so it suppresses the total and does not pass as zero.
                whole_ = whole_ && value.has_value();
                if (value) sum += core::Yen(*value);
            }
            if (whole_)
                s.drawing.put(s.page, fiscalNumber(std::to_string(sum.value())), cellX(i), s.business ? 960 : 744, 60, 25,
                              {.right = true, .size = 12});
        }
    }
    if (s.business) {
        s.put("AMF02110", 1084, 174, 444, 380, false, 14);
        if (firstOfSheet) counterparties(s, input);
    } else {
        s.fixed("8", 530, 77, 61, 28, 18);
        s.wide("NOZEISHA_NM", 1100, 80, 400, 27, 18);
    }
    const char* interestRow = s.business ? "AMF01970" : "ANF01260";
    // The order matters: the first two tags are text lines stacked in one cell, the last three are
    // amounts. The fee tags below follow the same pattern.
    const std::vector<std::string> interestTags = s.business
        ? std::vector<std::string>{"AMF01990", "AMF02000", "AMF02010", "AMF02020", "AMF02030"}
        : std::vector<std::string>{"ANF01280", "ANF01290", "ANF01300", "ANF01310", "ANF01320"};
    const auto interests = s.document().nodes(interestRow, s.scope);
    for (std::size_t r = 0; r < interests.size(); ++r) {
        const double y = (s.business ? 1057 : 856) + (s.business ? 25 : 33) * static_cast<double>(r);
        s.put(interestTags[0], 40, y, 300, 12, false, 10, interests[r]);
        s.put(interestTags[1], 40, y + 12, 300, 12, false, 11, interests[r]);
        for (std::size_t i = 0; i < 3; ++i)
            s.money(interestTags[2 + i], 350 + (s.business ? 134.0 : 140.0) * static_cast<double>(i), y, 128, 22, 12,
                    interests[r]);
    }
    const char* feeRow = s.business ? "AMF02040" : "ANF01330";
    const std::vector<std::string> feeTags = s.business
        ? std::vector<std::string>{"AMF02060", "AMF02070", "AMF02080", "AMF02090", "AMF02100"}
        : std::vector<std::string>{"ANF01350", "ANF01360", "ANF01370", "ANF01380", "ANF01390"};
    const auto fees = s.document().nodes(feeRow, s.scope);
    // Both forms use the same x and pitch here; only the first y differs, as the tables start at
    // different heights.
    for (std::size_t r = 0; r < fees.size(); ++r) {
        const double y = (s.business ? 1057 : 1011) + 27.0 * static_cast<double>(r);
        s.put(feeTags[0], 800, y, 250, 12, false, 10, fees[r]);
        s.put(feeTags[1], 800, y + 12, 250, 12, false, 11, fees[r]);
        for (std::size_t i = 0; i < 3; ++i)
            s.money(feeTags[2 + i], 1060 + 132.0 * static_cast<double>(i), y, 126, 22, 11, fees[r]);
    }
}

void balanceSheet(Sheet& s) {
    s.wide("NOZEISHA_NM", 1100, 80, 400, 27, 18);
    if (s.business) s.fixed("8", 530, 56, 61, 28);
    s.fixed("8", 300, 150, 28, 22, 14);
    s.fixed("12", 360, 150, 28, 22, 14);
    s.fixed("31", 420, 150, 28, 22, 14);
    // The x of the four money columns, opening and closing for each side. The date labels, the
    // lines and the totals all use them, so a change moves a whole column.
    const double openingAssets = s.business ? 275 : 282, closingAssets = s.business ? 438 : 444;
    const double openingClaims = s.business ? 773 : 782, closingClaims = s.business ? 938 : 945;
    for (const auto& [x, label] : {std::pair{openingAssets, "1月1日"}, std::pair{closingAssets, "12月31日"},
                                   std::pair{openingClaims, "1月1日"}, std::pair{closingClaims, "12月31日"}})
        s.fixed(label, x, 200, 123, 24, 14);
    auto row = [&](int line) { return (s.business ? 237 : 256) + (s.business ? 32.6 : 31.8) * line; };
    const char* prefix = s.business ? "AMG" : "ANG";
    // Sixteen lines whose closing tag is a fixed distance from the opening one: for KOA210 the
    // first line pairs AMG00060 with AMG00260, for KOA220 ANG00060 with ANG00280.
    for (int l = 0; l <= 15; ++l) {
        s.money(code(prefix, 60 + 10 * l), openingAssets, row(l), 123);
        s.money(code(prefix, 60 + 10 * l + (s.business ? 200 : 220)), closingAssets, row(l), 123);
    }
    using Line = std::pair<const char*, int>;
    const std::vector<Line> opening = s.business
        ? std::vector<Line>{{"AMG00510", 0}, {"AMG00520", 1}, {"AMG00530", 2}, {"AMG00540", 3}, {"AMG00550", 4},
                            {"AMG00560", 5}, {"AMG00580", 13}, {"AMG00600", 22}}
        : std::vector<Line>{{"ANG00530", 0}, {"ANG00540", 1}, {"ANG00550", 2}, {"ANG00570", 22}};
    const std::vector<Line> closing = s.business
        ? std::vector<Line>{{"AMG00640", 0}, {"AMG00650", 1}, {"AMG00660", 2}, {"AMG00670", 3}, {"AMG00680", 4},
                            {"AMG00690", 5}, {"AMG00710", 13}, {"AMG00730", 21}, {"AMG00740", 22}, {"AMG00750", 23}}
        : std::vector<Line>{{"ANG00610", 0}, {"ANG00620", 1}, {"ANG00630", 2}, {"ANG00650", 21}, {"ANG00660", 22},
                            {"ANG00670", 23}};
    for (const auto& [tag, line] : opening) s.money(tag, openingClaims, row(line), s.business ? 124 : 123);
    for (const auto& [tag, line] : closing) s.money(tag, closingClaims, row(line), s.business ? 121 : 127);
    s.money(s.business ? "AMG00430" : "ANG00470", closingAssets, s.business ? 986 : 983, 123);
    const double totals = s.business ? 1019 : 1015;
    // The order must match totalX below, as the two arrays are paired by index.
    const char* totalTags[4];
    if (s.business) {
        const char* t[] = {"AMG00230", "AMG00440", "AMG00610", "AMG00760"};
        std::copy(std::begin(t), std::end(t), totalTags);
    } else {
        const char* t[] = {"ANG00250", "ANG00480", "ANG00580", "ANG00680"};
        std::copy(std::begin(t), std::end(t), totalTags);
    }
    const double totalX[] = {openingAssets, closingAssets, openingClaims, closingClaims};
    for (int i = 0; i < 4; ++i) s.money(totalTags[i], totalX[i], totals, 123);
}

} // namespace

// Every level is tested for being an object before the next is looked up, so malformed input gives
// false and no exception. An empty aoiro object is enough for true.
bool aoiroRegimeActive(const core::Json& input) {
    if (!input.is_object()) return false;
    const auto extra = input.find("extra");
    if (extra == input.end() || !extra->is_object()) return false;
    const auto extensions = extra->find("extensions2026");
    if (extensions == extra->end() || !extensions->is_object()) return false;
    const auto aoiro = extensions->find("aoiro");
    return aoiro != extensions->end() && aoiro->is_object();
}

void aoiroGraphicPages(FormDrawing& drawing, const Json& input) {
    const FiscalDocument& document = drawing.document();
    // The regime is chosen but the document holds neither form: KOA210 is then drawn as an empty
    // form. A document with either form shows just what it has.
    const bool blank = aoiroRegimeActive(input) && !document.first("KOA210") && !document.first("KOA220");
    for (const char* form : {"KOA210", "KOA220"}) {
        const bool business = std::string_view(form) == "KOA210";
        pugi::xml_node element = document.first(form);
        if (!element) {
            if (!(blank && business)) continue;
            // The empty form still needs a node as scope, so the first element under the root
            // stands in; text and comment nodes are passed over.
            element = document.root().first_child();
            while (element && element.type() != pugi::node_element) element = element.next_sibling();
        }
        const std::string kind = business ? "一般用" : "不動産所得用";
        for (int n = 1; n <= 4; ++n) {
            // A section may occur several times, and each occurrence becomes a page. Two KOA210-1
            // nodes give page 1 and one titled 1・続き2.
            std::vector<pugi::xml_node> sections = document.nodes(std::string(form) + "-" + std::to_string(n), element);
            // A missing section normally leaves its page out. Page 4 is drawn regardless, with the
            // whole form as scope, and so are all four pages of the empty form.
            if (sections.empty() && (n == 4 || blank)) sections.push_back(element);
            for (std::size_t i = 0; i < sections.size(); ++i) {
                std::string title = "青色申告決算書（" + kind + "）" + std::to_string(n);
                if (i > 0) title += "・続き" + std::to_string(i + 1);
                // Continuation pages share the key of their first page; only the title tells them
                // apart.
                const std::string key = std::string(business ? "koa210" : "koa220") + "-" + std::to_string(n);
                Sheet sheet{drawing, drawing.page(std::move(title), key, true, false), sections[i], business};
                switch (n) {
                case 1: incomeStatement(sheet, input); break;
                // Only the first section gets the lists from the input, which would otherwise
                // repeat on each continuation. The rental page takes no input, since it reads
                // everything from the document.
                case 2: business ? businessSheet2(sheet, input, i == 0) : rentalSheet2(sheet); break;
                case 3: depreciationSheet(sheet, input, i == 0); break;
                default: balanceSheet(sheet); break;
                }
            }
        }
    }
}

} // namespace app
