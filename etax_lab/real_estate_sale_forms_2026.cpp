/*
 * Writes one KOC050 statement per property sale and splices the statements into the XML return.
 * Each sale is calculated again by realEstateSale2026, so the sheets work on checked input and
 * print its figures; three pages are filled from the header references, the property and the costs
 * with the gain. All statements are built while the document is still unchanged, then earlier sale
 * statements are removed, the new ones are inserted and the catalog is rebuilt, in that order.
 * removeTransferStatements is shared with the relief statements, which use another id prefix.
 */
#include <string>
#include <vector>

#include "core/errors.h"
#include "etax_lab/asset_relief_paper.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/form_text.h"
#include "etax_lab/real_estate_sale_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

using CodeTable = std::vector<std::pair<std::string_view, std::string_view>>;

// The names are the category values expected in a sale. One that is not listed is no error:
// propertySheet then ticks the box for other kinds and prints the category as text.
const CodeTable landCategories = {{"residential_land", "EEE00070"}, {"paddy", "EEE00080"}, {"forest", "EEE00090"},
                                  {"field", "EEE00100"},           {"miscellaneous", "EEE00110"},
                                  {"leasehold", "EEE00120"}};
const CodeTable buildingCategories = {
    {"house", "EEE00180"}, {"condominium", "EEE00190"}, {"shop", "EEE00200"}, {"office", "EEE00210"}};
// The usage "other" is left out on purpose, since propertySheet handles it apart with its optional
// detail text.
const CodeTable usages = {{"business", "EEE00270"}, {"rental", "EEE00280"}, {"unused", "EEE00290"}};

// An empty result stands for both a missing key and an unknown one; callers test for it and take
// their fallback.
std::string_view codeFor(const CodeTable& table, const std::optional<std::string>& key) {
    if (!key) return {};
    for (const auto& [name, code] : table) {
        if (name == *key) return code;
    }
    return {};
}

std::string choice(std::string_view code) { return "<" + std::string(code) + "><kubun_CD>1</kubun_CD></" + std::string(code) + ">"; }

// A value that is not text raises StateError rather than a refusal of the input, because the
// calculator has already checked the sale's own dates by the time the sheets are filled.
std::string dateElement(std::string_view code, const Json& value) {
    if (!value.is_string()) throw core::StateError("Data de venda que não é texto: " + std::string(code) + ".");
    return "<" + std::string(code) + ">" + birthdayXml(value.get<std::string>()) + "</" + std::string(code) + ">";
}

// An amount of the sale that may be absent (0): a whole yen of at most 15 digits.
std::int64_t optionalYen(const Json& row, const char* key) {
    const Json& value = core::valueAt(row, key);
    return value.is_null() ? 0 : yen(value);
}

Json optionalRows(const Json& row, const char* key) {
    const Json& value = core::valueAt(row, key);
    return value.is_null() ? Json::array() : records(value);
}

std::int64_t resultYen(const Json& result, const char* key) { return wholeNumberAt(result, key); }

void setText(ElementMap& map, std::string_view code, const Json& value) { map.set(code, valueField(code, value)); }

struct ReferenceRow {
    const char* code;
    const char* id;
};
constexpr ReferenceRow references[] = {{"EEK00000", "NENBUN"},         {"EEC00010", "NOZEISHA_ADR"},
                                       {"EEC00030", "NOZEISHA_NM_KN"}, {"EEC00040", "NOZEISHA_NM"},
                                       {"EEC00050", "NOZEISHA_TEL"},   {"EEC00060", "SHOKUGYO"}};

// An id that the document does not hold is skipped, so the statement never refers to something
// that is not there. The search runs on the document as it was before the splice.
ElementMap referenceSheet(std::string_view doc) {
    ElementMap sheet;
    for (const auto& row : references) {
        if (hasId(doc, row.id)) sheet.set(row.code, idref(row.code, row.id));
    }
    return sheet;
}

