/*
 * Draws the separate-taxation sheet, then the breakdown sheets of property sales and of exchange
 * or replacement reliefs. The entry function at the end sorts the KOC050 forms into the two groups
 * and pairs each with its input list by position. One Breakdowns object then fills the pages of
 * one form at a time: the static tables place what the form's XML node carries, and InputEntry
 * supplies texts and cost rows from the input. The calls to drawing_.page follow the reading order
 * of the sheets, with continuation pages opened straight after the sheet they extend. Page
 * references are kept and written to after further pages are added, so they have to stay valid
 * until the form is done.
 */
#include "app/forms/asset_relief_graphic.h"

#include <array>
#include <optional>

#include "core/civil_time.h"

namespace app {
namespace {

using core::Json;
using enum BoxRule;

// FormBox wants the kind before height and size. Putting those two last with defaults lets a table
// row name only what differs from 30 high and size 18.
FormBox textBox(const char* tag, double x, double y, double width, double height = 30, double size = 18) {
    return {tag, x, y, width, text, height, size};
}
// The same reordering for amounts, with kind number and a default height of 28 instead of 30.
FormBox moneyBox(const char* tag, double x, double y, double width, double height = 28, double size = 18) {
    return {tag, x, y, width, number, height, size};
}

const std::vector<FormBox> sheet3Header{textBox("NOZEISHA_ADR", 200, 140, 420, 28, 15),
                                        textBox("NOZEISHA_YAGO", 200, 172, 420, 28, 15),
                                        textBox("NOZEISHA_NM_KN", 640, 140, 420, 28, 15),
                                        textBox("NOZEISHA_NM", 640, 172, 420, 28, 15)};

// The separately taxed revenue, income, taxable amounts and taxes of the
// engine's result, down the two columns of the sheet.
const std::vector<FormBox> sheet3Columns = [] {
    // The position in the array is the printed row, at 300 + 37 * i: "ABL00125" at index 2 lands
    // on 374 and the last of the 17 codes on 892. Inserting or removing a code therefore moves the
    // ones after it.
    const char* left[] = {"ABL00040", "ABL00070", "ABL00125", "ABL00130", "ABL00137", "ABL00220",
                          "ABL00250", "ABL00305", "ABL00310", "ABL00325", "ABL00440", "ABL00450",
                          "ABL00470", "ABL00480", "ABL00490", "ABL00500", "ABL00505"};
    // The right column has its own index and starts again at 300, so a change here does not move
    // the left column. Its tenth code lands on 300 + 37 * 9 = 633.
    const char* right[] = {"ABL00550", "ABL00560", "ABL00570", "ABL00580", "ABL00585",
                           "ABL00620", "ABL00920", "ABL00930", "ABL00937", "ABL00867"};
    std::vector<FormBox> boxes;
    for (std::size_t i = 0; i < std::size(left); ++i) boxes.push_back(moneyBox(left[i], 377, 300 + 37.0 * static_cast<double>(i), 185, 28, 19));
    for (std::size_t i = 0; i < std::size(right); ++i)
        boxes.push_back(moneyBox(right[i], 904, 300 + 37.0 * static_cast<double>(i), 180, 28, 19));
    return boxes;
}();

// One transfer-income line of the sheet, at its top.
const std::vector<FormBox> transferLine{textBox("ABL00740", 70, 0, 110, 30, 11), textBox("ABL00750", 185, 0, 300, 30, 11),
                                        moneyBox("ABL00780", 500, 0, 190, 30, 19), moneyBox("ABL00790", 700, 0, 190, 30, 19)};

const std::vector<FormBox> breakdownHeader{
    textBox("NOZEISHA_ADR", 250, 200, 520, 30, 15),   textBox("ICHIGATSUIPPI_ADR", 250, 236, 520, 30, 15),
    textBox("NOZEISHA_NM_KN", 250, 272, 360, 30, 15), textBox("NOZEISHA_NM", 250, 306, 360, 30, 15),
    textBox("NOZEISHA_TEL", 650, 306, 300, 30, 15),   textBox("SHOKUGYO", 650, 272, 300, 30, 15),
};

// The property, its buyer and the sale price on sheet 2.
const std::vector<FormBox> saleParties{
    textBox("EEE00030", 220, 250, 820, 34, 16), textBox("EEE00320", 580, 410, 200, 30, 15),
    textBox("EEE00330", 800, 410, 200, 30, 15), textBox("EEE00430", 220, 640, 460, 30, 15),
    textBox("EEE00440", 700, 640, 330, 30, 15), moneyBox("EEE00476", 810, 960, 220),
};
// The three receipts the form holds and the outstanding balance.
const std::vector<FormBox> saleReceipts{
    textBox("EEE00510", 220, 1070, 180, 28, 15), textBox("EEE00540", 415, 1070, 180, 28, 15),
    textBox("EEE00570", 610, 1070, 180, 28, 15), textBox("EEE00600", 810, 1070, 180, 28, 15),
    moneyBox("EEE00526", 220, 1116, 180),         moneyBox("EEE00556", 415, 1116, 180),
    moneyBox("EEE00586", 610, 1116, 180),         moneyBox("EEE00616", 810, 1116, 180),
};

// The seller, the acquisition date and the costs of land and of buildings.
const std::vector<FormBox> landAcquisition{textBox("EEF00040", 280, 218, 250, 38, 15), textBox("EEF00050", 545, 218, 190, 38, 15),
                                           textBox("EEF00060", 744, 218, 105, 38, 15), moneyBox("EEF00070", 866, 218, 180),
                                           moneyBox("EEF00150", 866, 355, 180)};
// The same columns as landAcquisition, 182 lower: 218 becomes 400 and 355 becomes 537.
// sheet3Acquisition places one of the two tables, so a shift in one usually needs the same shift
// in the other.
const std::vector<FormBox> buildingAcquisition{textBox("EEF00180", 280, 400, 250, 38, 15),
                                               textBox("EEF00190", 545, 400, 190, 38, 15),
                                               textBox("EEF00200", 744, 400, 105, 38, 15), moneyBox("EEF00210", 866, 400, 180),
                                               moneyBox("EEF00310", 866, 537, 180)};
// Cost, depreciation rate and years, depreciation, acquisition cost.
const std::vector<FormBox> saleDepreciation{moneyBox("EEF00330", 866, 600, 180), textBox("EEF00340", 280, 660, 110, 30, 15),
                                            textBox("EEF00350", 420, 660, 110, 30, 15), moneyBox("EEF00360", 866, 660, 180),
                                            moneyBox("EEF00386", 866, 760, 180)};
// The two amounts that a relief shares with saleDepreciation, at the same positions; the cost,
// rate and years of that table are left off.
const std::vector<FormBox> reliefDepreciation{moneyBox("EEF00360", 866, 660, 180), moneyBox("EEF00386", 866, 760, 180)};
// Placed by both sale() and relief(), in each case from the form and not summed from the cost rows
// drawn above it.
const FormBox transferCosts = moneyBox("EEG00206", 866, 1110, 180);
// The amounts of the holding row; sale() writes the holding term and "一般" to their left at the
// same height, 1283, so the two places have to move together.
const std::vector<FormBox> saleHolding{moneyBox("EEH00040", 290, 1283, 180), moneyBox("EEH00250", 480, 1283, 180),
                                       moneyBox("EEH00280", 670, 1283, 180), moneyBox("EEH00340", 866, 1283, 180)};

// The replacement on sheet 4.
const std::vector<FormBox> replacement{
    textBox("EEI00020", 70, 325, 200, 48, 15),  textBox("EEI00030", 275, 325, 90, 48, 15),
    textBox("EEI00040", 370, 325, 90, 48, 15),  textBox("EEI00050", 465, 325, 90, 48, 15),
    textBox("EEI00060", 560, 325, 150, 48, 15), textBox("EEI00070", 715, 325, 150, 48, 15),
    textBox("EEI00080", 870, 325, 150, 48, 15), moneyBox("EEI00290", 832, 860, 190),
};
// Seller line for received land. relief() places either this table or otherSeller, and starts the
// cost rows 46 below it, at 552 + 46 = 598.
const std::vector<FormBox> receivedLandSeller{textBox("EEI00120", 217, 552, 300, 38, 15),
                                              textBox("EEI00130", 530, 552, 280, 38, 15), moneyBox("EEI00150", 832, 552, 190)};
// The same columns 138 lower; the cost rows then start at 690 + 46 = 736. Moving either seller
// line means changing rowTop in relief() too.
const std::vector<FormBox> otherSeller{textBox("EEI00180", 217, 690, 300, 38, 15), textBox("EEI00190", 530, 690, 280, 38, 15),
                                       moneyBox("EEI00210", 832, 690, 190)};

// One place where a "×" can go. The value is compared as a whole text with the input, so it has to
// match the input's spelling exactly.
struct Spot {
    const char* value;
    double x;
    double y;
};

// Where "×" marks the category on sheet 2, by the entry's category.
const std::vector<Spot> saleLand{{"residential_land", 120, 360}, {"paddy", 226, 360},      {"forest", 120, 384},
                                 {"field", 226, 384},            {"miscellaneous", 120, 408}, {"leasehold", 226, 408}};
const std::vector<Spot> saleBuildings{{"house", 120, 478}, {"condominium", 226, 478}, {"shop", 120, 502}, {"office", 226, 502}};
// Relief entries name their category with these Japanese labels, while sale entries use the
// English keys above. The two pairs of tables are therefore not interchangeable.
const std::vector<Spot> reliefLand{{"宅地", 120, 360}, {"田", 226, 360}, {"山林", 120, 384}, {"畑", 226, 384}, {"その他", 120, 433}};
const std::vector<Spot> reliefBuildings{{"居住用", 120, 478}, {"店舗", 120, 502}, {"事務所", 226, 502}, {"その他用", 120, 526}};
// Where "×" marks the use of a sold property, by its usage.
const std::vector<Spot> saleUsage{{"business", 488, 481}, {"rental", 488, 506}, {"unused", 488, 531}, {"other", 488, 556}};

// Walks down one step at a time and falls back to an empty array when a step is missing, is not
// inside an object, or ends in something other than an array. Callers can thus take size() without
// checks. The result refers into the input, which has to outlive it.
const Json& list(const Json& input, const char* key) {
    // Static because the function returns a reference, which has to stay valid after the call.
    static const Json none = Json::array();
    const Json* at = &input;
    for (const char* step : {"extra", "extensions2026", key}) {
        if (!at->is_object() || !at->contains(step)) return none;
        at = &(*at)[step];
    }
    return at->is_array() ? *at : none;
}

// An entry of the input map: its values as texts, "" when absent.
struct InputEntry {
    // A reference, not a copy: an entry is cheap to pass around but has to be dropped before the
    // JSON it points into.
    const Json& map;

