// The engine functions that golden case files can name.

#include "core/json.h"
#include "etax_lab/annual_engine.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/salary_reconciliation.h"
#include "etax_lab/tolvek_records_adapter.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;

// An absent key gives a reference to a static null, which outlives the call. The engine function
// then receives null and applies its own rule for a missing value.
const Json& arg(const Json& input, const char* key) {
    static const Json none;
    const Json* value = core::find(input, key);
    return value ? *value : none;
}

// Anything but a real true is false: an absent key, null, 1 or "true" all leave the option off
// without an error.
bool flag(const Json& input, const char* key) {
    const Json& value = arg(input, key);
    return value.is_boolean() && value.get<bool>();
}

// A case with a wrong number must fail loudly, as a default of 0 could produce a plausible result.
// The exception text can also be matched by expected_error.
std::int64_t integer(const Json& value) {
    const auto number = core::asInt64(value);
    if (!number) {
        throw std::invalid_argument("case input must be an integer");
    }
    return *number;
}

// Returns a summary and not the parsed object: events and entries appear as counts, so a case that
// must check their contents needs another function.
TOLVEK_REGISTER_CASE("FiscalInput.parse", [](const Json& in) {
    const auto parsed = etax::FiscalInput::parse(in);
    Json out = {{"kind", etax::inputKindName(parsed.kind())}, {"money", parsed.money()}};
    // The key is left out when the input does not settle the question, which keeps "unknown"
    // distinct from false in the expected result.
    if (parsed.inventoryApplicable()) {
        out["inventory_applicable"] = *parsed.inventoryApplicable();
    }
    out["events"] = parsed.events().size();
    out["entries"] = parsed.entries().size();
    return out;
});

TOLVEK_REGISTER_CASE("FiscalEngine.evaluate", [](const Json& in) { return etax::FiscalEngine().evaluate(in).toJson(); });

// {"input": business input, "result_of": the input whose result is passed (default: the same)}
TOLVEK_REGISTER_CASE("Koa110Adapter.convert", [](const Json& in) {
    const Json* other = core::find(in, "result_of");
    // result_of replaces the input for the evaluation only. The adapter still gets "input", so a
    // case can pair an input with the result of a different one.
    const auto result = etax::FiscalEngine().evaluate(other ? *other : arg(in, "input"));
    return etax::Koa110Adapter().convert(arg(in, "input"), result).toJson();
});

TOLVEK_REGISTER_CASE("AnnualEngine.evaluate", [](const Json& in) {
    return etax::AnnualEngine().evaluate(arg(in, "business"), arg(in, "profile"), flag(in, "loss")).toJson();
});

TOLVEK_REGISTER_CASE("ExpandedAnnualEngine.evaluate", [](const Json& in) {
    return etax::ExpandedAnnualEngine()
        .evaluate(arg(in, "business"), arg(in, "profile"), arg(in, "details"), flag(in, "loss"))
        .toJson();
});

TOLVEK_REGISTER_CASE("TolvekRecordsAdapter.read", [](const Json& in) {
    return etax::TolvekRecordsAdapter().read(arg(in, "source"), arg(in, "review"));
});

TOLVEK_REGISTER_CASE("reconcileSalarySlips", [](const Json& in) { return etax::reconcileSalarySlips(in); });

// A validator returns nothing, so true stands for acceptance. A refusal leaves as an exception and
// is matched through expected_error.
TOLVEK_REGISTER_CASE("validateSeparateSocial", [](const Json& in) {
    etax::validateSeparateSocial(in);
    return Json(true);
});

TOLVEK_REGISTER_CASE("groupedMedicalRows", [](const Json& in) {
    return etax::groupedMedicalRows(arg(in, "receipts"), flag(in, "separate_statement"));
});

TOLVEK_REGISTER_CASE("medicalDocumentPlan", [](const Json& in) {
    const auto plan = etax::medicalDocumentPlan(in);
    // No plan becomes null, so a case expects null for a household that needs no document.
    return plan ? *plan : Json();
});

TOLVEK_REGISTER_CASE("foreignFamilyDocumentPlans", [](const Json& in) {
    return etax::foreignFamilyDocumentPlans(arg(in, "details"), arg(in, "extra"));
});

TOLVEK_REGISTER_CASE("foreignRelativeCode", [](const Json& in) {
    // The person may be absent and reach the engine as null, but the age must be an integer or the
    // case stops here.
    return Json(etax::foreignRelativeCode(arg(in, "person"), integer(arg(in, "age"))));
});

TOLVEK_REGISTER_CASE("ordinaryLossScope", [](const Json& in) {
    return Json(etax::ordinaryLossScope(arg(in, "base"), arg(in, "extra")));
});

TOLVEK_REGISTER_CASE("ordinaryLossScope2026", [](const Json& in) {
    return Json(etax::ordinaryLossScope2026(arg(in, "base"), arg(in, "extra")));
});

// The case input is the bare number, not an object with a key.
TOLVEK_REGISTER_CASE("basicDeduction2026", [](const Json& in) { return Json(etax::basicDeduction2026(integer(in))); });

TOLVEK_REGISTER_CASE("ordinaryIncomeTax", [](const Json& in) { return Json(etax::ordinaryIncomeTax(integer(in))); });

TOLVEK_REGISTER_CASE("dependentDeduction2026", [](const Json& in) { return Json(etax::dependentDeduction2026(in)); });

// {"income": taxpayer income, "spouse": person record}
TOLVEK_REGISTER_CASE("spouseDeduction2026", [](const Json& in) {
    return Json(etax::spouseDeduction2026(integer(arg(in, "income")), arg(in, "spouse")));
});

} // namespace