// Fills the second page. The land flag picks between two sets of codes for the same facts, so a
// change to one branch usually needs its twin.
ElementMap propertySheet(const Json& sale, const Json& result, bool land) {
    ElementMap sheet;
    setText(sheet, "EEE00030", core::valueAt(sale, "property_address"));
    const auto category = core::stringAt(sale, "category");
    if (const auto code = codeFor(land ? landCategories : buildingCategories, category); !code.empty()) {
        sheet.set(code, choice(code));
    } else {
        const char* other = land ? "EEE00130" : "EEE00220";
        sheet.set(other, choice(other));
        setText(sheet, land ? "EEE00140" : "EEE00230", core::valueAt(sale, "category"));
    }
    // The area is printed for buildings only, and only when given as text.
    if (!land && core::valueAt(sale, "area_m2").is_string()) setText(sheet, "EEE00240", core::valueAt(sale, "area_m2"));
    const auto usage = core::stringAt(sale, "usage");
    if (const auto code = codeFor(usages, usage); !code.empty()) {
        sheet.set(code, choice(code));
    } else if (usage == "other") {
        sheet.set("EEE00300", choice("EEE00300"));
        if (core::valueAt(sale, "usage_detail").is_string()) setText(sheet, "EEE00310", core::valueAt(sale, "usage_detail"));
    }
    sheet.set("EEE00320", dateElement("EEE00320", core::valueAt(sale, "contract_date")));
    sheet.set("EEE00330", dateElement("EEE00330", core::valueAt(sale, "sale_date")));
    setText(sheet, "EEE00430", core::valueAt(sale, "counterparty_address"));
    setText(sheet, "EEE00440", core::valueAt(sale, "counterparty_name"));
    sheet.set("EEE00476", field("EEE00476", resultYen(result, "proceeds")));
    // A balance of 0 is left off, as is an absent one; the calculator has already made sure that
    // balance and receipts add up to the price.
    if (const std::int64_t receivable = optionalYen(sale, "receivable"); receivable > 0) {
        sheet.set("EEE00616", field("EEE00616", receivable));
    }
    // The calculator does not look at this date, so an absent or empty one is dropped here before
    // it can reach dateElement.
    if (const Json& date = core::valueAt(sale, "receivable_date"); date.is_string() && !date.get<std::string>().empty()) {
        sheet.set("EEE00600", dateElement("EEE00600", date));
    }
    static constexpr std::pair<const char*, const char*> receiptCodes[] = {
        {"EEE00510", "EEE00526"}, {"EEE00540", "EEE00556"}, {"EEE00570", "EEE00586"}};
    const Json receipts = optionalRows(sale, "receipts");
    // There are three pairs of codes, one per receipt line. The calculator refuses a fourth
    // receipt, so the second bound only guards the array and drops no row.
    for (std::size_t i = 0; i < receipts.size() && i < std::size(receiptCodes); ++i) {
        sheet.set(receiptCodes[i].first, dateElement(receiptCodes[i].first, core::valueAt(receipts[i], "date")));
        sheet.set(receiptCodes[i].second, field(receiptCodes[i].second, optionalYen(receipts[i], "amount")));
    }
    return sheet;
}

// Turns a rate per thousand into a decimal with three places: 31 becomes 0.031 and 7 becomes
// 0.007. Without the zeros 31 would read as 0.31. It expects a rate from 0 to 999.
std::string padded3(std::int64_t perThousand) {
    std::string digits = std::to_string(perThousand);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "0." + digits;
}

// Adds the acquisition part of the third page. For a building with a real cost of 21,000,000 and
// wear of 6,000,000, the cost lines show 21,000,000, EEF00360 shows 6,000,000 and EEF00386 shows
// 15,000,000.
void acquisition(ElementMap& sheet, const Json& sale, const Json& result, bool land) {
    const std::int64_t cost = addMoney(resultYen(result, "purchase_price"), resultYen(result, "acquisition_expenses"));
    const bool estimated = flagAt(result, "estimated_cost_used");
    // With the estimate in use, the cost lines show it instead of the price paid, so that they
    // agree with the final cost in EEF00386.
    const std::int64_t shown = estimated ? resultYen(result, "acquisition_cost") : cost;
    const bool textSeller = core::valueAt(sale, "seller_address").is_string();
    const bool textName = core::valueAt(sale, "seller_name").is_string();
    if (land) {
        if (textSeller) setText(sheet, "EEF00040", core::valueAt(sale, "seller_address"));
        if (textName) setText(sheet, "EEF00050", core::valueAt(sale, "seller_name"));
        sheet.set("EEF00060", dateElement("EEF00060", core::valueAt(sale, "acquired")));
        sheet.set("EEF00070", field("EEF00070", shown));
        sheet.set("EEF00150", field("EEF00150", shown));
    } else {
        if (textSeller) setText(sheet, "EEF00180", core::valueAt(sale, "seller_address"));
        if (textName) setText(sheet, "EEF00190", core::valueAt(sale, "seller_name"));
        sheet.set("EEF00200", dateElement("EEF00200", core::valueAt(sale, "acquired")));
        sheet.set("EEF00210", field("EEF00210", shown));
        sheet.set("EEF00310", field("EEF00310", shown));
        // Wear is printed only beside the real cost. The estimate replaces the cost after wear, so
        // a wear line next to it would suggest a subtraction that was not made.
        if (!estimated) {
            sheet.set("EEF00330", field("EEF00330", cost));
            const bool ownUse = !textIsOneOf(sale, "usage", {"business", "rental"});
            // Rate and years exist only where the wear was computed from the statutory life; for
            // business and rented buildings the depreciation comes in as a finished amount.
            if (const Json& wear = core::valueAt(result, "non_business_depreciation"); ownUse && wear.is_object()) {
                sheet.set("EEF00340", field("EEF00340", padded3(wholeNumberAt(wear, "rate_per_thousand"))));
                sheet.set("EEF00350", field("EEF00350", wholeNumberAt(wear, "elapsed_years")));
            }
            sheet.set("EEF00360", field("EEF00360", resultYen(result, "depreciation")));
        }
    }
    sheet.set("EEF00386", field("EEF00386", resultYen(result, "acquisition_cost")));
}

