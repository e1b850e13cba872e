/*
 * Extends an already written return, held as one XML string, with casualty losses, pension lines,
 * the self-medication statement, loss forms and inherited annuity forms. Each step searches for
 * known tags and splices text beside them, so a position taken before an insertion may no longer
 * hold after it. Totals come from the calculated values, while the detail rows are built from the
 * input sections. extendedForms2026 runs the steps in a fixed order, since a later step can depend
 * on tags an earlier one wrote, and it rebuilds the catalog last, from the completed document.
 */
#include <string>

#include "core/errors.h"
#include "etax_lab/annuity_xml_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/extended_xml_2026.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/form_text.h"
#include "etax_lab/personal_casualty_2026.h"
#include "etax_lab/round2_forms_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// Up to 18 receipts fit on the statement itself. From 19 on it keeps only 17 and the rest go to
// continuation sheets of 25, so 45 receipts split into 17, 25 and 3.
constexpr std::size_t receiptsOnStatementAlone = 18;
constexpr std::size_t receiptsBesideContinuation = 17;
constexpr std::size_t receiptsPerContinuation = 25;

// A missing key and an explicit null both read as an empty list, so callers need to test only for
// emptiness.
Json listAt(const Json& sections, const char* key) {
    const Json* rows = core::find(sections, key);
    return rows && !rows->is_null() ? records(*rows) : Json::array();
}

// The rows have already been through personalCasualty2026, so an unknown cause here is a
// StateError rather than an input error. A cause added to the calculation needs its label here
// too.
std::string causeLabel(const Json& row) {
    const auto cause = core::stringAt(row, "cause");
    if (cause == "disaster") return "災害";
    if (cause == "theft") return "盗難";
    if (cause == "embezzlement") return "横領";
    throw core::StateError("Causa de sinistro desconhecida depois do cálculo.");
}

std::int64_t wholeAt(const Json& row, const char* key) {
    const Json& value = core::valueAt(row, key);
    if (!core::isInteger(value)) throw core::StateError(std::string("Sinistro sem ") + key + " inteiro.");
    return wholeNumber(value);
}

// Expects a row as personalCasualty2026 returns it, with net_disaster_expenses filled in, not a
// raw input row.
std::string casualtyRow(const Json& row) {
    const core::CivilDate date = dateOnly(core::valueAt(row, "date"), "date");
    std::string out = "<ABH00010>";
    out.append(field("ABH00020", causeLabel(row)));
    // The era is fixed at 5 and its years count from 2018, so 2026-03-04 becomes yy 8, mm 3, dd 4.
    // The arithmetic holds only for Reiwa dates.
    out.append("<ABH00030><gen:era>5</gen:era><gen:yy>").append(std::to_string(static_cast<int>(date.year()) - 2018));
    out.append("</gen:yy><gen:mm>").append(std::to_string(static_cast<unsigned>(date.month())));
    out.append("</gen:mm><gen:dd>").append(std::to_string(static_cast<unsigned>(date.day()))).append("</gen:dd></ABH00030>");
    out.append(valueField("ABH00040", core::valueAt(row, "asset_description")));
    // Damage and related expenses share one field: 300,000 and 20,000 are written as 320,000.
    out.append(field("ABH00050", addMoney(wholeAt(row, "damage"), wholeAt(row, "related_expenses"))));
    out.append(valueField("ABH00060", core::valueAt(row, "insurance")));
    out.append(valueField("ABH00070", core::valueAt(row, "net_disaster_expenses")));
    return out + "</ABH00010>";
}

