/*
 * Builds the annual XML by evaluating the return, writing the KOA110 envelope and splicing the
 * annual parts into that text. The splices search for literal pieces of the envelope, so this code
 * depends on the exact spelling, spacing included, that the structure and catalogue writers
 * produce. A blocked evaluation ends as a coded refusal before any XML is made.
 */
#include "etax_lab/annual_xml_writer.h"

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/annual_engine.h"
#include "etax_lab/catalog_rdf.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

// Sets out the KOA020 sheets from the annual values. Several amounts appear under more than one
// code because the accepted profile has no other income and no tax credits, so the engine has a
// single figure for them.
std::string koa020(const core::Json& values, const SyntheticIdentity& identity) {
    const auto v = [&](const char* key) { return wholeNumberAt(values, key); };
    const auto f = [&](const char* code, const char* key) { return field(code, v(key)); };
    std::string out;
    out.append("<KOA020 VR=\"24.0\" id=\"KOA020-LAB\" softNM=\"").append(escapeXml(identity["software"]));
    out.append("\" sakuseiNM=\"").append(escapeXml(identity["creator"]));
    out.append("\" sakuseiDay=\"").append(escapeXml(identity["creation_date"])).append("\"");
    out.append("><KOA020-1>\n");
    out.append("<ABA00000><ABA00010 IDREF=\"NENBUN\"/><ABA00030 IDREF=\"ZEIMUSHO\"/>\n");
    out.append("<ABA00050><ABA00060><ABA00090 IDREF=\"NOZEISHA_ADR\"/></ABA00060><ABA00140 IDREF=\"NOZEISHA_NM\"/>"
               "</ABA00050></ABA00000>\n");
    out.append("<ABB00000><ABB00010><ABB00020>").append(f("ABB00030", "business_revenue"));
    out.append("</ABB00020></ABB00010>\n");
    out.append("<ABB00270><ABB00280>").append(f("ABB00300", "business_income")).append("</ABB00280>");
    out.append(f("ABB00410", "business_income")).append("</ABB00270>\n");
    out.append("<ABB00420>").append(f("ABB00450", "social_deduction")).append(f("ABB00550", "basic_deduction"));
    out.append(f("ABB00555", "total_deductions")).append(f("ABB00560", "total_deductions")).append("</ABB00420>\n");
    out.append("<ABB00570>").append(f("ABB00580", "taxable_income")).append(f("ABB00590", "income_tax"));
    out.append(f("ABB00670", "income_tax")).append(f("ABB01010", "income_tax"));
    out.append(f("ABB01020", "reconstruction_tax")).append(f("ABB01030", "combined_tax")).append("\n");
    out.append("<ABB00710>0</ABB00710>").append(f("ABB00720", "payable"));
    out.append("<ABB00730>0</ABB00730><ABB00740>").append(f("ABB00750", "payable")).append("</ABB00740></ABB00570>\n");
    out.append("<ABB00770><ABB00790>0</ABB00790><ABB00800>0</ABB00800></ABB00770></ABB00000></KOA020-1>");
    const std::int64_t social = v("social_deduction");
    // Without insurance paid the second sheet is left out entirely. Otherwise there is one entry,
    // with the same amount in both places, and its label is the only one checkProfile accepts.
    if (social != 0) {
        out.append("<KOA020-2><ABH00000><ABH00110><ABH00120>\n");
        out.append("<ABH00130>国民健康保険</ABH00130><ABH00140>").append(std::to_string(social));
        out.append("</ABH00140><ABH00580>").append(std::to_string(social)).append("</ABH00580>\n");
        out.append("</ABH00120></ABH00110></ABH00000></KOA020-2>");
    }
    out.append("</KOA020>");
    return out;
}

} // namespace

std::string AnnualXmlWriter::write(const core::Json& business, const core::Json& profile,
                                   const SyntheticIdentity& identity, bool lossAllowed) const {
    const AnnualResult annual = AnnualEngine().evaluate(business, profile, lossAllowed);
    if (annual.blocked()) {
        // A blocked result has at least one coded issue, since the engine adds the text and the
        // code together.
        const EngineIssue& cause = annual.coded.front();
        throw CodedRefusal(cause.code, cause.path, core::join(annual.issues, "; "), cause.args);
    }
    const auto conversion = Koa110Adapter().convert(business, FiscalEngine().evaluate(business));
    if (!conversion.document) {
        // The evaluation has already refused data that gives no document, so its absence here is
        // an internal contradiction and not a refusal of the user's input.
        throw core::StateError("KOA110 sem documento após avaliação anual aceita.");
    }
    std::string doc = EtaxStructureWriter().write(*conversion.document, identity);
    const core::Json& values = annual.values;

    // The whole catalogue is exchanged for one that also lists the new sheet. KOA020-LAB must stay
    // the same as the id written in koa020.
    replaceFirst(doc, ExperimentalCatalog::toXml(),
                 CatalogRdf::write({"KOA020-LAB", "KOA110-LAB"}, {{"DATA", "DATA"},
                                                                  {"IT", "IT"},
                                                                  {"KOA020-LAB", "KOA020"},
                                                                  {"KOA110-LAB", "KOA110"}}));
    // Era 5 year 8: the tax year 2026.
    replaceFirst(doc, "</TETSUZUKI>", "</TETSUZUKI><NENBUN ID=\"NENBUN\"><gen:era>5</gen:era><gen:yy>8</gen:yy></NENBUN>");
    // The replacement ends with the text searched for, so KOA020 lands just ahead of KOA110 and
    // the KOA110 start tag survives.
    replaceFirst(doc, "  <KOA110 ", koa020(values, identity) + "\n  <KOA110 ");
    // This reference and the one in KOA020 both point to the NENBUN element added above; without
    // it they would lead nowhere.
    replaceFirst(doc, "<KOA110-1>", "<KOA110-1><AIA00000 IDREF=\"NENBUN\"/>");
    replaceFirst(doc, "</AIG00000>",
                 "<AIG00380>0</AIG00380>" + field("AIG00400", wholeNumberAt(values, "business_income")) +
                     "</AIG00000>");
    // Two marks of the spliced parts are looked for, so an envelope whose wording has drifted is
    // refused instead of returned without the sheet or the amount.
    if (!containsText(doc, "<KOA020 ") || !containsText(doc, "<AIG00400>")) {
        throw core::FormatException("Envelope anterior divergente.");
    }
    return doc;
}

} // namespace etax
