/*
 * Builds the XML of a return as one string: the engine evaluates the inputs, the expanded writer
 * produces a base document, and later steps splice in the engine's figures, section pages and
 * extra forms. CombinedXmlWriter::write drives this and refuses before any text is produced when
 * the engine does not allow the case. Steps find their places by searching for tags, so each
 * relies on what earlier ones left in the string. Figures read through engineValue must exist as
 * integers; a missing one stops the document instead of printing as zero.
 */
#include <string>
#include <vector>

#include "core/errors.h"
#include "etax_lab/asset_relief_paper.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/catalog_rdf.h"
#include "etax_lab/combined_annual.h"
#include "etax_lab/combined_business.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/employee_wages_2026.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/extended_xml_2026.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/investment_forms_2026.h"
#include "etax_lab/koa120_xml_writer.h"
#include "etax_lab/koa130_form_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"
#include "etax_lab/issue_codes.h"

namespace etax {

using core::Json;

std::int64_t engineValue(const Json& values, std::string_view key) {
    const Json* value = core::find(values, key);
    const auto number = value ? core::asInt64(*value) : std::nullopt;
    if (!number) {
        throw core::StateError("Valor do motor ausente para o documento: " + std::string(key));
    }
    return *number;
}

// The fallback covers a missing key only. A key that is present without holding an integer still
// throws, so a malformed figure is not hidden behind the default.
std::int64_t engineValueOr(const Json& values, std::string_view key, std::int64_t absent) {
    return core::find(values, key) ? engineValue(values, key) : absent;
}

// Returns the first second-sheet page, creating a bare one right after KOA020-1 when there is
// none. The span describes the document as it stands on return, so an edit at or before the page
// makes it stale and the page must be looked up again.
Span firstSecondSheetPage(std::string& document) {
    if (auto page = findRun(document, "<KOA020-2>", "</KOA020-2>")) {
        return *page;
    }
    std::string empty = "<KOA020-2>";
    // The year reference is added only when an element with that ID exists, otherwise the IDREF
    // would point at nothing.
    if (hasId(document, "NENBUN")) {
        empty.append("<ABC00000>").append(idref("ABC00010", "NENBUN")).append("</ABC00000>");
    }
    empty.append("</KOA020-2>");
    if (!insertAfter(document, "</KOA020-1>", empty)) {
        throw core::StateError("Documento sem KOA020-1 para a segunda folha.");
    }
    return *findRun(document, "<KOA020-2>", "</KOA020-2>");
}

namespace {

// The figures of the first sheet that the engine decides, in sheet order.
struct FirstSheetTotal {
    const char* code;
    const char* key;
};
// One figure may fill several elements: income_tax goes to ABB00590, ABB00670 and ABB01010. Each
// code must occur exactly once in the base document and each key must be in the engine's values,
// or writing the sheet throws.
constexpr FirstSheetTotal firstSheetTotals[] = {
    {"ABB00450", "social_deduction"},   {"ABB00520", "spouse_deduction"},
    {"ABB00540", "dependent_deduction"}, {"ABB00550", "basic_deduction"},
    {"ABB00555", "deductions_subtotal"}, {"ABB00560", "total_deductions"},
    {"ABB00580", "taxable_income"},      {"ABB00590", "income_tax"},
    {"ABB00670", "income_tax"},          {"ABB01010", "income_tax"},
    {"ABB01020", "reconstruction_tax"},  {"ABB01030", "combined_tax"},
    {"ABB00710", "withholding"},         {"ABB00720", "declaration_tax"},
    {"ABB00730", "prepayments"},         {"ABB00750", "payable"},
};

Json sectionMap(const Json& extra) {
    const Json* sections = core::find(extra, "extensions2026");
    return sections ? record(*sections) : Json::object();
}

// An absent section and an explicit null both give an empty array, so callers can test for rows
// without checking presence first.
Json sectionRows(const Json& sections, const char* key) {
    const Json* rows = core::find(sections, key);
    return rows && !rows->is_null() ? records(*rows) : Json::array();
}

// Presence alone decides: an empty map already makes the return blue. Any other non-null value
// throws, so a malformed section is not quietly treated as a white return.
bool hasBlueReturn(const Json& sections) {
    const Json* aoiro = core::find(sections, "aoiro");
    if (!aoiro || aoiro->is_null()) return false;
    if (!aoiro->is_object()) {
        throw core::StateError("Seção aoiro presente sem ser um mapa.");
    }
    return true;
}

Json identityJson(const SyntheticIdentity& identity) {
    Json out = Json::object();
    for (const std::string_view key : SyntheticIdentity::keys) {
        out[std::string(key)] = identity[key];
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out.append(separator);
        out.append(part);
    }
    return out;
}

// Prepares the details for the base writer, which gets employee wages and extra expenses folded
// into "misc". With misc 10,000, wages of 200,000 and extras of 5,000 and 3,000, misc becomes
// 218,000. Works on a copy, so the caller's record keeps its own figures.
Json baseRecord(const Json& working, const Json& extra) {
    Json out = copyRecord(working);
    const Json businessDetails = record(core::valueAt(extra, "business_details"));
    Json expenses = record(core::valueAt(out, "expenses"));
    std::int64_t misc = addMoney(yen(core::find(expenses, "misc")), yen(Json(employeeWageTotal(businessDetails))));
    const Json extraExpenses = record(core::valueAt(extra, "extra_expenses"));
    for (const auto& item : extraExpenses.items()) {
        misc = addMoney(misc, yen(item.value()));
    }
    expenses["misc"] = misc;
    out["expenses"] = std::move(expenses);
    // These inputs are blanked because write puts the matching totals in later from the engine's
    // values, and the deduction and second-sheet steps read the unblanked record.
    out["social"] = Json::array();
    out["dependents"] = Json::array();
    out["withholding"] = Json::array();
    out["prepayments"] = 0;
    return out;
}

void replaceCatalog(std::string& document, const std::vector<std::string>& forms,
                    const std::vector<CatalogResource>& resources) {
    // The opening tag is searched without its closing bracket so that it matches whatever
    // attributes it carries. The whole run is replaced, so the lists passed in must name every
    // form that is to stay.
    const auto catalog = findRun(document, "<CATALOG", "</CATALOG>");
    if (!catalog) {
        throw core::StateError("Documento base sem CATALOG.");
    }
    replaceSpan(document, *catalog, CatalogRdf::write(forms, resources));
}

void salaryOnly(std::string& document, const Json& extra) {
    // The space or bracket after the name keeps the search from matching KOA110-2, whose closing
    // tag is different. Such pages sit inside KOA110 and go away with it.
    removeEveryRunOfAny(document, {"<KOA110 ", "<KOA110>"}, {"</KOA110>"});
    removeEveryRun(document, "<ABB00020>", "</ABB00020>");
    removeEveryRun(document, "<ABB00280>", "</ABB00280>");
    std::vector<std::string> forms = {"KOA020-LAB"};
    std::vector<CatalogResource> resources = {{"DATA", "DATA"}, {"IT", "IT"}, {"KOA020-LAB", "KOA020"}};
    // Same condition under which write adds the medical statement, so the catalog lists KOB560
    // exactly when that step ran. The two must change together.
    if (!core::valueAt(extra, "medical").is_null()) {
        forms.push_back("KOB560-LAB");
        resources.push_back({"KOB560-LAB", "KOB560"});
    }
    replaceCatalog(document, forms, resources);
}

// A business that holds nothing: every figure of the summary zero and no
// row of customers, suppliers or assets. Its statement would be a page of
// zeros the filer never kept.
bool emptyBusiness(const Json& business, const Json& extra) {
    // Only numbers directly in the summary count; text and nested values are ignored. A negative
    // figure is not zero, so a business with a loss keeps its statement. A summary that is not a
    // map counts as empty.
    if (!business.is_object()) return true;
    for (const auto& item : business.items()) {
        if (item.value().is_number() && item.value() != 0) return false;
    }
    const Json& rows = core::valueAt(extra, "business_details");
    for (const char* key : {"revenue_rows", "purchase_rows", "asset_rows"}) {
        const Json& list = core::valueAt(rows, key);
        if (list.is_array() && !list.empty()) return false;
    }
    return true;
}

} // namespace

std::string CombinedXmlWriter::write(const Json& business, const Json& base, const Json& details, const Json& extra,
                                     const SyntheticIdentity& identity, bool revision18845, bool revision18846,
                                     bool revision18850, bool revision18852, bool salaryDeclaration,
                                     const Json* profile, bool paperOnly,
                                     [[maybe_unused]] bool reviewedInventoryAndAssets) {
    // A JSON null profile is treated like no profile at all, so the later pointer tests are
    // enough.
    if (profile && profile->is_null()) profile = nullptr;
    const Json sections = sectionMap(extra);
    // Checked before the engine runs: asset reliefs are accepted only for paper output, where
    // reliefPaper2026 handles them near the end.
    if (!paperOnly && !sectionRows(sections, "asset_reliefs").empty()) {
        throw core::FormatException("Esta modalidade está disponível nos espelhos; a serialização eletrônica "
                                    "específica não foi habilitada nesta rodada.");
    }
    const bool blue = hasBlueReturn(sections);
    Json blueDetails;
    // For a blue return the engine and the later steps see an empty worker list. The change is
    // made on a copy because details belongs to the caller.
    if (blue) {
        blueDetails = copyRecord(details);
        blueDetails["workers"] = Json::array();
    }
    // A reference to one of the two records, not a copy; blueDetails is declared outside the
    // branch so that it lives as long as this reference.
    const Json& working = blue ? blueDetails : details;

    const ExpandedResult result = CombinedAnnualEngine().evaluate(business, base, working, extra, revision18845,
                                                                  revision18846, revision18850, revision18852);
    if (!result.allowed()) {
        // The calculation's cause travels on: the document only repeats it.
        const EngineIssue& cause = result.codedIssues().front();
        throw CodedRefusal(cause.code, cause.path, joined(result.issues(), "; "), cause.args);
    }
    const Json& values = result.values();
    // Validation comes before any text is written because completeHeaderAndRent reads the profile
    // fields as required texts.
    if (profile) {
        validateCompleteProfile(business, base, working, extra, *profile, identityJson(identity), revision18845,
                                salaryDeclaration);
    }
    // A blue return sets this by itself; otherwise either of the two loss checks can. It is used
    // only by extendedForms2026.
    const bool lossFlag = blue || ordinaryLossScope(base, extra) || ordinaryLossScope2026(base, extra);

    const Json wageRows = employeeWageRows(record(core::valueAt(extra, "business_details")));
    std::string doc = ExpandedXmlWriter().write(business, base, baseRecord(working, extra), identity, revision18845);

    // The ordinary total is preferred when the engine supplies it; total_income is the fallback
    // for results without that key.
    replaceSingleField(doc, "ABB00410",
                       engineValue(values, core::find(values, "ordinary_total_income") ? "ordinary_total_income"
                                                                                     : "total_income"));
    for (const auto& total : firstSheetTotals) {
        replaceSingleField(doc, total.code, engineValue(values, total.key));
    }
    // Relies on the loop above having written payable into ABB00750. The swap matches only when
    // that figure is 0: with payable 0 and refund 12,000, the ABB00750 element gives way to
    // ABB00760 holding 12,000. Run before the loop, it would take away the element the loop must
    // find.
    if (const std::int64_t refund = engineValue(values, "refund"); refund > 0) {
        replaceFirst(doc, "<ABB00740><ABB00750>0</ABB00750></ABB00740>",
                     "<ABB00740>" + field("ABB00760", refund) + "</ABB00740>");
    }

    const CombinedInputs in{business, base, working, extra, sections, values, identity,
                            revision18845, revision18850, revision18852};
    writeDeductionItems(doc, in);
    writeSecondSheet(doc, in);
    writeBusinessPages(doc, in, wageRows);
    if (!core::valueAt(extra, "medical").is_null()) {
        writeMedicalStatement(doc, in);
    }
    // Runs after the second sheet is written, because the completed header goes only into pages
    // that already exist.
    if (profile) {
        doc = completeHeaderAndRent(std::move(doc), *profile, identity, salaryDeclaration);
        replaceFirst(doc, "EXPERIMENTAL PARCIAL.",
                     "EXPERIMENTAL COMPLETO SOMENTE NO PERFIL DELIMITADO. IDENTIFICAÇÃO SINTÉTICA.");
    }
    if (salaryDeclaration) {
        // Statement removal has to follow header completion: for a return that is not salary-only,
        // that step looks for its anchors inside KOA110 and would fail if the form were already
        // gone.
        salaryOnly(doc, extra);
    } else if (!blue && emptyBusiness(business, extra)) {
        // A white return without business income (a household with salary,
        // pensions or rent) attaches no general statement.
        removeEveryRunOfAny(doc, {"<KOA110 ", "<KOA110>"}, {"</KOA110>"});
        doc = catalog2026(std::move(doc));
    }
    writeLossAndDisposalForms(doc, in, profile != nullptr);
    if (revision18852) {
        doc = extendedForms2026(std::move(doc), sections, values, identity, lossFlag, paperOnly);
    }
    if (paperOnly) {
        doc = reliefPaper2026(std::move(doc), sections, identity);
    }
    // These steps add or rearrange forms, so the catalog step comes after them, even when it
    // already ran for an empty business.
    if (revision18852) {
        doc = separateThirdSheet2026(std::move(doc), sections, values);
        doc = investmentForms2026(std::move(doc), sections, values, identity);
        doc = realEstateSaleForms2026(std::move(doc), sections, identity);
        if (const Json* rental = core::find(sections, "rental"); rental && rental->is_object()) {
            doc = koa130Form2026(std::move(doc), record(*rental), identity);
        }
        doc = catalog2026(std::move(doc));
    }
    // Called for every return, blue or not, and last, so it receives the document with all other
    // forms in place.
    return aoiroForms2026(std::move(doc), business, working, extra, profile, values, identity);
}

} // namespace etax
