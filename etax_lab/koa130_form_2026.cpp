/*
 * Rebuilds the KOA130 rental-income statement of a return and places it in the document.
 * koa130Form2026 takes its rows and totals from rentalIncome2026, while the repair rows, period,
 * notes and custom expense name come straight from the section. Each row becomes an XML fragment
 * through one of the row builders, and the rows are cut into sheets by the capacity constants,
 * KOA130-1 for properties and KOA130-2 for depreciation, interest and repairs. The first sheet of
 * each kind also carries the totals. At the end the old form is removed, the new one inserted, and
 * the two figures ABB00050 and ABB00340 elsewhere in the document are replaced to match.
 */
#include "etax_lab/koa130_form_2026.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/form_text.h"
#include "etax_lab/rental_2026.h"
#include "etax_lab/round2_trees_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

using core::Json;

// Sheet capacities of the statement.
constexpr std::size_t propertiesPerSheetKoa130Form2026 = 7;
// Also the point where the continuation total starts: with 9 rows, the first sheet lists 7 and
// sums the other 2 in AKK00213 to AKK00217.
constexpr std::size_t depreciationPerSheetKoa130Form2026 = 7;
// Interest and repair rows beyond these capacities simply move to further KOA130-2 sheets; unlike
// properties and depreciation they get no continuation total.
constexpr std::size_t interestPerSheet = 2;
constexpr std::size_t repairsPerSheet = 3;

// An unknown kind throws instead of falling back to その他. rentalRow calls this for each property
// while the first sheets are built, so a bad kind stops the run before unitCountCode could
// silently leave it uncounted.
std::string_view kindLabel(const std::string& kind) {
    if (kind == "house") return "貸家";
    if (kind == "apartment") return "アパート";
    if (kind == "room") return "貸間";
    if (kind == "land") return "貸地";
    if (kind == "parking") return "駐車場";
    if (kind == "other") return "その他";
    throw core::StateError("property kind " + kind);
}

// Only the exact text "residential" gives the first label; any other value gives the second,
// without an error.
std::string_view useLabel(const std::string& use) { return use == "residential" ? "住宅用" : "住宅用以外"; }

// Null counts as 0 yen; anything else goes through yen. Use it for optional amounts, and call yen
// directly where the amount is required.
std::int64_t amountOr0(const Json& row, std::string_view key) {
    const Json& v = valueAt(row, key);
    return v.is_null() ? 0 : yen(v);
}

bool nonBlank(const Json& row, std::string_view key) { return nonBlankTextAt(row, key); }

// The checked list is held in a local so that both iterators refer to the same living object while
// the vector is filled.
std::vector<Json> rowsOfKoa130Form2026(const Json& list) {
    const Json checked = records(list);
    return {checked.begin(), checked.end()};
}

// The element code is passed twice on purpose: it is the key in the map and also tells valueField
// which element the value is formatted for.
void putKoa130Form2026(ElementMap& map, std::string_view code, const Json& value) { map.set(code, valueField(code, value)); }

// The texts are already formatted elements, so they are copied as they are and not passed through
// field again.
void putAll(ElementMap& map, const ElementMap& more) {
    for (const auto& [code, text] : more.entries()) map.set(code, text);
}

std::string rentalRow(const Json& property) {
    ElementMap m;
    putKoa130Form2026(m, "AKH00020", std::string(kindLabel(property.at("kind").get<std::string>())));
    putKoa130Form2026(m, "AKH00025", std::string(useLabel(property.at("use").get<std::string>())));
    putKoa130Form2026(m, "AKH00030", property.at("address"));
    putKoa130Form2026(m, "AKH00050", property.at("tenant_address"));
    putKoa130Form2026(m, "AKH00060", property.at("tenant_name"));
    m.set("AKH00080", officialDate2026("AKH00080", property.at("contract_from").get<std::string>()));
    m.set("AKH00090", officialDate2026("AKH00090", property.at("contract_to").get<std::string>()));
    const Json& area = valueAt(property, "area_m2");
    // Null or an empty text leaves the area element out of the row.
    if (area.is_string() && !area.get<std::string>().empty()) putKoa130Form2026(m, "AKH00100", area);
    // The first period is read unconditionally, so a property needs at least one; its monthly rent
    // is the one shown in AKH00140.
    const Json periods = records(valueAt(property, "rent_periods"));
    m.set("AKH00140", field("AKH00140", yen(valueAt(periods.at(0), "monthly"))));
    putKoa130Form2026(m, "AKH00170", property.at("annual_rent"));
    putAll(m, officialAmounts2026({{"AKH00180", amountOr0(property, "key_money")},
                                   {"AKH00190", amountOr0(property, "premium")},
                                   {"AKH00200", amountOr0(property, "renewal")},
                                   {"AKH00210", amountOr0(property, "other_income")},
                                   {"AKH00220", amountOr0(property, "deposit_balance")}}));
    // Two periods mean the rent changed during the year. With until_month 4 the row reads 4月分まで
    // for the first rent and 5月分から for the second. The month may be at most 11, because the second
    // rent starts one month later and must still fall within the year.
    if (periods.size() == 2) {
        const auto until = core::intAt(periods.at(0), "until_month");
        require(until && *until >= 1 && *until <= 11,
                "Reajuste de aluguel: informe até que mês vigorou o primeiro valor.");
        m.set("AKH00130", field("AKH00130", std::to_string(*until) + "月分まで"));
        m.set("AKH00150", field("AKH00150", std::to_string(*until + 1) + "月分から"));
        m.set("AKH00160", field("AKH00160", yen(valueAt(periods.at(1), "monthly"))));
    }
    return officialRow2026("KOA130-1", "AKH00010", m);
}