void writeCasualties(std::string& doc, const Json& casualties, const Json& values, bool paperOnly) {
    // The deduction belongs just before ABB00440. When that tag is absent nothing is inserted, and
    // the check below puts the field at the end of the ABB00420 block instead.
    insertBefore(doc, "<ABB00440>", field("ABB00430", engineValue(values, "casualty_deduction")));
    if (!containsText(doc, "<ABB00430>")) {
        insertBefore(doc, "</ABB00420>", field("ABB00430", engineValue(values, "casualty_deduction")));
    }
    // The calculation is repeated only to get its rows; the deduction written above comes from
    // values, so the 0 passed here does not reach it.
    const Json rows = records(core::valueAt(personalCasualty2026(casualties, 0), "rows"));
    // More than one row needs further pages, which are accepted only for a paper return; an
    // electronic one stops here with an error.
    if (!paperOnly && rows.size() > 1) {
        throw core::FormatException("Sinistros com múltiplas datas: o espelho contém a discriminação; a continuação "
                                    "eletrônica ainda não está mapeada.");
    }
    if (rows.empty()) return;
    // A return without a second sheet gets one: the rows are never dropped.
    const Span page = firstSecondSheetPage(doc);
    // This view points into doc and is dead once doc changes, so each branch below finishes
    // reading it before its insert.
    const std::string_view text(doc.data() + page.begin, page.size());
    const std::string first = casualtyRow(rows[0]);
    // An existing casualty block takes the row as its first entry, so the page never gets a second
    // ABH00000.
    if (const auto block = findText(text, "<ABH00000>")) {
        doc.insert(page.begin + *block + std::string_view("<ABH00000>").size(), first);
    } else {
        // Without a block, the new one goes before the first ABI or ABJ element to keep the page's
        // elements in code order, or just before the page's closing tag if there is none.
        std::size_t at = page.end - std::string_view("</KOA020-2>").size();
        for (std::size_t i = 0; i + 5 < text.size(); ++i) {
            if (text.compare(i, 3, "<AB") == 0 && (text[i + 3] == 'I' || text[i + 3] == 'J') && text[i + 4] >= '0' &&
                text[i + 4] <= '9') {
                at = page.begin + i;
                break;
            }
        }
        doc.insert(at, "<ABH00000>" + first + "</ABH00000>");
    }
    // The insertion moved the end of the page, so its span is looked up again. The page surely
    // exists, as the row was just written into it.
    const Span grown = *findRun(doc, "<KOA020-2>", "</KOA020-2>");
    std::string further;
    // From the second row on, each row gets a page of its own. The pages are collected first and
    // inserted in one go, which keeps grown.end valid and the rows in input order.
    for (std::size_t i = 1; i < rows.size(); ++i) further.append(casualtyPage(casualtyRow(rows[i]), doc));
    doc.insert(grown.end, further);
}

void writePensionLines(std::string& doc, const Json& values) {
    const std::int64_t gross = engineValueOr(values, "pension_gross", 0);
    const std::int64_t privateGross = engineValueOr(values, "private_pension_gross", 0);
    // With neither public nor private gross the document stays untouched; survivor and disability
    // pensions add to neither.
    if (gross <= 0 && privateGross <= 0) return;
    std::string lines = "<ABB00090>";
    if (gross > 0) lines.append(field("ABB00100", gross));
    if (privateGross > 0) lines.append(field("ABB00110", privateGross));
    lines.append("</ABB00090>");
    // An existing revenue block is replaced whole, so amounts are not listed twice.
    if (const auto existing = findRun(doc, "<ABB00090>", "</ABB00090>")) {
        replaceSpan(doc, *existing, lines);
    } else {
        insertAfter(doc, "</ABB00080>", lines);
    }
    const std::int64_t income = engineValueOr(values, "pension_income", 0);
    const std::int64_t privateIncome = engineValueOr(values, "private_pension_income", 0);
    std::string incomes = "<ABB01050>";
    if (gross > 0) incomes.append(field("ABB01060", income));
    if (privateGross > 0) incomes.append("<ABB01100>").append(field("ABB01120", privateIncome)).append("</ABB01100>");
    // The total adds both incomes: 900,000 public and 200,000 private give 1,100,000. It is
    // written even when only one kind is present.
    incomes.append(field("ABB01130", addMoney(income, privateIncome))).append("</ABB01050>");
    insertAfter(doc, "</ABB00370>", incomes);
    if (const std::int64_t withheld = engineValueOr(values, "pension_withholding", 0); withheld > 0) {
        insertBefore(doc, "</ABB00770>", field("ABB00810", withheld));
    }
    if (gross > 0) insertAfter(doc, "<ABB00770>", field("ABB00775", engineValue(values, "pension_other_income")));
}

// Returns the element code for the preventive measure. A known kind with a blank issuer ends in
// the same error as an unknown kind.
std::string measureElement(const Json& selfMedication) {
    const auto kind = core::stringAt(selfMedication, "health_action_kind");
    static constexpr std::pair<const char*, const char*> measures[] = {
        {"health_check", "KMC00020"},   {"vaccination", "KMC00030"}, {"employer_check", "KMC00040"},
        {"specific_check", "KMC00050"}, {"cancer_check", "KMC00060"},
    };
    for (const auto& [name, code] : measures) {
        if (kind == name && nonBlankTextAt(selfMedication, "health_action_issuer")) return code;
    }
    throw core::FormatException("Informe a medida preventiva e o emissor do comprovante.");
}

