// The e-Tax writers that golden case files can name; each returns the
// document text, compared with "expected_text" or "expected_text_file".

#include "core/json.h"
#include "etax_lab/annual_xml_writer.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/koc020_xml_writer.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;

const Json& arg(const Json& input, const char* key) { return core::valueAt(input, key); }

bool flag(const Json& input, const char* key) { return core::boolAt(input, key).value_or(false); }

// {"business": business input, "identity": identity map}
TOLVEK_REGISTER_CASE("EtaxStructureWriter.write", [](const Json& in) {
    const Json& business = arg(in, "business");
    const auto conversion = etax::Koa110Adapter().convert(business, etax::FiscalEngine().evaluate(business));
    if (!conversion.document) {
        throw std::invalid_argument("case business has no KOA110 document");
    }
    return Json(etax::EtaxStructureWriter().write(*conversion.document,
                                                   etax::SyntheticIdentity::parse(arg(in, "identity"))));
});

etax::SyntheticIdentity identity(const Json& in) { return etax::SyntheticIdentity::parse(arg(in, "identity")); }

// {"business", "profile", "identity", "loss"}
TOLVEK_REGISTER_CASE("AnnualXmlWriter.write", [](const Json& in) {
    return Json(etax::AnnualXmlWriter().write(arg(in, "business"), arg(in, "profile"), identity(in), flag(in, "loss")));
});

// {"business", "profile", "details", "identity", "loss"}
TOLVEK_REGISTER_CASE("ExpandedXmlWriter.write", [](const Json& in) {
    return Json(etax::ExpandedXmlWriter().write(arg(in, "business"), arg(in, "profile"), arg(in, "details"),
                                                identity(in), flag(in, "loss")));
});

// The expanded document of {"business", "profile", "details", "identity",
// "loss"} completed with {"complete_profile", "salary"}.
TOLVEK_REGISTER_CASE("CombinedXmlWriter.completeHeaderAndRent", [](const Json& in) {
    const auto id = identity(in);
    std::string doc = etax::ExpandedXmlWriter().write(arg(in, "business"), arg(in, "profile"), arg(in, "details"), id,
                                                      flag(in, "loss"));
    return Json(etax::CombinedXmlWriter::completeHeaderAndRent(doc, arg(in, "complete_profile"), id, flag(in, "salary")));
});

// {"disposal_year", "identity", "full_header"}
TOLVEK_REGISTER_CASE("writeKoc020", [](const Json& in) {
    return Json(etax::writeKoc020(arg(in, "disposal_year"), identity(in), flag(in, "full_header")));
});

} // namespace
