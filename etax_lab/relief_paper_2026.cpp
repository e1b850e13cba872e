/*
 * Writes a four-page KOC050 statement for each exchange or replacement relief and adds it to the
 * XML return. reliefPaper2026 first has assetReliefAnnual2026 calculate the rows, then prints the
 * resulting items: header references, property given up, its acquisition and property received
 * with the taxed part. Each item must pass the check for required texts before its sheets are
 * filled, because they read those texts without testing them. Statements from an earlier run are
 * removed before the new ones go in, and the catalog is rebuilt at the end.
 */
#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/asset_relief_2026.h"
#include "etax_lab/asset_relief_paper.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/form_text.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// Must equal the number of code pairs in givenUpSheet, since a receipt count up to this limit is
// used to index them.
constexpr std::size_t receiptLines = 3;

// Texts without which no statement is written. A key that is printed through textField belongs in
// this list, because the read there throws on a missing value.
constexpr const char* requiredTexts[] = {
    "property_address",   "replacement_address", "counterparty_name", "counterparty_address",
    "old_seller_name",    "old_seller_address",  "new_seller_name",   "new_seller_address",
    "old_use_category",   "new_use_category",    "new_area_m2",
};

// Expects the key to be present and to hold a string; json throws otherwise. The check over
// requiredTexts establishes this for the sheets.
std::string text(const Json& item, const char* key) { return item.at(key).get<std::string>(); }

std::string dateElementReliefPaper2026(std::string_view code, const Json& value) {
    // StateError marks a broken assumption in the program, unlike the FormatException used for
    // incomplete input.
    if (!value.is_string()) throw core::StateError("Data do benefício que não é texto: " + std::string(code) + ".");
    return "<" + std::string(code) + ">" + birthdayXml(value.get<std::string>()) + "</" + std::string(code) + ">";
}

void textField(ElementMap& map, std::string_view code, const Json& item, const char* key) {
    map.set(code, field(code, text(item, key)));
}

std::int64_t resultYenReliefPaper2026(const Json& item, const char* key) { return wholeNumberAt(item, key); }

std::string kindLabel(const Json& item) {
    const auto kind = core::stringAt(item, "received_kind");
    if (kind == "land") return "土地";
    if (kind == "building") return "建物";
    if (kind == "structure") return "構築物";
    if (kind == "machinery") return "機械装置";
    // Reached only if a kind that this function does not know gets through the calculation; a new
    // kind needs its label here.
    throw core::StateError("Bem recebido de tipo desconhecido depois do cálculo.");
}

ElementMap referenceSheetReliefPaper2026(std::string_view doc) {
    static constexpr std::pair<const char*, const char*> headerReferences[] = {
        {"EEK00000", "NENBUN"},         {"EEC00010", "NOZEISHA_ADR"}, {"EEC00030", "NOZEISHA_NM_KN"},
        {"EEC00040", "NOZEISHA_NM"},    {"EEC00050", "NOZEISHA_TEL"}, {"EEC00060", "SHOKUGYO"}};
    ElementMap sheet;
    // Only ids the header holds: a reference to a missing id is not XML a
    // reader can resolve.
    for (const auto& [code, id] : headerReferences) {
        if (hasId(doc, id)) sheet.set(code, idref(code, id));
    }
    return sheet;
}

