// The e-Tax writers that golden case files can name; each returns the
// document text, compared with "expected_text" or "expected_text_file".

#include "core/json.h"
#include "etax_lab/annual_xml_writer.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/extended_xml_2026.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/koc020_xml_writer.h"
#include "etax_lab/loss_xml_writer.h"
#include "etax_lab/round2_forms_2026.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;

const Json& argXmlWriterCaseFunctions(const Json& input, const char* key) { return core::valueAt(input, key); }

bool flag(const Json& input, const char* key) { return core::boolAt(input, key).value_or(false); }

// {"business": business input, "identity": identity map}
TOLVEK_REGISTER_CASE("EtaxStructureWriter.write", [](const Json& in) {
    const Json& business = argXmlWriterCaseFunctions(in, "business");
    const auto conversion = etax::Koa110Adapter().convert(business, etax::FiscalEngine().evaluate(business));
    if (!conversion.document) {
        throw std::invalid_argument("case business has no KOA110 document");
    }
    return Json(etax::EtaxStructureWriter().write(*conversion.document,
                                                   etax::SyntheticIdentity::parse(argXmlWriterCaseFunctions(in, "identity"))));
});

etax::SyntheticIdentity identityXmlWriterCaseFunctions(const Json& in) { return etax::SyntheticIdentity::parse(argXmlWriterCaseFunctions(in, "identity")); }

// {"business", "profile", "identity", "loss"}
TOLVEK_REGISTER_CASE("AnnualXmlWriter.write", [](const Json& in) {
    return Json(etax::AnnualXmlWriter().write(argXmlWriterCaseFunctions(in, "business"), argXmlWriterCaseFunctions(in, "profile"), identityXmlWriterCaseFunctions(in), flag(in, "loss")));
});

// {"business", "profile", "details", "identity", "loss"}
TOLVEK_REGISTER_CASE("ExpandedXmlWriter.write", [](const Json& in) {
    return Json(etax::ExpandedXmlWriter().write(argXmlWriterCaseFunctions(in, "business"), argXmlWriterCaseFunctions(in, "profile"), argXmlWriterCaseFunctions(in, "details"),
                                                identityXmlWriterCaseFunctions(in), flag(in, "loss")));
});

// The expanded document of {"business", "profile", "details", "identity",
// "loss"} completed with {"complete_profile", "salary"}.
TOLVEK_REGISTER_CASE("CombinedXmlWriter.completeHeaderAndRent", [](const Json& in) {
    const auto id = identityXmlWriterCaseFunctions(in);
    std::string doc = etax::ExpandedXmlWriter().write(argXmlWriterCaseFunctions(in, "business"), argXmlWriterCaseFunctions(in, "profile"), argXmlWriterCaseFunctions(in, "details"), id,
                                                      flag(in, "loss"));
    return Json(etax::CombinedXmlWriter::completeHeaderAndRent(doc, argXmlWriterCaseFunctions(in, "complete_profile"), id, flag(in, "salary")));
});

// {"disposal_year", "identity", "full_header"}
TOLVEK_REGISTER_CASE("writeKoc020", [](const Json& in) {
    return Json(etax::writeKoc020(argXmlWriterCaseFunctions(in, "disposal_year"), identityXmlWriterCaseFunctions(in), flag(in, "full_header")));
});

// The expanded document of {"business", "profile", "details", "identity",
// "loss"}, with the header completed from "complete_profile" when given
// (as a salary declaration: no rent pages).
std::string baseDocument(const Json& in) {
    const auto id = identityXmlWriterCaseFunctions(in);
    std::string doc = etax::ExpandedXmlWriter().write(argXmlWriterCaseFunctions(in, "business"), argXmlWriterCaseFunctions(in, "profile"), argXmlWriterCaseFunctions(in, "details"), id,
                                                      flag(in, "loss"));
    const Json* profile = core::find(in, "complete_profile");
    return profile ? etax::CombinedXmlWriter::completeHeaderAndRent(doc, *profile, id, true) : doc;
}

// The base document with {"section", "values", "loss_pages"} written into it.
TOLVEK_REGISTER_CASE("lossForms2026", [](const Json& in) {
    return Json(etax::lossForms2026(baseDocument(in), argXmlWriterCaseFunctions(in, "section"), argXmlWriterCaseFunctions(in, "values"), flag(in, "loss_pages")));
});

// The capital offset form of {"assessment", "values", "identity"} and, on a
// line of its own, the capital fourth pages for the base document.
TOLVEK_REGISTER_CASE("capitalForms", [](const Json& in) {
    return Json(etax::writeCapitalOffsetForm(argXmlWriterCaseFunctions(in, "assessment"), argXmlWriterCaseFunctions(in, "values"), identityXmlWriterCaseFunctions(in)) + "\n" +
                etax::writeCapitalFourthPages(argXmlWriterCaseFunctions(in, "assessment"), argXmlWriterCaseFunctions(in, "values"), baseDocument(in)) + "\n");
});

// One line each: the annuity year elements of "annuity_dates", the receipt
// rows of "receipts" with their two sums, the attributes of "form_id" and
// the extra casualty page of "casualty_row" for the base document.
TOLVEK_REGISTER_CASE("extendedRows", [](const Json& in) {
    std::string out;
    for (const Json& date : argXmlWriterCaseFunctions(in, "annuity_dates")) {
        out += etax::annuityYearXml("IMB00010", date.get<std::string>()) + "\n";
    }
    const Json& receipts = argXmlWriterCaseFunctions(in, "receipts");
    for (const Json& receipt : receipts) out += etax::receiptRowXml(receipt, "KMD") + "\n";
    out += std::to_string(etax::receiptsPaid(receipts)) + " " + std::to_string(etax::receiptsCounted(receipts)) + "\n";
    out += etax::extendedFormAttributes(argXmlWriterCaseFunctions(in, "form_id").get<std::string>(), identityXmlWriterCaseFunctions(in)) + "\n";
    out += etax::casualtyPage(argXmlWriterCaseFunctions(in, "casualty_row").get<std::string>(), baseDocument(in)) + "\n";
    return Json(out);
});

} // namespace