void saleExpenses(ElementMap& sheet, const Json& sale, const Json& result) {
    std::vector<Json> brokerage, stamp, other;
    for (const auto& row : optionalRows(sale, "transfer_expense_rows")) {
        // Anything that is neither brokerage nor stamp lands in other; the calculator has already
        // refused unknown kinds, so these are the rows marked "other".
        const auto kind = core::stringAt(row, "kind");
        (kind == "brokerage" ? brokerage : kind == "stamp" ? stamp : other).push_back(row);
    }
    // The calculator accepts four rows in any mix, but the page has fixed lines for each kind. Two
    // brokerage rows therefore pass the calculation and are refused here, since dropping one would
    // leave a total that the printed lines do not explain.
    if (brokerage.size() > 1 || stamp.size() > 1 || other.size() > 2) {
        throw core::FormatException(
            "O内訳書 tem uma linha de corretagem, uma de selo e duas de outras despesas; agrupe por tipo e destinatário.");
    }
    if (!brokerage.empty()) {
        const Json& row = brokerage.front();
        if (core::valueAt(row, "payee_address").is_string()) setText(sheet, "EEG00030", core::valueAt(row, "payee_address"));
        setText(sheet, "EEG00040", core::valueAt(row, "payee_name"));
        sheet.set("EEG00050", dateElement("EEG00050", core::valueAt(row, "date")));
        sheet.set("EEG00060", field("EEG00060", optionalYen(row, "amount")));
    }
    if (!stamp.empty()) {
        const Json& row = stamp.front();
        setText(sheet, "EEG00100", core::valueAt(row, "payee_name"));
        sheet.set("EEG00110", dateElement("EEG00110", core::valueAt(row, "date")));
        sheet.set("EEG00120", field("EEG00120", optionalYen(row, "amount")));
    }
    if (!other.empty()) {
        // The one or two rows share the code EEG00130, so their complete blocks are joined in one
        // string and set together; setting them one at a time would use the same key twice.
        std::string blocks;
        for (const auto& row : other) {
            const Json& description = core::valueAt(row, "description");
            // A row without a description gets the Japanese word for "other", so the element is
            // not left empty.
            blocks.append("<EEG00130>").append(valueField("EEG00140", description.is_null() ? Json("その他") : description));
            blocks.append("<EEG00150>");
            if (core::valueAt(row, "payee_address").is_string()) blocks.append(valueField("EEG00160", core::valueAt(row, "payee_address")));
            blocks.append(valueField("EEG00170", core::valueAt(row, "payee_name"))).append("</EEG00150>");
            blocks.append(dateElement("EEG00180", core::valueAt(row, "date")));
            blocks.append(field("EEG00190", yen(core::find(row, "amount")))).append("</EEG00130>");
        }
        sheet.set("EEG00130", blocks);
    }
    // The total comes from the calculator and covers the rows of all three kinds.
    sheet.set("EEG00206", field("EEG00206", resultYen(result, "transfer_expenses")));
}

