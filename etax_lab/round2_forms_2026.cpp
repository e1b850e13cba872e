/*
 * Builds the fourth-sheet pages that report losses, their carry-forward and separate transfer
 * income, and splices them into the XML of a finished return. The loss schedule supplies
 * prior-year rows and the current year's figures. Rows are grouped by loss year and column, and
 * fixed tables turn each group into element codes. The schedule's special flag decides between the
 * single ordinary annex and the five-year annexes. Each page is made from an ElementMap of filled
 * codes plus a header that refers to elements already in the document.
 */
#include "etax_lab/round2_forms_2026.h"

#include <array>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/real_estate_sale_2026.h"
#include "etax_lab/round2_trees_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

using core::Json;

// The fallback applies only when the key is absent; a stored zero is returned as zero.
std::int64_t valueOr(const Json& values, std::string_view key, std::int64_t fallback) {
    const Json* value = core::find(values, key);
    return value == nullptr ? fallback : wholeNumber(*value);
}

// The text of a record field as the taxpayer entered it.
std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : core::compactJson(value); }

// The header of a page: the references to the IT header, those to the
// return kind and the kana name only when the document holds them (the
// header of a return without a complete profile lacks both).
std::string fourthHeader(std::string_view document, std::string_view page) {
    // One row per page: the page id and the codes of its header references. Empty address, kana
    // and name codes mark a page whose header identifies only the year and the return kind.
    struct Header {
        std::string_view page;
        std::string_view year, kind, address, kana, name;
    };
    static constexpr std::array<Header, 5> headers{{
        {"KOA020-4", "ABM00010", "ABM00020", "ABM00060", "ABM00070", "ABM00080"},
        {"KOA020-5", "ABO00010", "ABO00020", {}, {}, {}},
        {"KOA020-6", "ABT10010", "ABT10020", "ABT10060", "ABT10080", "ABT10090"},
        {"KOA020-7", "ABV10010", "ABV10020", {}, {}, {}},
        {"KOA020-8", "ABV20010", "ABV20020", {}, {}, {}},
    }};
    for (const Header& h : headers) {
        if (h.page != page) continue;
        ElementMap refs;
        // An XML IDREF has to point at an ID in the same document, which is why the return kind
        // and the kana name are looked up first. The other references are set without such a test,
        // so they rely on the document having those ids.
        refs.set(h.year, idref(h.year, "NENBUN"));
        if (hasId(document, "SHINKOKU_KBN")) refs.set(h.kind, idref(h.kind, "SHINKOKU_KBN"));
        if (!h.address.empty()) {
            refs.set(h.address, idref(h.address, "NOZEISHA_ADR"));
            if (hasId(document, "NOZEISHA_NM_KN")) refs.set(h.kana, idref(h.kana, "NOZEISHA_NM_KN"));
            refs.set(h.name, idref(h.name, "NOZEISHA_NM"));
        }
        return officialTree2026(page, refs);
    }
    // Reached only for a page id that the table lacks, which is a mistake of the calling code and
    // not of the taxpayer's input.
    throw core::StateError("no header for page " + std::string(page));
}

// Wraps one page in its own tag, header before body. The document is only consulted for the
// header's references and is not changed.
std::string page(std::string_view document, std::string_view id, const ElementMap& elements) {
    std::string out;
    out.append("<").append(id).append(">").append(fourthHeader(document, id));
    out.append(officialTree2026(id, elements)).append("</").append(id).append(">");
    return out;
}

// No rows give 0. The pointers must refer to records that outlive the call.
std::int64_t sumOf(const std::vector<const Json*>& rows, std::string_view key) {
    std::int64_t sum = 0;
    for (const Json* row : rows) sum = addMoney(sum, wholeNumberAt(*row, key));
    return sum;
}

// A linear scan that keeps the order of entry, so joined descriptions come out in the order of the
// assets.
void addFirstSeen(std::vector<Json>& seen, const Json& value) {
    for (const Json& known : seen) {
        if (core::jsonEquals(known, value)) return;
    }
    seen.push_back(value);
}