// Fills the second page, about the property given up. EEE00476 shows the value of that property,
// which takes the place of the sale price on an ordinary sale statement.
ElementMap givenUpSheet(const Json& item) {
    ElementMap sheet;
    textField(sheet, "EEE00030", item, "property_address");
    sheet.set("EEE00320", dateElementReliefPaper2026("EEE00320", core::valueAt(item, "contract_date")));
    const Json& sold = core::valueAt(item, "sale_date");
    // An exchange may have no sale date; its exchange date then fills the same field. If both are
    // given, the sale date wins.
    sheet.set("EEE00330", dateElementReliefPaper2026("EEE00330", sold.is_null() ? core::valueAt(item, "exchange_date") : sold));
    textField(sheet, "EEE00430", item, "counterparty_address");
    textField(sheet, "EEE00440", item, "counterparty_name");
    sheet.set("EEE00476", field("EEE00476", yen(core::find(item, "outgoing_value"))));
    // An absent or non-integer balance leaves the field out. A balance of 0 is an integer and is
    // printed, unlike in the ordinary sale statement.
    if (const Json& receivable = core::valueAt(item, "receivable"); core::isInteger(receivable)) {
        sheet.set("EEE00616", field("EEE00616", yen(receivable)));
    }
    // The date is optional: null and empty text are both passed over, since
    // dateElementReliefPaper2026 would throw on the first and cannot make a date of the second.
    if (const Json& date = core::valueAt(item, "receivable_date"); date.is_string() && !date.get<std::string>().empty()) {
        sheet.set("EEE00600", dateElementReliefPaper2026("EEE00600", date));
    }
    const Json& listed = core::valueAt(item, "receipts");
    const Json receipts = listed.is_null() ? Json::array() : records(listed);
    // The statement has three receipt lines; more cannot be printed, so they
    // are refused rather than left off.
    if (receipts.size() > receiptLines) {
        throw core::FormatException("O espelho comporta três recebimentos; agrupe os demais antes de gerá-lo.");
    }
    static constexpr std::pair<const char*, const char*> codes[] = {
        {"EEE00510", "EEE00526"}, {"EEE00540", "EEE00556"}, {"EEE00570", "EEE00586"}};
    // The limit checked above keeps the index within the three pairs of codes.
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        sheet.set(codes[i].first, dateElementReliefPaper2026(codes[i].first, core::valueAt(receipts[i], "date")));
        sheet.set(codes[i].second, field(codes[i].second, yen(core::find(receipts[i], "amount"))));
    }
    return sheet;
}

// Fills the third page with the old property's cost. Land has its own codes, and every other kind
// shares the building ones.
ElementMap acquisitionSheet(const Json& item) {
    const std::int64_t cost = yen(core::find(item, "old_fiscal_acquisition_cost"));
    const std::int64_t basis = yen(core::find(item, "old_tax_basis"));
    ElementMap sheet;
    if (core::stringAt(item, "kind") == "land") {
        textField(sheet, "EEF00040", item, "old_seller_address");
        textField(sheet, "EEF00050", item, "old_seller_name");
        sheet.set("EEF00060", dateElementReliefPaper2026("EEF00060", core::valueAt(item, "acquired")));
        sheet.set("EEF00070", field("EEF00070", cost));
        sheet.set("EEF00150", field("EEF00150", cost));
    } else {
        textField(sheet, "EEF00180", item, "old_seller_address");
        textField(sheet, "EEF00190", item, "old_seller_name");
        sheet.set("EEF00200", dateElementReliefPaper2026("EEF00200", core::valueAt(item, "acquired")));
        sheet.set("EEF00210", field("EEF00210", cost));
        sheet.set("EEF00310", field("EEF00310", cost));
        // The depreciation to date is derived, not read: a cost of 20,000,000 with a remaining
        // basis of 14,000,000 gives 6,000,000, and EEF00386 then shows the 14,000,000.
        sheet.set("EEF00360", field("EEF00360", subMoney(cost, basis)));
    }
    sheet.set("EEF00386", field("EEF00386", basis));
    sheet.set("EEG00206", field("EEG00206", resultYenReliefPaper2026(item, "transfer_costs_capitalized")));
    return sheet;
}