    // Lets the drawing code read keys without testing them: a missing key, a null, or an entry
    // that is not an object all give "".
    std::string operator[](const char* key) const {
        if (!map.is_object()) return {};
        const auto found = map.find(key);
        if (found == map.end() || found->is_null()) return {};
        // Numbers and booleans come out as their JSON text, so 1200 gives "1200" and true gives
        // "true". A string is returned without the quotes that dump() would add.
        return found->is_string() ? found->get<std::string>() : found->dump();
    }
    // Only a JSON true counts; the text "true" or the number 1 gives false.
    bool flag(const char* key) const {
        if (!map.is_object()) return false;
        const auto found = map.find(key);
        return found != map.end() && found->is_boolean() && found->get<bool>();
    }
    // Wraps the elements of a list without checking that they are objects. One that is not still
    // takes up a row, but reads as "" for each key. A missing list gives no rows.
    std::vector<InputEntry> rows(const char* key) const {
        std::vector<InputEntry> out;
        if (!map.is_object()) return out;
        if (const auto found = map.find(key); found != map.end() && found->is_array())
            for (const Json& row : *found) out.push_back({row});
        return out;
    }
};

// Address and payee on one line, a space between them when both are there.
std::string joined(const std::string& address, const std::string& payee) {
    // With one part empty the sum is just the other part, so no stray space appears; with both
    // empty the result is "".
    if (address.empty() || payee.empty()) return address + payee;
    return address + " " + payee;
}

// Past the end it gives an empty object, so a form without a matching input entry is still drawn,
// with its input boxes empty.
const Json& nth(const Json& entries, std::size_t n) {
    static const Json none = Json::object();
    return n < entries.size() ? entries[n] : none;
}

// Whether the property held since acquired is long-held at 1 January 2026:
// more than five years before it.
std::optional<bool> longHeld(const InputEntry& relief) {
    // holding_acquired_before takes precedence over acquired, which is read only when the former
    // is empty. A text that does not parse as a date gives no answer rather than falling back to
    // the other key.
    std::string since = relief["holding_acquired_before"];
    if (since.empty()) since = relief["acquired"];
    const auto date = core::parseDateOnly(since);
    if (!date) return std::nullopt;
    // The comparison is strict. Acquired on 31 December 2020, adding 60 months gives 31 December
    // 2025, which is long-held; acquired on 1 January 2021, it gives 1 January 2026 itself, which
    // is not.
    return core::CivilDate{std::chrono::year{2026}, std::chrono::January, std::chrono::day{1}} >
           core::addMonthsClamped(*date, 60);
}

// Keeps only references, so the drawing and its document have to outlive it. The public methods
// each draw the full set of pages for one form; n is the number shown in the titles and starts at
// 1.
class Breakdowns {
public:
    Breakdowns(FormDrawing& drawing) : drawing_(drawing), document_(drawing.document()) {}