std::string selfMedicationForms(const Json& selfMedication, const Json& values, const SyntheticIdentity& identity) {
    const std::string measure = measureElement(selfMedication);
    const Json receipts = records(core::valueAt(selfMedication, "receipts"));
    const std::size_t onStatement =
        receipts.size() <= receiptsOnStatementAlone ? receipts.size() : receiptsBesideContinuation;
    const Json continued(receipts.begin() + static_cast<std::ptrdiff_t>(onStatement), receipts.end());
    const std::int64_t paid = engineValue(values, "medical_paid");
    const std::int64_t compensated = engineValue(values, "medical_compensated");

    std::string out = "<KOB570 " + extendedFormAttributes("KOB570-LAB", identity) + ">";
    out.append(idref("KMA00000", "NENBUN")).append(idref("KMF00000", "NOZEISHA_ADR")).append(idref("KMB00000", "NOZEISHA_NM"));
    out.append("<KMC00000><KMC00010><").append(measure).append("><kubun_CD>1</kubun_CD></").append(measure);
    out.append("></KMC00010>").append(valueField("KMC00100", core::valueAt(selfMedication, "health_action_issuer")));
    out.append("</KMC00000><KMD00000>");
    for (std::size_t i = 0; i < onStatement; ++i) out.append(receiptRowXml(receipts[i], "KMD"));
    out.append("<KMD00060><KMD00070>");
    // The subtotal of the continuation sheets appears only if there are any; KMD00110 after it
    // carries the paid total from values.
    if (!continued.empty()) out.append("<KMD00080>").append(field("KMD00100", receiptsPaid(continued))).append("</KMD00080>");
    out.append(field("KMD00110", paid)).append("</KMD00070><KMD00120>");
    if (!continued.empty()) {
        out.append("<KMD00130>").append(field("KMD00150", receiptsCounted(continued))).append("</KMD00130>");
    }
    out.append(field("KMD00160", compensated)).append("</KMD00120></KMD00060></KMD00000><KME00000>");
    out.append(field("KME00010", paid)).append(field("KME00020", compensated));
    out.append(field("KME00030", subMoney(paid, compensated)));
    out.append(field("KME00040", engineValue(values, "medical_deduction"))).append("</KME00000></KOB570>");

    // Sheets are numbered from 1 to give each KOB575 its own id: 28 continued receipts make
    // KOB575-LAB-1 with 25 and KOB575-LAB-2 with 3. Each sheet's sums cover its own group only.
    for (std::size_t first = 0, sheet = 1; first < continued.size(); first += receiptsPerContinuation, ++sheet) {
        const Json group(continued.begin() + static_cast<std::ptrdiff_t>(first),
                         continued.begin() + static_cast<std::ptrdiff_t>(std::min(continued.size(), first + receiptsPerContinuation)));
        out.append("<KOB575 ").append(extendedFormAttributes("KOB575-LAB-" + std::to_string(sheet), identity)).append(">");
        out.append(idref("KNA00000", "NENBUN")).append(idref("KND00000", "NOZEISHA_ADR")).append(idref("KNB00000", "NOZEISHA_NM"));
        out.append("<KNC00000>");
        for (const auto& receipt : group) out.append(receiptRowXml(receipt, "KNC"));
        out.append("<KNC00060>").append(field("KNC00070", receiptsPaid(group)));
        out.append(field("KNC00080", receiptsCounted(group))).append("</KNC00060></KNC00000></KOB575>");
    }
    return out;
}

// The first start tag "<KOCnnn " of a transfer statement.
std::optional<std::size_t> firstTransferForm(std::string_view doc) {
    for (auto at = findText(doc, "<KOC"); at; at = findText(doc, "<KOC", *at + 1)) {
        // The space after the six-character code skips longer names and tags without attributes.
        if (*at + 7 < doc.size() && isFormCode(doc.substr(*at + 1, 6)) && doc[*at + 7] == ' ') return at;
    }
    return std::nullopt;
}

// The length test keeps out page elements: KOB570 passes, KOA020-2 does not.
bool isExtendedCatalogForm(std::string_view code) {
    return code.size() == 6 && (code.starts_with("KOA") || code.starts_with("KOB") || code.starts_with("KOC"));
}

} // namespace

std::string extendedForms2026(std::string doc, const Json& sections, const Json& values,
                              const SyntheticIdentity& identity, bool lossFlag, bool paperOnly) {
    if (const Json casualties = listAt(sections, "personal_casualties"); !casualties.empty()) {
        writeCasualties(doc, casualties, values, paperOnly);
    }
    writePensionLines(doc, values);
    if (const Json& selfMedication = core::valueAt(sections, "self_medication"); selfMedication.is_object()) {
        const std::string forms = selfMedicationForms(record(selfMedication), values, identity);
        // insertAfter reports whether it found its tag, so the forms follow KOA110 when present
        // and KOA020 otherwise.
        if (!insertAfter(doc, "</KOA110>", forms)) insertAfter(doc, "</KOA020>", forms);
        // Runs after writeCasualties so that both fields land before ABB00440 in the order
        // ABB00430, ABB00435.
        insertBefore(doc, "<ABB00440>", field("ABB00435", 1));
    }
    doc = lossForms2026(std::move(doc), sections, values, lossFlag);
    if (const std::string annuities = inheritedAnnuityForms2026(listAt(sections, "pensions"), identity, paperOnly);
        !annuities.empty()) {
        // The annuity forms must precede the transfer statements; without one they close the
        // contents.
        if (const auto transfer = firstTransferForm(doc)) {
            doc.insert(*transfer, annuities);
        } else {
            insertBefore(doc, "</CONTENTS>", annuities);
        }
    }
    return rebuildCatalog(std::move(doc), isExtendedCatalogForm);
}

} // namespace etax