// The one line of the current business disaster, on the codes description,
// cause, date, damage, insurance and net.
void disasterLine(ElementMap& out, const Json& current, const std::array<std::string_view, 6>& codes) {
    // The form has room for one line, so the assets are condensed: dates and causes must agree,
    // descriptions are joined and amounts are summed.
    std::vector<Json> dates, causes, descriptions;
    std::vector<const Json*> assets;
    for (const Json& asset : core::valueAt(current, "assets")) {
        addFirstSeen(dates, core::valueAt(asset, "date"));
        addFirstSeen(causes, core::valueAt(asset, "cause"));
        addFirstSeen(descriptions, Json(textOf(core::valueAt(asset, "description"))));
        assets.push_back(&asset);
    }
    // Exactly one date and one cause are required, so an empty asset list is refused too. The
    // calls to front() below depend on this.
    if (dates.size() != 1 || causes.size() != 1) {
        throw core::FormatException("Sinistros empresariais com datas ou causas diferentes no mesmo ano: a linha única "
                                    "do quarto quadro exige discriminação anexa ainda não implementada.");
    }
    std::string joined;
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        joined.append(i ? "・" : "").append(descriptions[i].get_ref<const std::string&>());
    }
    const std::string cause = textOf(causes.front());
    // The separators count towards the limit: two different descriptions of 15 characters join to
    // 31 and are refused. Lengths are in UTF-16 units.
    if (core::utf16Length(joined) > 30 || core::utf16Length(cause) > 15) {
        throw core::FormatException("Descrição (até 30) ou causa (até 15 caracteres) do sinistro empresarial excede "
                                    "o campo oficial; abrevie no cadastro.");
    }
    out.set(codes[0], field(codes[0], joined));
    out.set(codes[1], field(codes[1], cause));
    out.set(codes[2], officialDate2026(codes[2], textOf(dates.front())));
    out.set(codes[3], field(codes[3], sumOf(assets, "damage")));
    const std::int64_t insurance = sumOf(assets, "insurance");
    // Insurance is left out when it is zero, while damage and net are written whatever their
    // value.
    if (insurance > 0) out.set(codes[4], field(codes[4], insurance));
    out.set(codes[5], field(codes[5], sumOf(assets, "net")));
}

// The column of a carry-forward row on the annexes.
std::string column(const Json& row) {
    // The order of the tests matters. The ten-percent basis is taken before the kind is looked at,
    // so it wins over a disaster or casualty. Blue and variable rows ignore the special flag
    // otherwise, and a kind not named here falls through to the casualty columns.
    const bool special = core::valueAt(row, "special") == true;
    const Json& kind = core::valueAt(row, "kind");
    if (special && core::valueAt(row, "special_basis") == "ten_percent") return "ten_percent";
    if (kind == "blue_net") return "blue";
    if (kind == "variable_income") return "variable";
    if (kind == "business_disaster") return special ? "special_disaster" : "disaster";
    return special ? "special_casualty" : "casualty";
}

// Codes of one column and loss year: available, used in 2026, carried to
// 2027 (empty where the form has no such element).
struct ColumnCodes {
    std::string_view column;
    int year;
    std::string_view available, used, carried;
};

// Losses of 2023 have no carried code here because they cannot go on to 2027 on the ordinary
// annex.
constexpr std::array<ColumnCodes, 12> ordinaryColumns{{
    {"blue", 2023, "ABP00500", "ABP00870", {}},
    {"blue", 2024, "ABP00620", "ABP00990", "ABP01240"},
    {"blue", 2025, "ABP00740", "ABP01110", "ABP01360"},
    {"variable", 2023, "ABP00530", "ABP00900", {}},
    {"variable", 2024, "ABP00650", "ABP01020", "ABP01270"},
    {"variable", 2025, "ABP00770", "ABP01140", "ABP01390"},
    {"disaster", 2023, "ABP00550", "ABP00920", {}},
    {"disaster", 2024, "ABP00670", "ABP01040", "ABP01290"},
    {"disaster", 2025, "ABP00790", "ABP01160", "ABP01410"},
    {"casualty", 2023, "ABP00580", "ABP00950", {}},
    {"casualty", 2024, "ABP00700", "ABP01070", "ABP01320"},
    {"casualty", 2025, "ABP00820", "ABP01190", "ABP01440"},
}};