    void sheet3(pugi::xml_node form);
    void sale(pugi::xml_node form, const InputEntry& entry, int n);
    void relief(pugi::xml_node form, const InputEntry& entry, int n);

private:
    // Gives the options of drawing_.put as plain arguments; right is set for amounts and areas,
    // which line up at their right edge.
    void put(FiscalGraphicPage& page, std::string text, double x, double y, double width, double height,
             double size = 18, bool right = false) {
        drawing_.put(page, std::move(text), x, y, width, height, {.right = right, .size = size});
    }
    // A value that is not in the table leaves the boxes unmarked, so an empty or unknown category
    // needs no test by the caller.
    void mark(FiscalGraphicPage& page, const std::vector<Spot>& spots, const std::string& value) {
        for (const Spot& spot : spots)
            if (value == spot.value) put(page, "×", spot.x, spot.y, 17, 20);
    }
    void sheet1(const std::string& title);
    FiscalGraphicPage& sheet2(const std::string& title, pugi::xml_node form, const std::string& area, bool land);
    FiscalGraphicPage& sheet3Acquisition(const std::string& title, pugi::xml_node form, bool land);
    void cost(FiscalGraphicPage& page, const InputEntry& row, double y);
    void feeRow(FiscalGraphicPage& page, const InputEntry& row, double y);
    void acquisitionRow(FiscalGraphicPage& page, const InputEntry& row, double y);
    void plannedReplacement(pugi::xml_node form, const InputEntry& entry, int n);

