/*
 * Builds the medical expense form as XML text and splices it into a finished return. Patient and
 * provider rows come from the caller's receipts, while the totals, income and deduction are read
 * from the engine's values and not summed from the rows. The form goes in right after the KOA110
 * form, and a catalog in the document is then rewritten to list it.
 */
#include <algorithm>
#include <string>

#include "etax_lab/calculator_checks.h"
#include "etax_lab/catalog_rdf.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/form_text.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// From revision 18845 on, a separate_statement return yields no rows, so the form carries totals
// alone; other modes get grouped rows. Before it, each receipt is its own row.
Json statementRows(const Json& medical, bool revision18845) {
    const Json receipts = records(core::valueAt(medical, "receipts"));
    if (!revision18845) return receipts;
    if (core::stringAt(medical, "detail_mode") == "separate_statement") return Json::array();
    return groupedMedicalRows(receipts);
}

std::string rowXml(const Json& row) {
    const std::int64_t paid = yen(core::find(row, "paid"));
    const std::int64_t compensated = yen(core::find(row, "compensated"));
    std::string out = "<DHC00010>";
    out.append(valueField("DHC00020", core::valueAt(row, "patient")));
    out.append(valueField("DHC00050", core::valueAt(row, "provider")));
    out.append("<DHC00220>").append(checkbox("DHC00230")).append("</DHC00220><DHC00060>");
    out.append(field("DHC00080", paid)).append("</DHC00060>");
    // Compensation is capped per row at what was paid: 5,000 paid with 8,000 compensated writes
    // 5,000. The form totals do not pass through this cap.
    out.append(field("DHC00090", std::min(compensated, paid)));
    return out + "</DHC00010>";
}

} // namespace

void writeMedicalStatement(std::string& doc, const CombinedInputs& in) {
    const Json medical = record(core::valueAt(in.extra, "medical"));
    const Json& v = in.values;
    const std::int64_t paid = engineValue(v, "medical_paid");
    const std::int64_t compensated = engineValue(v, "medical_compensated");
    // Revision 18852 measures against income after carried-forward losses instead of total income.
    const std::int64_t base = engineValue(v, in.revision18852 ? "income_after_carryforward" : "total_income");

    std::string form = formStartTag("KOB560", "18.0", "KOB560-LAB", in.identity);
    form.append(idref("DHA00000", "NENBUN"));
    form.append("<DHB00000>").append(idref("DHB00015", "NOZEISHA_ADR")).append(idref("DHB00020", "NOZEISHA_NM"));
    form.append("</DHB00000><DHC00000>");
    for (const auto& row : statementRows(medical, in.revision18845)) form.append(rowXml(row));
    form.append("<DHC00100><DHC00110>").append(field("DHC00120", paid)).append("</DHC00110>");
    form.append(field("DHC00130", compensated)).append("</DHC00100>");
    form.append("<DHC00270>").append(field("DHC00280", paid)).append(field("DHC00290", compensated));
    form.append("</DHC00270></DHC00000><DHD00000>");
    form.append(field("DHD00010", paid)).append(field("DHD00020", compensated));
    form.append(field("DHD00030", subMoney(paid, compensated))).append(field("DHD00040", base));
    // Five percent of the income is written only where it is a whole yen.
    if (base <= 0) {
        form.append(field("DHD00050", 0));
    } else if (base % 20 == 0) {
        // Dividing by 20 takes the five percent in integers: 3,000,000 gives 150,000, while
        // 3,000,010 leaves a remainder of 10 and the field is omitted.
        form.append(field("DHD00050", base / 20));
    }
    form.append(field("DHD00060", engineValue(v, "medical_threshold")));
    form.append(field("DHD00070", engineValue(v, "medical_deduction"))).append("</DHD00000></KOB560>");
    insertAfter(doc, "</KOA110>", form);

    // The span is searched only after the form is inserted, so its position matches the current
    // text. A document without a catalog is left without one.
    if (const auto catalog = findRun(doc, "<CATALOG", "</CATALOG>")) {
        replaceSpan(doc, *catalog,
                    CatalogRdf::write({"KOA020-LAB", "KOA110-LAB", "KOB560-LAB"},
                                      {{"DATA", "DATA"}, {"IT", "IT"}, {"KOA020-LAB", "KOA020"},
                                       {"KOA110-LAB", "KOA110"}, {"KOB560-LAB", "KOB560"}}));
    }
}

} // namespace etax