// There is no blue column, and the ten-percent column starts in 2024. Of the 2023 losses, only
// special disasters and special casualties have a code for the amount carried to 2027.
constexpr std::array<ColumnCodes, 17> specialColumns{{
    {"variable", 2023, "ABW14450", "ABW15060", {}},
    {"variable", 2024, "ABW20100", "ABW20490", "ABW20910"},
    {"variable", 2025, "ABW20290", "ABW20680", "ABW21100"},
    {"disaster", 2023, "ABW14470", "ABW15080", {}},
    {"disaster", 2024, "ABW20120", "ABW20510", "ABW20930"},
    {"disaster", 2025, "ABW20310", "ABW20700", "ABW21120"},
    {"ten_percent", 2024, "ABW20135", "ABW20525", "ABW20945"},
    {"ten_percent", 2025, "ABW20324", "ABW20714", "ABW21134"},
    {"special_disaster", 2023, "ABW14492", "ABW15102", "ABW15572"},
    {"special_disaster", 2024, "ABW20144", "ABW20534", "ABW20954"},
    {"special_disaster", 2025, "ABW20334", "ABW20724", "ABW21144"},
    {"casualty", 2023, "ABW14540", "ABW15150", {}},
    {"casualty", 2024, "ABW20200", "ABW20590", "ABW21010"},
    {"casualty", 2025, "ABW20390", "ABW20780", "ABW21200"},
    {"special_casualty", 2023, "ABW14545", "ABW15155", "ABW15595"},
    {"special_casualty", 2024, "ABW20205", "ABW20595", "ABW21015"},
    {"special_casualty", 2025, "ABW20395", "ABW20785", "ABW21205"},
}};

// Returns null when the table has no such column for the year. The pointer leads into a table with
// static lifetime, so callers may keep it.
template <std::size_t N>
const ColumnCodes* codesOf(const std::array<ColumnCodes, N>& table, std::string_view name, int year) {
    for (const ColumnCodes& codes : table) {
        if (codes.column == name && codes.year == year) return &codes;
    }
    return nullptr;
}

// The available and used sums are written even when zero. The carried sum is dropped without an
// error where the code is empty.
void columnSums(ElementMap& out, const ColumnCodes& codes, const std::vector<const Json*>& rows) {
    out.set(codes.available, field(codes.available, sumOf(rows, "available")));
    out.set(codes.used, field(codes.used, sumOf(rows, "used_2026")));
    if (!codes.carried.empty()) out.set(codes.carried, field(codes.carried, sumOf(rows, "carry_to_2027")));
}

// The open rows of a loss year, grouped by column in first-seen order.
std::vector<std::pair<std::string, std::vector<const Json*>>> columnsOfYear(const Json& rows, int year) {
    // A vector of pairs keeps the first-seen order that a map would lose. The row pointers lead
    // into the rows argument, so that JSON must stay alive and unchanged while the groups are in
    // use.
    std::vector<std::pair<std::string, std::vector<const Json*>>> out;
    for (const Json& row : rows) {
        if (core::asInt64(core::valueAt(row, "year")) != year) continue;
        const std::string name = column(row);
        auto it = out.begin();
        while (it != out.end() && it->first != name) ++it;
        if (it == out.end()) it = out.insert(out.end(), {name, {}});
        it->second.push_back(&row);
    }
    return out;
}

// The amounts of one loss year on the five-year annexes.
void specialYear(ElementMap& out, const Json& rows, int year) {
    // A group without a place on the form, such as blue in any year or ten_percent in 2023, raises
    // an exception, so its amount is not silently left out.
    for (const auto& [name, columnRows] : columnsOfYear(rows, year)) {
        const ColumnCodes* codes = codesOf(specialColumns, name, year);
        if (codes == nullptr) {
            throw core::FormatException("Coluna do付表 inexistente para " + std::to_string(year) + "/" + name + ".");
        }
        columnSums(out, *codes, columnRows);
    }
}

// The amounts of one loss year on the ordinary annex, with its year
// elements; columns of five-year losses have no place there.
void ordinaryYear(ElementMap& out, const Json& rows, int year) {
    const auto columns = columnsOfYear(rows, year);
    // A year without rows gets no year elements either, which keeps the annex free of empty years.
    if (columns.empty()) return;
    static constexpr std::array<std::array<std::string_view, 3>, 3> yearCodes{{
        {"ABP00320", "ABP00340", "ABP00350"},
        {"ABP00360", "ABP00380", "ABP00390"},
        {"ABP00400", "ABP00420", "ABP00430"},
    }};
    // The index is the distance from 2023, so the function accepts only 2023, 2024 and 2025.
    const auto& codes = yearCodes[static_cast<std::size_t>(year - 2023)];
    // Subtracting 2018 gives the year within the era: 2023 becomes 5 and 2025 becomes 7.
    const std::string era = "<gen:era>5</gen:era><gen:yy>" + std::to_string(year - 2018) + "</gen:yy>";
    out.set(codes[0], wrapElement(codes[0], era));
    // The middle year code belongs to the blue column and is written only when that year has a
    // blue loss; the other two are written for any loss of the year.
    for (const auto& [name, columnRows] : columns) {
        if (name == "blue") out.set(codes[1], wrapElement(codes[1], era));
    }
    out.set(codes[2], wrapElement(codes[2], era));
    // Only these four names are looked up, and each has an entry for all three years, so the
    // result of codesOf can be dereferenced without a null test.
    for (const std::string_view name : {"blue", "variable", "disaster", "casualty"}) {
        for (const auto& [seen, columnRows] : columns) {
            if (seen == name) columnSums(out, *codesOf(ordinaryColumns, name, year), columnRows);
        }
    }
}