    FormDrawing& drawing_;
    const FiscalDocument& document_;
};

// Two transfer lines fit on the sheet and two on each continuation page, while the header, columns
// and total stay on the first page.
void Breakdowns::sheet3(pugi::xml_node form) {
    FiscalGraphicPage& sheet = drawing_.page("第三表・分離課税", "annual-3", false, false);
    drawing_.place(sheet, sheet3Header);
    drawing_.place(sheet, sheet3Columns, form);
    put(sheet, "8", 125, 92, 37, 28);
    put(sheet, "確定", 530, 92, 66, 28);
    FiscalGraphicPage* page = &sheet;
    const auto lines = document_.nodes("ABL00730", form);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        // Opens a new page at j = 2, 4 and so on; the test j > 0 keeps the first line on the sheet
        // itself. Five lines give the sheet with 0 and 1, then pages with 2 and 3, and with 4.
        if (j > 0 && j % 2 == 0) {
            page = &drawing_.page("第三表・譲渡所得に関する事項（続き）", "annual-3", false, false);
            put(*page, "分離課税の短期・長期譲渡所得に関する事項の続き（合計額は本表）", 587, 1110, 500, 25, 12);
        }
        // The boxes of transferLine have y = 0, so the last argument is the row's real height: 975
        // for the first line of a page, 1010 for the second.
        drawing_.place(*page, transferLine, lines[j], j % 2 == 0 ? 975 : 1010);
    }
    // Goes to sheet and not to *page, which may point to a continuation page by now; the note on
    // those pages says that the total is on the main sheet.
    drawing_.place(sheet, moneyBox("ABL00860", 700, 1048, 190, 30, 19), form);
}

// Takes no form, because apart from the title this page is the same for a sale and a relief.
void Breakdowns::sheet1(const std::string& title) {
    FiscalGraphicPage& page = drawing_.page(title + "・1面", "relief-property-1", false, false);
    put(page, "8", 960, 125, 40, 28);
    drawing_.place(page, breakdownHeader);
}

// Draws what sales and reliefs share and returns the page, so that the caller can add its own
// category and usage marks. The area is the input's text, not a box of the form, and goes to the
// land row at 410 or the building row at 491.
FiscalGraphicPage& Breakdowns::sheet2(const std::string& title, pugi::xml_node form, const std::string& area,
                                      bool land) {
    FiscalGraphicPage& page = drawing_.page(title + "・2面", "relief-property-2", false, false);
    drawing_.place(page, saleParties, form);
    put(page, area, 334, land ? 410 : 491, 110, 30, 17, true);
    drawing_.place(page, saleReceipts, form);
    return page;
}

// Places the acquisition block for land or for buildings and returns the page; the caller adds
// depreciation and the cost rows below it.
FiscalGraphicPage& Breakdowns::sheet3Acquisition(const std::string& title, pugi::xml_node form, bool land) {
    FiscalGraphicPage& page = drawing_.page(title + "・3面", "relief-property-3", false, false);
    drawing_.place(page, land ? landAcquisition : buildingAcquisition, form);
    return page;
}

// One cost row of a sale, at height y. Only an "other" row writes the first column, with "その他"
// standing in for a missing description; brokerage and stamp rows begin at the payee's address.
void Breakdowns::cost(FiscalGraphicPage& page, const InputEntry& row, double y) {
    if (row["kind"] == "other") {
        const std::string description = row["description"];
        put(page, description.empty() ? "その他" : description, 110, y, 158, 35, 14);
    }
    put(page, row["payee_address"], 280, y, 252, 35, 14);
    put(page, row["payee_name"], 545, y, 188, 35, 14);
    put(page, row["date"], 740, y, 105, 35, 13);
    put(page, fiscalNumber(row["amount"]), 866, y, 180, 35, 18, true);
}

// One transfer-cost row of a relief. It writes the kind as given and puts address and payee
// together in one box, which spans the two columns that cost() fills separately.
void Breakdowns::feeRow(FiscalGraphicPage& page, const InputEntry& row, double y) {
    put(page, row["kind"], 110, y, 158, 35, 14);
    put(page, joined(row["address"], row["payee"]), 280, y, 446, 35, 14);
    put(page, row["date"], 740, y, 105, 35, 13);
    put(page, fiscalNumber(row["amount"]), 866, y, 180, 35, 18, true);
}

// Reads the same keys as feeRow but uses the columns of sheet 4, where the amount lines up with
// the seller's amount at 832, 190 wide.
void Breakdowns::acquisitionRow(FiscalGraphicPage& page, const InputEntry& row, double y) {
    put(page, row["kind"], 70, y, 138, 38, 13);
    put(page, joined(row["address"], row["payee"]), 217, y, 473, 38, 14);
    put(page, row["date"], 704, y, 108, 38, 13);
    put(page, fiscalNumber(row["amount"]), 832, y, 190, 38, 18, true);
}

// Draws the three sheets of one sale. Parties, receipts and totals come from the form; area,
// category, usage and the single cost rows come from the input entry.
void Breakdowns::sale(pugi::xml_node form, const InputEntry& entry, int n) {
    const std::string title = "譲渡所得の内訳書 土地建物の譲渡（一般）" + std::to_string(n);
    // Whatever is not "land", a missing kind included, is drawn as a building. This one flag picks
    // the area row, the category table and the acquisition block, so they agree.
    const bool land = entry["kind"] == "land";
    sheet1(title);
    FiscalGraphicPage& second = sheet2(title, form, entry["area_m2"], land);
    mark(second, land ? saleLand : saleBuildings, entry["category"]);
    // Written out instead of calling mark() because the usage boxes are 18 by 22, not 17 by 20.
    for (const Spot& spot : saleUsage)
        if (entry["usage"] == spot.value) put(second, "×", spot.x, spot.y, 18, 22);
    FiscalGraphicPage& third = sheet3Acquisition(title, form, land);
    drawing_.place(third, saleDepreciation, form);
    // The writer keeps one brokerage row, one stamp row and two others.
    const std::vector<InputEntry> rows = entry.rows("transfer_expense_rows");
    // The height depends on the kind, not on the place in the list, so the input may give the rows
    // in whatever order.
    for (const InputEntry& row : rows) {
        if (row["kind"] == "brokerage") cost(third, row, 914);
        if (row["kind"] == "stamp") cost(third, row, 964);
    }
    // Counts the "other" rows drawn: the limit is tested before the increment, so the first goes
    // to 1007, the second to 1053 and later ones are skipped.
    std::size_t others = 0;
    for (const InputEntry& row : rows)
        if (row["kind"] == "other" && others < 2) cost(third, row, others++ == 0 ? 1007 : 1053);
    drawing_.place(third, transferCosts, form);
    // The holding element may only be an IDREF to the real one, so it is resolved before the code
    // is looked up inside it. If it is absent, code stays a null node.
    const pugi::xml_node holding = document_.first("EEH00010", form);
    const pugi::xml_node code = holding ? document_.first("kubun_CD", document_.resolved(holding)) : pugi::xml_node();
    // Only code "2" gives "長期"; another code or none gives "短期".
    put(third, code && innerText(code) == "2" ? "長期" : "短期", 110, 1283, 50, 30, 16);
    put(third, "一般", 175, 1283, 100, 30, 14);
    drawing_.place(third, saleHolding, form);
}

// Draws the four sheets of one relief. Surplus receipts, transfer costs and acquisition costs open
// their continuation pages before the next sheet is started, which gives the order 1, 2, receipts,
// 3, transfer costs, 4, acquisition costs, and last the planned replacement if there is one.
void Breakdowns::relief(pugi::xml_node form, const InputEntry& entry, int n) {
    const std::string title = "譲渡所得の内訳書 " + std::to_string(n);
    const std::string number = std::to_string(n);
    const bool land = entry["kind"] == "land";
    // The received property has its own kind, independent of the one given up: land selects the
    // sold property's blocks on sheets 2 and 3, receivedLand the seller block on sheet 4.
    const bool receivedLand = entry["received_kind"] == "land";
    // A regime other than "exchange58" is drawn under 措法37条, with the boxes and row that belong to
    // it.
    const bool exchange = entry["regime"] == "exchange58";
    sheet1(title);

    FiscalGraphicPage& second = sheet2(title, form, entry["old_area_m2"], land);
    mark(second, land ? reliefLand : reliefBuildings, entry["old_use_category"]);
    // The same place as "business" in saleUsage.
    if (entry.flag("old_business_use")) put(second, "×", 488, 481, 18, 22);
    // The form holds the first three receipts; the rest go three to a page.
    const std::vector<InputEntry> receipts = entry.rows("receipts");
    // Starts at index 3 because sheet2 has already placed the first three receipts from the form.
    // Seven receipts give one page with indexes 3 to 5 and another with index 6.
    for (std::size_t first = 3; first < receipts.size(); first += 3) {
        FiscalGraphicPage& page = drawing_.page("受取明細・続き " + number, "relief-property-2", false, false);
        // Repeats the property box at the top of the continuation page, so EEE00030 has to remain
        // the first entry of saleParties.
        drawing_.place(page, saleParties.front(), form);
        for (std::size_t m = 0; m < 3 && first + m < receipts.size(); ++m) {
            // Gives 220, 415 and 610, the first three columns of saleReceipts.
            const double x = 220 + 195.0 * static_cast<double>(m);
            put(page, receipts[first + m]["date"], x, 1070, 180, 28, 15);
            put(page, fiscalNumber(receipts[first + m]["amount"]), x, 1116, 180, 28, 18, true);
        }
        put(page, "受取明細の続き（合計額の再計上なし）", 160, 1190, 800, 28, 15);
    }

    const std::vector<InputEntry> rows = entry.rows("expense_rows");
    std::vector<InputEntry> transfer;
    std::vector<InputEntry> acquisition;
    bool jointTransfer = false;
    bool jointAcquisition = false;
    // Sorts the rows into the two cost lists. "transfer" and "acquisition" go to one list each; a
    // "joint" row, or one with another or no role, goes to both. Only an exact "joint" sets the
    // flags that print the notes on shared costs.
    for (const InputEntry& row : rows) {
        const std::string role = row["role"];
        // The comma puts both the push and the flag under the if, so a row that is kept out of a
        // list cannot set that list's flag.
        if (role != "acquisition") transfer.push_back(row), jointTransfer |= role == "joint";
        if (role != "transfer") acquisition.push_back(row), jointAcquisition |= role == "joint";
    }

    FiscalGraphicPage& third = sheet3Acquisition(title, form, land);
    drawing_.place(third, reliefDepreciation, form);
    drawing_.place(third, transferCosts, form);
    // The four cost heights that sale() uses, here filled in list order instead of by kind.
    constexpr std::array<double, 4> feeTops{914, 964, 1007, 1053};
    FiscalGraphicPage* page = &third;
    for (std::size_t i = 0; i < transfer.size(); ++i) {
        // The fifth row, i = 4, opens a new page and starts again at feeTops[0].
        if (i > 0 && i % 4 == 0) {
            page = &drawing_.page("譲渡費用・続き " + number, "relief-property-3", false, false);
            put(*page, "譲渡費用内訳の続き・合計は本表", 100, 1170, 900, 28, 14);
        }
        feeRow(*page, transfer[i], feeTops[i % 4]);
    }
    // The note belongs beside the total, so it goes to the third sheet even when the rows ran on
    // to other pages.
    if (jointTransfer)
        put(third, "共通費用は上記に総額表示。譲渡費用計は所令168条に基づく配分後の額。", 100, 1154, 950, 25, 12);

    FiscalGraphicPage& fourth = drawing_.page(title + "・4面", "relief-property-4", false, false);
    drawing_.place(fourth, replacement, form);
    drawing_.place(fourth, receivedLand ? receivedLandSeller : otherSeller, form);
    const double rowTop = receivedLand ? 598 : 736;
    // Reset to sheet 4, since page may still point to a continuation page of the transfer costs.
    page = &fourth;
    // Two rows per page at rowTop and 46 below: 598 and 644 for received land, otherwise 736 and
    // 782. Continuation pages keep the same heights.
    for (std::size_t i = 0; i < acquisition.size(); ++i) {
        if (i > 0 && i % 2 == 0) {
            page = &drawing_.page("取得費用・続き " + number, "relief-property-4", false, false);
            put(*page, "取得費用内訳の続き・合計は本表", 100, 900, 900, 25, 14);
        }
        acquisitionRow(*page, acquisition[i], rowTop + 46.0 * static_cast<double>(i % 2));
    }
    const double holdingTop = exchange ? 1210 : 1462;
    // Without a readable acquisition date the term is left blank, unlike in sale(), which always
    // writes one.
    if (const auto held = longHeld(entry)) put(fourth, *held ? "長期" : "短期", 70, holdingTop, 80, 34, 17);
    put(fourth, exchange ? "所法58条" : "措法37条", 162, holdingTop, 110, 34, 16);
    // The two regimes have separate result lines on sheet 4, so the codes and holdingTop both
    // depend on exchange and have to be changed together.
    const std::array<const char*, 3> gains = exchange ? std::array<const char*, 3>{"EEJ00030", "EEJ00070", "EEJ00100"}
                                                      : std::array<const char*, 3>{"EEJ00180", "EEJ00220", "EEJ00230"};
    // Pairs of x and width, matched by index with gains; the three columns are the same for both
    // regimes.
    const std::array<std::pair<double, double>, 3> gainColumns{{{287, 251}, {555, 250}, {824, 200}}};
    for (std::size_t i = 0; i < gains.size(); ++i)
        drawing_.place(fourth, moneyBox(gains[i], gainColumns[i].first, holdingTop, gainColumns[i].second, 34, 19), form);
    put(fourth, "引継取得価額は資産台帳の特例計算参照（" + entry["replacement_asset_id"] + "）", 70, 924, 960, 18, 11);
    if (jointAcquisition)
        put(fourth, "共通費用は総額を内訳表示。取得費用計は所令168条による配分後の額。", 70, 908, 970, 18, 11);
    if (exchange)
        put(fourth, "交換差金・取得費用の処理は所令168条の個別計算。実際の購入額と引継取得価額を区別。", 70, 1550, 970, 23, 11);

    const auto acquired = core::parseDateOnly(entry["replacement_acquired"]);
    // The extra page is drawn only for a replacement, not an exchange, whose acquisition date can
    // be read and falls in 2027. A date in 2026 or a missing one adds nothing.
    if (!exchange && acquired && acquired->year() == std::chrono::year{2027}) plannedReplacement(form, entry, n);
}

// Called at the end of relief(), so its page follows the four sheets and their continuations. It
// mixes boxes of the form with texts of the input entry.
void Breakdowns::plannedReplacement(pugi::xml_node form, const InputEntry& entry, int n) {
    FiscalGraphicPage& page = drawing_.page("買換（代替）資産の明細書 " + std::to_string(n), "relief-planned", false, false);
    drawing_.place(page, {textBox("NOZEISHA_ADR", 250, 200, 520, 30, 15), textBox("NOZEISHA_NM_KN", 250, 236, 360, 30, 15),
                          textBox("NOZEISHA_NM", 250, 270, 360, 30, 15), textBox("NOZEISHA_TEL", 650, 270, 300, 30, 15)});
    put(page, "37", 420, 380, 40, 30);
    put(page, "1", 520, 380, 30, 30);
    put(page, entry["property_address"], 250, 470, 560, 30, 15);
    put(page, entry["kind"], 820, 470, 200, 30);
    put(page, entry["old_area_m2"], 250, 520, 150, 30, 18, true);
    put(page, fiscalNumber(entry["outgoing_value"]), 420, 520, 220, 30, 18, true);
    put(page, entry["sale_date"], 660, 520, 200, 30);
    drawing_.place(page, {textBox("EEI00030", 250, 680, 200, 30, 15), textBox("EEI00040", 470, 680, 150, 30, 15)}, form);
    static const std::array<std::pair<const char*, const char*>, 3> combinations{
        {{"long_owned", "第3号"}, {"airport", "第2号"}, {"redevelopment", "第1号"}}};
    // An unknown or empty combination leaves the box blank.
    for (const auto& [value, shown] : combinations)
        if (entry["combination"] == value) put(page, shown, 250, 760, 120, 30);
    drawing_.place(page, moneyBox("EEI00290", 820, 840, 200, 30, 18), form);
    put(page, entry["replacement_acquired"], 250, 920, 200, 30);
    put(page, entry["notification_reference"], 250, 1000, 600, 30, 14);
}

} // namespace