std::string depreciationRowKoa130Form2026(const Json& row) {
    ElementMap m;
    putKoa130Form2026(m, "AKK00020", row.at("name"));
    if (nonBlank(row, "quantity")) putKoa130Form2026(m, "AKK00030", row.at("quantity"));
    if (nonBlank(row, "acquired")) {
        // Only year and month are kept: 2026-04-15 is cut to 2026-04 before the conversion.
        m.set("AKK00050", officialDate2026("AKK00050", row.at("acquired").get<std::string>().substr(0, 7)));
    }
    m.set("AKK00060", field("AKK00060", yen(valueAt(row, "cost"))));
    // Basis, life and months are written only when they are integers, so a null leaves the element
    // out, while an integer 0 is still written.
    if (core::isInteger(valueAt(row, "basis"))) putKoa130Form2026(m, "AKK00070", row.at("basis"));
    if (nonBlank(row, "method")) putKoa130Form2026(m, "AKK00080", row.at("method"));
    if (core::isInteger(valueAt(row, "life"))) putKoa130Form2026(m, "AKK00090", row.at("life"));
    if (nonBlank(row, "rate")) putKoa130Form2026(m, "AKK00110", row.at("rate"));
    if (core::isInteger(valueAt(row, "months"))) putKoa130Form2026(m, "AKK00140", row.at("months"));
    const std::int64_t normal = yen(valueAt(row, "normal"));
    const std::int64_t special = amountOr0(row, "special");
    m.set("AKK00150", field("AKK00150", normal));
    // A special amount of 0 is omitted, but the sum below is written regardless: normal 100000
    // with special 30000 gives 130000, and without special it gives 100000.
    if (special > 0) m.set("AKK00160", field("AKK00160", special));
    m.set("AKK00170", field("AKK00170", addMoney(normal, special)));
    if (nonBlank(row, "rental_ratio")) putKoa130Form2026(m, "AKK00180", row.at("rental_ratio"));
    m.set("AKK00190", field("AKK00190", yen(valueAt(row, "deductible"))));
    m.set("AKK00200", field("AKK00200", yen(valueAt(row, "closing_book"))));
    if (nonBlank(row, "note")) putKoa130Form2026(m, "AKK00210", row.at("note"));
    return officialRow2026("KOA130-2", "AKK00010", m);
}

std::string interestRow(const Json& row) {
    ElementMap m;
    putKoa130Form2026(m, "AKL00020", row.at("payee_address"));
    putKoa130Form2026(m, "AKL00030", row.at("payee_name"));
    // The loan balance is optional, whereas interest and its deductible part are read without the
    // null fallback of amountOr0.
    if (core::isInteger(valueAt(row, "balance"))) putKoa130Form2026(m, "AKL00040", row.at("balance"));
    m.set("AKL00050", field("AKL00050", yen(valueAt(row, "interest"))));
    m.set("AKL00060", field("AKL00060", yen(valueAt(row, "deductible"))));
    return officialRow2026("KOA130-2", "AKL00000", m);
}