// The address of the term's transfers: the sales of that holding term and
// every relief, the first named and the others counted.
std::string location(const Json& section, std::string_view term) {
    // Sales are collected before reliefs, so a relief's address is named first only when no sale
    // of the term has one.
    std::vector<std::string> addresses;
    const auto add = [&](const Json& record) {
        const Json& address = core::valueAt(record, "property_address");
        if (!address.is_null()) addresses.push_back(textOf(address));
    };
    if (const Json* sales = core::find(section, "real_estate_sales")) {
        for (const Json& sale : records(*sales)) {
            const bool longTerm = core::valueAt(realEstateSale2026(sale), "long_term") == true;
            // The comparison keeps long sales for the long term and the remaining ones for the
            // short term, with one test serving both.
            if (longTerm == (term == "long")) add(sale);
        }
    }
    if (const Json* reliefs = core::find(section, "asset_reliefs")) {
        for (const Json& relief : records(*reliefs)) add(relief);
    }
    if (addresses.empty()) return {};
    if (addresses.size() == 1) return addresses.front();
    // Three addresses give the first one followed by " ほか2件". Equal addresses are not merged, so
    // each record counts.
    return addresses.front() + " ほか" + std::to_string(addresses.size() - 1) + "件";
}

// Fills the transfer block of one holding term, with its checkbox, place and amounts. It is called
// once per term on the same map, and the two sets of codes do not overlap.
void fourthSheetTerm(ElementMap& out, const Json& section, const Json& values, bool longTerm) {
    const std::string_view term = longTerm ? "long" : "short";
    const std::int64_t revenue = valueOr(values, longTerm ? "separate_long_revenue" : "separate_short_revenue", 0);
    // A term without positive revenue leaves its whole block out, including the checkbox.
    if (revenue <= 0) return;
    const std::array<std::string_view, 6> codes =
        longTerm ? std::array<std::string_view, 6>{"ABN00244", "ABN00250", "ABN00260", "ABN00275", "ABN00280", "ABN00300"}
                 : std::array<std::string_view, 6>{"ABN00086", "ABN00090", "ABN00100", "ABN00115", "ABN00120", "ABN00140"};
    const std::int64_t before =
        wholeNumberAt(values, longTerm ? "separate_long_before_offset" : "separate_short_before_offset");
    out.set(codes[0], checkbox(codes[0]));
    const std::string place = location(section, term);
    if (!place.empty()) out.set(codes[1], field(codes[1], place));
    out.set(codes[2], field(codes[2], revenue));
    // The deduction is derived, not read: revenue 30,000,000 with 5,000,000 before offset gives
    // 25,000,000. A negative result before offset makes it larger than the revenue.
    out.set(codes[3], field(codes[3], subMoney(revenue, before)));
    out.set(codes[4], field(codes[4], before));
    out.set(codes[5], field(codes[5], wholeNumberAt(values, longTerm ? "separate_long_gain" : "separate_short_gain")));
}

} // namespace