// Draws the separate-taxation sheet if the document has one, then all sales, then all reliefs,
// however the two are mixed in the document.
void assetReliefGraphicPages(FormDrawing& drawing, const core::Json& input) {
    const FiscalDocument& document = drawing.document();
    Breakdowns breakdowns(drawing);
    if (const pugi::xml_node sheet = document.first("KOA020-3")) breakdowns.sheet3(sheet);
    const Json& sales = list(input, "real_estate_sales");
    const Json& reliefs = list(input, "asset_reliefs");
    std::vector<pugi::xml_node> saleForms;
    std::vector<pugi::xml_node> reliefForms;
    for (const pugi::xml_node form : document.nodes("KOC050")) {
        // pugixml gives "" for a missing attribute, so a form without an id is counted among the
        // reliefs.
        const std::string_view id = form.attribute("id").value();
        (id.starts_with("KOC050-SALE-") ? saleForms : reliefForms).push_back(form);
    }
    // Pairing is by position within the group, not by id. With forms in the order sale, relief,
    // sale, the second sale takes sales[1] and the relief takes reliefs[0], so the input lists
    // need the same order as the forms. Entries beyond the number of forms are not drawn.
    for (std::size_t n = 0; n < saleForms.size(); ++n)
        breakdowns.sale(saleForms[n], {nth(sales, n)}, static_cast<int>(n) + 1);
    for (std::size_t n = 0; n < reliefForms.size(); ++n)
        breakdowns.relief(reliefForms[n], {nth(reliefs, n)}, static_cast<int>(n) + 1);
}

} // namespace app