// Fills the fourth page with the property received and the part of the deal that is taxed now.
ElementMap receivedSheet(const Json& item) {
    ElementMap sheet;
    textField(sheet, "EEI00020", item, "replacement_address");
    sheet.set("EEI00030", field("EEI00030", kindLabel(item)));
    textField(sheet, "EEI00040", item, "new_area_m2");
    textField(sheet, "EEI00050", item, "new_use_category");
    sheet.set("EEI00060", dateElementReliefPaper2026("EEI00060", core::valueAt(item, "replacement_contract_date")));
    sheet.set("EEI00070", dateElementReliefPaper2026("EEI00070", core::valueAt(item, "replacement_acquired")));
    sheet.set("EEI00080", dateElementReliefPaper2026("EEI00080", core::valueAt(item, "replacement_use_date")));
    // The kind of the received property decides, which may differ from the kind given up.
    // Structures and machinery use the building codes.
    const bool land = core::stringAt(item, "received_kind") == "land";
    const std::int64_t incoming = yen(core::find(item, "incoming_value"));
    textField(sheet, land ? "EEI00120" : "EEI00180", item, "new_seller_address");
    textField(sheet, land ? "EEI00130" : "EEI00190", item, "new_seller_name");
    sheet.set(land ? "EEI00150" : "EEI00210", field(land ? "EEI00150" : "EEI00210", incoming));
    // The total cost adds the capitalized expenses to the value received: 30,000,000 and 900,000
    // give 30,900,000. The line before it shows the value alone.
    sheet.set("EEI00290", field("EEI00290", addMoney(incoming, resultYenReliefPaper2026(item, "acquisition_costs_capitalized"))));
    // The regime selects one of two blocks on the page. Anything other than exchange58 is treated
    // as the replacement relief and marked 37, so a third regime would need its own branch.
    const bool exchange = core::stringAt(item, "regime") == "exchange58";
    if (exchange) {
        sheet.set("EEJ00028", field("EEJ00028", "58"));
    } else {
        sheet.set("EEJ00176", field("EEJ00176", "37"));
    }
    // These three codes must come from the same block as the mark set above, or the amounts would
    // stand under the wrong relief.
    const char* revenue = exchange ? "EEJ00030" : "EEJ00180";
    const char* cost = exchange ? "EEJ00070" : "EEJ00220";
    const char* gain = exchange ? "EEJ00100" : "EEJ00230";
    sheet.set(revenue, field(revenue, resultYenReliefPaper2026(item, "taxable_revenue")));
    sheet.set(cost, field(cost, resultYenReliefPaper2026(item, "taxable_cost")));
    sheet.set(gain, field(gain, resultYenReliefPaper2026(item, "gain_current")));
    return sheet;
}

std::string statementReliefPaper2026(const Json& item, std::size_t n, std::string_view doc, const SyntheticIdentity& identity) {
    // Runs before any sheet is built. Blank text is refused like a missing value, so a statement
    // cannot go out with an empty name or address.
    for (const char* key : requiredTexts) {
        const Json& value = core::valueAt(item, key);
        if (!value.is_string() || core::trim(value.get<std::string>()).empty()) {
            throw core::FormatException("Complete a identificação e os detalhes reais dos imóveis antes de gerar os espelhos.");
        }
    }
    const ElementMap second = givenUpSheet(item);
    const ElementMap third = acquisitionSheet(item);
    const ElementMap fourth = receivedSheet(item);
    // The prefix is shared with the removal in reliefPaper2026 and differs from that of ordinary
    // sales, so neither pass deletes the statements of the other.
    std::string out = formStartTag("KOC050", "19.0", "KOC050-RELIEF-" + std::to_string(n), identity);
    out.append("<KOC050-1>").append(transferSheet(referenceSheetReliefPaper2026(doc))).append("</KOC050-1>");
    out.append("<KOC050-2>").append(transferSheet(second)).append("</KOC050-2>");
    out.append("<KOC050-3>").append(transferSheet(third)).append("</KOC050-3>");
    out.append("<KOC050-4>").append(transferSheet(fourth)).append("</KOC050-4></KOC050>");
    return out;
}

// Handed to rebuildCatalog as its test for form codes. The match is exact, so a form added to
// relief returns must be listed here too.
bool isReliefCatalogForm(std::string_view code) {
    for (const std::string_view form : {"KOA020", "KOA110", "KOB560", "KOC020", "KOA080", "KOB570", "KOB575", "KOB890",
                                        "KOB900", "KOC050"}) {
        if (code == form) return true;
    }
    return false;
}

} // namespace

std::string reliefPaper2026(std::string doc, const Json& sections, const SyntheticIdentity& identity) {
    const Json& listed = core::valueAt(sections, "asset_reliefs");
    const Json reliefs = listed.is_null() ? Json::array() : records(listed);
    if (reliefs.empty()) return doc;
    // The statements use the items of the annual calculation, not the raw rows, because the
    // taxable amounts and the capitalized costs are read from them.
    const Json items = records(core::valueAt(assetReliefAnnual2026(reliefs), "items"));
    if (items.empty()) return doc;
    std::string statements;
    // Built before the removal and the insertion, so a refused item stops the run with the
    // document still unedited. Numbering starts at 1.
    for (std::size_t i = 0; i < items.size(); ++i) statements.append(statementReliefPaper2026(items[i], i + 1, doc, identity));
    // A second pass replaces the statements of the first: the ids stay unique.
    removeTransferStatements(doc, "KOC050-RELIEF-");
    insertBefore(doc, "</CONTENTS>", statements);
    return rebuildCatalog(std::move(doc), isReliefCatalogForm);
}

} // namespace etax