// Works on its own copy of the document and returns it, unchanged when no loss pages apply. The
// new pages are built while the document is still whole, since their headers look up ids in it.
// Older pages are removed before the new ones go in; in the reverse order the new pages would
// match the same tags and be removed as well.
std::string lossForms2026(std::string document, const Json& section, const Json& values, bool lossPages) {
    // With the capital offset the capital pages stand in for these.
    if (core::find(values, "ordinary_before_capital_offset") != nullptr) return document;
    const Json schedule = lossSchedule2026(section, values);
    const Json& rows = core::valueAt(schedule, "rows");
    const Json& current = core::valueAt(schedule, "current");
    const std::int64_t total = wholeNumberAt(values, "total_income");
    const std::int64_t casualtyCarry = wholeNumberAt(current, "casualty_carry");
    const std::int64_t disasterCarry = wholeNumberAt(current, "disaster_carry");
    const std::int64_t blueLoss = valueOr(values, "aoiro_current_loss", 0);
    // A total of zero or more needs a reason for these pages: a prior-year row, a casualty carry
    // or a blue loss of the current year.
    if (total >= 0 && rows.empty() && casualtyCarry == 0 && blueLoss == 0) return document;
    // For a negative total the caller decides, and without lossPages even existing carry-forward
    // rows add no page.
    if (total < 0 && !lossPages) return document;

    // Without a separate ordinary figure the total income stands for it, so the fields below then
    // repeat the total.
    const std::int64_t ordinary = valueOr(values, "ordinary_total_income", total);
    ElementMap fourth;
    fourth.set("ABN00030", field("ABN00030", ordinary));
    fourthSheetTerm(fourth, section, values, false);
    fourthSheetTerm(fourth, section, values, true);
    for (const std::string_view code : {"ABN00810", "ABN00930", "ABN01070", "ABN01230", "ABN01390"}) {
        fourth.set(code, field(code, ordinary));
    }
    fourth.set("ABN01520", field("ABN01520", total));
    std::string pages = page(document, "KOA020-4", fourth);

    const std::int64_t after = valueOr(values, "income_after_carryforward", total);
    // The special case can add up to three pages, one for the current disaster, one for 2023 and
    // one for the later years. The ordinary case puts all of this on one annex.
    if (core::valueAt(schedule, "special") == true) {
        if (disasterCarry > 0) {
            ElementMap disaster;
            disasterLine(disaster, current, {"ABU10250", "ABU10260", "ABU10270", "ABU10280", "ABU10290", "ABU10300"});
            disaster.set("ABU10303", field("ABU10303", wholeNumberAt(current, "disaster_loss")));
            // The carried loss goes to one of two codes depending on whether the disaster is
            // special, never to both.
            const std::string_view carried =
                core::valueAt(current, "disaster_special") == true ? "ABU10580" : "ABU10570";
            disaster.set(carried, field(carried, disasterCarry));
            pages += page(document, "KOA020-6", disaster);
        }
        ElementMap losses2023;
        specialYear(losses2023, rows, 2023);
        // The 2023 page is added only when that year filled at least one element.
        if (!losses2023.empty()) pages += page(document, "KOA020-7", losses2023);
        ElementMap later;
        specialYear(later, rows, 2024);
        specialYear(later, rows, 2025);
        // This figure is always set, so the page for 2024 and 2025 is written even when neither
        // year has rows.
        later.set("ABW21220", field("ABW21220", after));
        if (casualtyCarry > 0) {
            const std::string_view code = core::valueAt(current, "casualty_special") == true ? "ABW21250" : "ABW21240";
            later.set(code, field(code, casualtyCarry));
        }
        pages += page(document, "KOA020-8", later);
    } else {
        ElementMap annex;
        if (disasterCarry > 0) {
            disasterLine(annex, current, {"ABP00080", "ABP00090", "ABP00100", "ABP00110", "ABP00120", "ABP00130"});
            annex.set("ABP00290", field("ABP00290", disasterCarry));
        }
        // The three years fill one shared map, each through its own codes, so no year overwrites
        // another.
        for (const int year : {2023, 2024, 2025}) ordinaryYear(annex, rows, year);
        if (blueLoss > 0) annex.set("ABP00020", field("ABP00020", blueLoss));
        annex.set("ABP01445", field("ABP01445", after));
        if (casualtyCarry > 0) annex.set("ABP01520", field("ABP01520", casualtyCarry));
        pages += page(document, "KOA020-5", annex);
    }

    // Pages written earlier (the simple ones of the complete writer) give way.
    removeEveryRunOfAny(document, {"<KOA020-4>", "<KOA020-5>", "<KOA020-6>", "<KOA020-7>", "<KOA020-8>"},
                        {"</KOA020-4>", "</KOA020-5>", "</KOA020-6>", "</KOA020-7>", "</KOA020-8>"});
    // Pages without their return would be lost without a word.
    if (!insertBefore(document, "</KOA020>", pages)) {
        throw core::FormatException("Declaração sem o formulário KOA020.");
    }

    const std::int64_t deduction = valueOr(values, "carryforward_deduction", 0);
    // The deduction is added to the first sheet only if its element is not there yet, since a
    // second one would repeat the amount. It goes in as the last child of the group, just before
    // the closing tag.
    if (deduction > 0 && !containsText(document, "<ABB00830>")) {
        if (!insertBefore(document, "</ABB00770>", field("ABB00830", deduction))) {
            throw core::FormatException("Primeira folha sem o grupo その他.");
        }
    }
    return document;
}

} // namespace etax