std::string statement(const Json& sale, std::size_t n, std::string_view doc, const SyntheticIdentity& identity) {
    // This comes first because it also validates: the sheets below rely on its checks for the
    // kind, the dates, the names and the number of receipts.
    const Json result = realEstateSale2026(sale);
    const bool land = core::stringAt(sale, "kind") == "land";
    ElementMap third;
    // Costs and expenses go into the same sheet, which is written as one page below; each helper
    // sets its own codes.
    acquisition(third, sale, result, land);
    saleExpenses(third, sale, result);
    // Choice 2 marks a long holding term and 1 a short one.
    third.set("EEH00010", choiceField("EEH00010", flagAt(result, "long_term") ? 2 : 1));
    third.set("EEH00040", field("EEH00040", resultYen(result, "proceeds")));
    third.set("EEH00250", field("EEH00250", resultYen(result, "costs")));
    third.set("EEH00280", field("EEH00280", resultYen(result, "gain")));
    third.set("EEH00340", field("EEH00340", resultYen(result, "gain")));
    // The number starts at 1, giving ids such as KOC050-SALE-1. The prefix must match the one used
    // for removal, or a second run would leave the old statements in place.
    std::string out = formStartTag("KOC050", "19.0", "KOC050-SALE-" + std::to_string(n), identity);
    out.append("<KOC050-1>").append(transferSheet(referenceSheet(doc))).append("</KOC050-1>");
    out.append("<KOC050-2>").append(transferSheet(propertySheet(sale, result, land))).append("</KOC050-2>");
    out.append("<KOC050-3>").append(transferSheet(third)).append("</KOC050-3></KOC050>");
    return out;
}

// Before the first form KOC060 to KOC999 (the share statements), else at the
// end of CONTENTS.
void insertSaleStatements(std::string& doc, const std::string& statements) {
    for (auto at = findText(doc, "<KOC"); at; at = findText(doc, "<KOC", *at + 1)) {
        // Takes the three digits and the character after them. The space keeps start tags with
        // attributes and leaves out page tags such as KOC050-1, whose fourth character is a
        // hyphen. As the codes have three digits each, comparing them as text gives the numeric
        // order.
        const std::string_view code = std::string_view(doc).substr(*at + 4, 4);
        if (code.size() == 4 && code[3] == ' ' && isFormCode("KOC" + std::string(code.substr(0, 3))) &&
            code.substr(0, 3) >= "060") {
            // The insertion shifts the text and makes the found position stale, so the search ends
            // here.
            doc.insert(*at, statements);
            return;
        }
    }
    insertBefore(doc, "</CONTENTS>", statements);
}

} // namespace

// Deletes the KOC050 forms whose id starts with the prefix, so sale and relief statements can be
// replaced independently. Forms with another id, or with none, stay.
void removeTransferStatements(std::string& doc, std::string_view idPrefix) {
    std::size_t from = 0;
    while (const auto start = findStartTag(doc, "KOC050", from)) {
        const std::string_view tag(doc.data() + start->begin, start->size());
        const auto id = tag.find("id=\"");
        if (id == std::string_view::npos || tag.substr(id + 4, idPrefix.size()) != idPrefix) {
            from = start->end;
            continue;
        }
        // The form's own closing tag differs from those of its pages, which carry a suffix such as
        // -1, so the match spans the whole form.
        const auto end = findText(doc, "</KOC050>", start->end);
        if (!end) break;
        doc.erase(start->begin, *end + std::string_view("</KOC050>").size() - start->begin);
        // The following text has moved up to this position, so the search resumes here; going on
        // from the old end could skip the next statement.
        from = start->begin;
    }
}

std::string realEstateSaleForms2026(std::string doc, const Json& sections, const SyntheticIdentity& identity) {
    const Json& listed = core::valueAt(sections, "real_estate_sales");
    const Json sales = listed.is_null() ? Json::array() : records(listed);
    // Without sales the document goes back as it came, and its catalog is not rebuilt.
    if (sales.empty()) return doc;
    std::string statements;
    // An exception for any sale leaves before the document is edited, so a half-replaced set of
    // statements cannot arise.
    for (std::size_t i = 0; i < sales.size(); ++i) statements.append(statement(sales[i], i + 1, doc, identity));
    removeTransferStatements(doc, "KOC050-SALE-");
    insertSaleStatements(doc, statements);
    // The catalog is rebuilt last, once the final set of forms is in place.
    return catalog2026(std::move(doc));
}

} // namespace etax