std::string repairRow(const Json& row) {
    ElementMap m;
    putKoa130Form2026(m, "AKM00020", row.at("payee_address"));
    putKoa130Form2026(m, "AKM00030", row.at("payee_name"));
    putKoa130Form2026(m, "AKM00040", row.at("description"));
    m.set("AKM00050", officialDate2026("AKM00050", row.at("date").get<std::string>()));
    m.set("AKM00060", field("AKM00060", yen(valueAt(row, "amount"))));
    m.set("AKM00070", field("AKM00070", yen(valueAt(row, "deductible"))));
    return officialRow2026("KOA130-2", "AKM00000", m);
}

// Each row yields a complete element, so the result is a run of sibling elements that the sheet
// map stores as one text under the group's code. No rows give an empty text.
template <class Build>
std::string joinedKoa130Form2026(const std::vector<Json>& rows, Build build) {
    std::string out;
    for (const Json& row : rows) out += build(row);
    return out;
}

// Rows where the key is null add 0, and an empty list gives 0. The sum goes through addMoney, like
// the other money additions here.
std::int64_t sumOf(const std::vector<Json>& rows, std::string_view key) {
    std::int64_t sum = 0;
    for (const Json& row : rows) sum = addMoney(sum, amountOr0(row, key));
    return sum;
}

// The element that counts a property's let units, or empty when its kind
// is not counted.
std::string_view unitCountCode(const Json& property) {
    const std::string kind = property.at("kind").get<std::string>();
    const bool residential = valueAt(property, "use") == "residential";
    if (kind == "house") return residential ? "AKN00030" : "AKN00100";
    if (kind == "apartment" || kind == "room") return residential ? "AKN00040" : "AKN00110";
    if (kind == "land") return residential ? "AKN00060" : "AKN00130";
    // Parking is split by covered and not by use, so a residential parking space is still counted
    // in AKN00160 or AKN00170.
    if (kind == "parking") return flagAt(property, "covered") ? "AKN00160" : "AKN00170";
    // In practice this is the kind other, which appears as a row but in no unit count.
    return {};
}

// The fallback replaces only null. A value that is neither null nor text throws, and an empty text
// is returned unchanged.
std::string periodText(const Json& section, std::string_view key, std::string_view absent) {
    const Json& v = valueAt(section, key);
    if (v.is_null()) return std::string(absent);
    if (!v.is_string()) throw core::StateError("statement period is not a text");
    return v.get<std::string>();
}

// Tells insertFormBefore which forms belong after KOA130. KOA140 qualifies through its fifth
// character and KOA210 through its fourth, while KOA110 and KOA130 do not. A KOA code must have at
// least five characters, since the indexing is unchecked.
bool followsKoa130(std::string_view code) {
    const std::string_view family = code.substr(0, 3);
    if (family == "KOB" || family == "KOC") return true;
    if (family != "KOA") return false;
    return (code[3] == '1' && code[4] >= '4') || code[3] == '2';
}

} // namespace

std::string koa130Form2026(std::string document, const core::Json& section, const SyntheticIdentity& identity) {
    const Json r = rentalIncome2026(section);
    const std::vector<Json> properties = rowsOfKoa130Form2026(r.at("properties"));
    const std::vector<Json> depreciation = rowsOfKoa130Form2026(r.at("depreciation_rows"));
    const std::vector<Json> interest = rowsOfKoa130Form2026(r.at("interest_rows"));
    // Repair rows are taken from the section and not from the computed result; a null list is
    // treated as having no repairs.
    const std::vector<Json> repairs = rowsOfKoa130Form2026(valueAt(section, "repair_rows").is_null() ? Json::array()
                                                                                          : valueAt(section, "repair_rows"));
    // The detail is optional, but once given it must account for the whole expense: deductible
    // parts of 30000 and 20000 require repairs of exactly 50000.
    if (!repairs.empty()) {
        const Json expenses = record(valueAt(section, "expenses"));
        require(sumOf(repairs, "deductible") == yen(valueAt(expenses, "repairs")),
                "O detalhe de reparos deve somar o total de 修繕費.");
    }

    ElementMap header;
    for (const auto& [code, id] : std::vector<std::pair<const char*, const char*>>{
             {"AKA00000", "NENBUN"}, {"AKB00010", "NOZEISHA_ADR"}, {"AKB00030", "NOZEISHA_NM_KN"},
             {"AKB00040", "NOZEISHA_NM"}, {"AKB00050", "SHOKUGYO"}, {"AKB00060", "NOZEISHA_TEL"}}) {
        // A reference is written only when the document holds the id it names, so that none points
        // to a missing element.
        if (hasId(document, id)) header.set(code, idref(code, id));
    }

    auto amount = [&](const char* key) { return r.at(key).get<std::int64_t>(); };
    ElementMap statement = officialAmounts2026({
        {"AKG00030", amount("rent")},
        {"AKG00050", amount("key_premium_renewal")},
        {"AKG00060", amount("other_income")},
        {"AKG00070", addMoney(amount("key_premium_renewal"), amount("other_income"))},
        {"AKG00100", amount("wages")},
        {"AKG00110", amount("depreciation")},
        {"AKG00120", amount("bad_debts")},
        {"AKG00130", amount("land_rent")},
        {"AKG00140", amount("interest")},
        {"AKG00160", amount("taxes")},
        {"AKG00170", amount("insurance")},
        {"AKG00180", amount("repairs")},
        {"AKG00190", amount("custom")},
        {"AKG00200", amount("misc")},
        {"AKG00210", amount("other_expenses")},
    });
    // The name of the custom expense line is written only together with a positive amount in
    // AKG00190.
    if (amount("custom") > 0) {
        putKoa130Form2026(statement, "AKG00010", valueAt(record(valueAt(section, "expenses")), "custom_name"));
    }
    statement.set("AKG00080", field("AKG00080", amount("revenue")));
    statement.set("AKG00220", field("AKG00220", amount("expenses")));
    statement.set("AKG00230", field("AKG00230", amount("income")));
    statement.set("AKG00250", field("AKG00250", amount("income")));
    // The land interest is shown only for a loss. With income -300000 and land interest 120000 it
    // is written; with income 0 or more it is left out.
    if (amount("income") < 0 && amount("land_interest") > 0) {
        statement.set("AKG00260", field("AKG00260", amount("land_interest")));
    }

    std::string sheets;
    const auto propertySlices = chunks(properties, propertiesPerSheetKoa130Form2026);
    // The properties that do not fit on the first sheet. The min keeps the start iterator inside
    // the vector: with 5 properties it equals the end and the list is empty, with 9 it holds the
    // last 2.
    const std::vector<Json> continuation(properties.begin() + static_cast<std::ptrdiff_t>(std::min(
                                             properties.size(), propertiesPerSheetKoa130Form2026)),
                                         properties.end());
    for (std::size_t i = 0; i < propertySlices.size(); ++i) {
        ElementMap m;
        if (i == 0) {
            putAll(m, header);
            m.set("AKF00010", officialDate2026("AKF00010", periodText(section, "period_from", "2026-01-01")));
            m.set("AKF00020", officialDate2026("AKF00020", periodText(section, "period_to", "2026-12-31")));
            putAll(m, statement);
        } else if (const std::string* year = header.find("AKA00000")) {
            m.set("AKA00000", *year);
        }
        m.set("AKH00010", joinedKoa130Form2026(propertySlices[i], rentalRow));
        // The first sheet sums the rows listed on the later ones. With 9 properties AKH00223 holds
        // the annual rent of the last 2, while AKH00240 below takes the rent total from the
        // computed result.
        if (i == 0 && !continuation.empty()) {
            m.set("AKH00222", field("AKH00222", "次葉合計"));
            putAll(m, officialAmounts2026({{"AKH00223", sumOf(continuation, "annual_rent")},
                                           {"AKH00224", sumOf(continuation, "key_premium_renewal")},
                                           {"AKH00225", sumOf(continuation, "other_income")},
                                           {"AKH00226", sumOf(continuation, "deposit_balance")}},
                                          true));
        }
        if (i == 0) {
            putAll(m, officialAmounts2026({{"AKH00240", amount("rent")},
                                           {"AKH00250", amount("key_premium_renewal")},
                                           {"AKH00260", amount("other_income")},
                                           {"AKH00270", amount("deposits")}},
                                          true));
        }
        sheets += wrapElement("KOA130-1", officialTree2026("KOA130-1", m));
    }

    std::vector<std::pair<std::string, std::int64_t>> unitCounts;
    for (const Json& property : properties) {
        const std::string_view code = unitCountCode(property);
        if (code.empty()) continue;
        // A property without a usable unit count stands for one unit. Units are added per element
        // code, so residential houses with 2 units and with none stated give AKN00030 the value 3.
        const std::int64_t units = core::asInt64(valueAt(property, "units")).value_or(1);
        auto it = std::find_if(unitCounts.begin(), unitCounts.end(), [&](const auto& c) { return c.first == code; });
        if (it == unitCounts.end()) {
            unitCounts.emplace_back(std::string(code), units);
        } else {
            it->second = addMoney(it->second, units);
        }
    }

    const auto depreciationSlices = chunks(depreciation, depreciationPerSheetKoa130Form2026);
    const auto interestSlices = chunks(interest, interestPerSheet);
    const auto repairSlices = chunks(repairs, repairsPerSheet);
    // The longest of the three lists decides the number of sheets: 8 depreciation rows, 3 interest
    // rows and 7 repairs need 2, 2 and 3, so three sheets. The minimum of 1 keeps a sheet for the
    // unit counts and notes when all lists are empty.
    const std::size_t secondSheets = std::max({depreciationSlices.size(), interestSlices.size(),
                                               repairSlices.size(), std::size_t{1}});
    const std::vector<Json> depreciationContinuation(
        depreciation.begin() + static_cast<std::ptrdiff_t>(std::min(depreciation.size(), depreciationPerSheetKoa130Form2026)),
        depreciation.end());
    for (std::size_t j = 0; j < secondSheets; ++j) {
        ElementMap m;
        // A list that runs out before the others leaves its group off the remaining sheets; the
        // index check also prevents reading past its slices.
        if (j < depreciationSlices.size()) m.set("AKK00010", joinedKoa130Form2026(depreciationSlices[j], depreciationRowKoa130Form2026));
        if (j == 0 && !depreciationContinuation.empty()) {
            const std::int64_t normal = sumOf(depreciationContinuation, "normal");
            const std::int64_t special = sumOf(depreciationContinuation, "special");
            m.set("AKK00212", field("AKK00212", "次葉合計"));
            putAll(m, officialAmounts2026({{"AKK00213", normal},
                                           {"AKK00214", special},
                                           {"AKK00215", addMoney(normal, special)},
                                           {"AKK00216", sumOf(depreciationContinuation, "deductible")},
                                           {"AKK00217", sumOf(depreciationContinuation, "closing_book")}},
                                          true));
        }
        // The grand totals come from the computed result and cover all sheets; without
        // depreciation rows they are omitted altogether.
        if (j == 0 && !depreciation.empty()) {
            putAll(m, officialAmounts2026(
                          {{"AKK00230", amount("depreciation_normal")},
                           {"AKK00240", amount("depreciation_special")},
                           {"AKK00250", addMoney(amount("depreciation_normal"), amount("depreciation_special"))},
                           {"AKK00260", amount("depreciation")},
                           {"AKK00270", amount("depreciation_book")}},
                          true));
        }
        if (j < interestSlices.size()) m.set("AKL00000", joinedKoa130Form2026(interestSlices[j], interestRow));
        if (j < repairSlices.size()) m.set("AKM00000", joinedKoa130Form2026(repairSlices[j], repairRow));
        // Unit counts and notes describe the whole statement, so they appear once, on the first
        // KOA130-2 sheet.
        if (j == 0) {
            putAll(m, officialAmounts2026(unitCounts, true));
            if (nonBlankTextAt(section, "notes")) putKoa130Form2026(m, "AKQ00000", section.at("notes"));
        }
        sheets += wrapElement("KOA130-2", officialTree2026("KOA130-2", m));
    }

    const std::string form = formStartTag("KOA130", "10.0", "KOA130-LAB", identity) + sheets + "</KOA130>";
    // Any existing KOA130 goes first, so running this on a document that already has the statement
    // replaces it and does not add a second one.
    removeEveryForm(document, "KOA130");
    document = insertFormBefore(std::move(document), form, followsKoa130);

    // Both figures are removed before being inserted again, because insertAfter only adds text and
    // an old value would otherwise remain beside the new one.
    removeEveryTextElement(document, "ABB00050");
    removeEveryTextElement(document, "ABB00340");
    const std::string revenue = field("ABB00050", amount("revenue"));
    // Revenue goes directly behind ABB00020 when that element is present; otherwise it becomes the
    // first child of ABB00010.
    if (!insertAfter(document, "</ABB00020>", revenue)) insertAfter(document, "<ABB00010>", revenue);
    const std::string offset = field("ABB00340", amount("income_for_offset"));
    // The anchors are tried from the nearest preceding element outwards: after ABB00330, then
    // after ABB00280, and finally at the start of ABB00270. This keeps ABB00340 behind those
    // siblings that are present.
    if (containsText(document, "<ABB00330>")) {
        insertAfter(document, "</ABB00330>", offset);
    } else if (!insertAfter(document, "</ABB00280>", offset)) {
        insertAfter(document, "<ABB00270>", offset);
    }
    return document;
}

} // namespace etax
