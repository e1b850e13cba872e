/*
 * Checks how an evaluated fiscal input becomes the 13 fields of a KOA110 conversion, each with a
 * state, an optional value and a source. An input is parsed, evaluated by FiscalEngine and passed
 * with its result to Koa110Adapter, which refuses a result that does not match the input.
 * Diagnostics decide whether a document is produced, and amounts are held to 15 digits. The
 * remaining tests fix the Json form of the conversion and the text of each exception code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"

namespace {

using core::Json;
using etax::Koa110Exception;

// Gives the same parsed input to the engine and the adapter, so the pair matches. Tests of a
// mismatch have to call the adapter directly.
etax::Koa110Conversion convert(const std::string& text) {
    const Json input = core::parseJson(text);
    return etax::Koa110Adapter().convert(input, etax::FiscalEngine().evaluate(input));
}

// "state:value" of each of the 13 fields, for compact comparison.
std::vector<std::string> cells(const etax::Koa110Conversion& conversion) {
    std::vector<std::string> out;
    for (const auto& field : conversion.fields) {
        // The dash keeps "no value" apart from a real zero: not_applicable:- and not_applicable:0
        // are different outcomes, and both occur below.
        out.push_back(field.state + ":" + (field.value ? std::to_string(*field.value) : "-"));
    }
    return out;
}

// Returns the code of a Koa110Exception, or "none" when the action completes. Exceptions of other
// types pass through and fail the test, so a refused input can't be mistaken for a conversion
// error.
std::string codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Koa110Exception& e) {
        return e.code();
    }
    return "none";
}

TEST(Koa110Adapter, FieldStatesByInput) {
    struct Case {
        std::string input;
        std::vector<std::string> cells;
        std::vector<std::string> diagnostics;
    };
    // Explicit zeros for an inventory that does not apply are kept as known:0, but a purchase of 1
    // contradicts the flag and gives blocked_invalid. In the third case the expenses are 200 + 100
    // = 300 and the result is 900 - 300 = 600; the asset purchase of 500 is not deducted. A null
    // opening inventory makes the sum with purchases unknown, never 5, and the cost of sales with
    // it.
    const std::vector<Case> cases = {
        {R"({"inventory_applicable":false})",
         {"out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "not_applicable:-",
          "not_applicable:-", "not_applicable:-", "not_applicable:-", "not_applicable:0", "out_of_scope:-",
          "out_of_scope:-", "out_of_scope:-", "out_of_scope:-"},
         {}},
        {R"({"inventory_applicable":false,"opening_inventory":0,"purchases":0})",
         {"out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "known:0", "known:0", "known:0",
          "not_applicable:-", "not_applicable:0", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-",
          "out_of_scope:-"},
         {}},
        {R"({"sales":900,"asset_purchase":500,"approved_depreciation_for_test":200,"other_expenses":100})",
         {"known:900", "out_of_scope:-", "out_of_scope:-", "known:900", "out_of_scope:-", "out_of_scope:-",
          "out_of_scope:-", "out_of_scope:-", "not_applicable:0", "known:900", "known:200", "known:300",
          "known:600"},
         {}},
        {R"({"sales":100,"opening_inventory":null,"purchases":5})",
         {"known:100", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "unknown:-", "known:5", "unknown:-",
          "out_of_scope:-", "unknown:-", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-"},
         {"blocked_pending"}},
        {R"({"inventory_applicable":false,"purchases":1})",
         {"out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-", "not_applicable:-", "known:1",
          "not_applicable:-", "not_applicable:-", "out_of_scope:-", "out_of_scope:-", "out_of_scope:-",
          "out_of_scope:-", "out_of_scope:-"},
         {"blocked_invalid"}},
    };
    // The document and xml_allowed must both agree with the diagnostics: one diagnostic is enough
    // to withhold the XML.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto conversion = convert(c.input);
        EXPECT_EQ(cells(conversion), c.cells);
        EXPECT_EQ(conversion.diagnostics, c.diagnostics);
        EXPECT_EQ(conversion.document.has_value(), c.diagnostics.empty());
        EXPECT_EQ(conversion.toJson()["xml_allowed"], c.diagnostics.empty());
    }
    // The source of this field follows the input that supplied the depreciation. Without the
    // approved test amount it names the plain depreciation input, even though the field is then
    // out of scope.
    EXPECT_EQ(convert(R"({"sales":900,"asset_purchase":1,"approved_depreciation_for_test":1,"other_expenses":0})")
                  .fields[10]
                  .source,
              "inputs.approved_depreciation_for_test");
    EXPECT_EQ(convert(R"({"inventory_applicable":false})").fields[10].source, "inputs.depreciation");
}

// These kinds of input carry a diagnostic of their own, so they are held back even when nothing
// else blocks them. An empty entries or events list is enough. When the result is blocked as well,
// that diagnostic comes first.
TEST(Koa110Adapter, PartialKindsAreNeverEmitted) {
    EXPECT_EQ(convert(R"({"sales":1,"mixed_expense":1001,"business_percentage":30})").diagnostics,
              (std::vector<std::string>{"blocked_pending", "partial_scope_not_emitted"}));
    EXPECT_EQ(convert(R"({"sales":1,"entries":[]})").diagnostics,
              std::vector<std::string>{"partial_scope_not_emitted"});
    EXPECT_EQ(convert(R"({"recognition_assumption":"competence_for_test_only","events":[]})").diagnostics,
              std::vector<std::string>{"partial_scope_not_emitted"});
}

TEST(Koa110Adapter, RefusesAResultThatIsNotTheInputs) {
    // Other revenue and household consumption are given as explicit zeros, which makes this input
    // complete enough to yield a document. A refusal below therefore comes from the result passed
    // with it.
    const Json input = core::parseJson(R"({"sales":100,"other_revenue":0,"household_consumption":0})");
    const etax::FiscalResult own = etax::FiscalEngine().evaluate(input);

    etax::FiscalResult edited = own;
    // Changes the copy and leaves own intact for the last check. The amounts stay the same; one
    // added issue is enough for a mismatch.
    edited.issue("missing_information", "sales", "Informação desconhecida; não substituída por zero.");
    EXPECT_EQ(codeOf([&] { etax::Koa110Adapter().convert(input, edited); }), "result_mismatch");

    // Same amounts, different state of another item: still refused.
    const auto other = etax::FiscalEngine().evaluate(
        core::parseJson(R"({"sales":100,"other_revenue":0,"household_consumption":0,"depreciation":null})"));
    EXPECT_EQ(codeOf([&] { etax::Koa110Adapter().convert(input, other); }), "result_mismatch");

    // Another input whose evaluation is identical in every detail passes.
    const auto twin = etax::FiscalEngine().evaluate(
        core::parseJson(R"({"year":2026,"household_consumption":0,"other_revenue":0,"sales":100})"));
    EXPECT_TRUE(etax::Koa110Adapter().convert(input, twin).document.has_value());

    // A refused input propagates its own exception.
    EXPECT_THROW(etax::Koa110Adapter().convert(core::parseJson(R"({"year":2025})"), own), etax::FiscalInputException);
}

// Tests both sides of the limit: 999999999999999 has 15 digits and passes, and one yen more has 16
// and is refused.
TEST(Koa110Adapter, FifteenDigitLimit) {
    EXPECT_EQ(codeOf([] { convert(R"({"sales":1000000000000000,"other_revenue":0,"household_consumption":0})"); }),
              "xml_money_limit");
    const auto fits = convert(R"({"sales":999999999999999,"other_revenue":0,"household_consumption":0})");
    ASSERT_TRUE(fits.document.has_value());
    EXPECT_EQ(fits.fields[3].value, 999999999999999);
    // A blocked conversion is not checked: nothing of it reaches XML.
    EXPECT_FALSE(convert(R"({"sales":1000000000000000})").document.has_value());

    // Null, text and the real 1.0 are refused along with 16-digit integers of either sign. The
    // minus sign does not count as a digit, so -999999999999999 is accepted below.
    for (const Json& bad : {Json(), Json(1.0), Json(1000000000000000), Json(-1000000000000000), Json("1")}) {
        EXPECT_EQ(codeOf([&] { etax::checkXmlMoney(bad); }), "xml_money_limit") << bad.dump();
    }
    EXPECT_NO_THROW(etax::checkXmlMoney(Json(-999999999999999)));
    EXPECT_NO_THROW(etax::checkXmlMoney(Json(999999999999999)));
}

TEST(Koa110Adapter, MapFormAndExceptionTexts) {
    const Json map = convert(R"({"inventory_applicable":false})").toJson();
    EXPECT_EQ(map["schema"], "KOA110-013");
    EXPECT_EQ(map["wrapper"], "LAB (não oficial)");
    EXPECT_EQ(map["fields"].size(), 13u);
    // A field that does not apply can still carry a zero taken from the result, and the text fixes
    // the order of its four keys.
    EXPECT_EQ(core::compactJson(map["fields"][8]),
              R"({"path":"KOA110/KOA110-1/AIG00000/AIG00070/AIG00120","state":"not_applicable","value":0,)"
              R"("source":"result.cost_of_sales"})");
    EXPECT_EQ(map["fields"][6]["source"], "inputs.opening_inventory + inputs.purchases");

    // Exceptions are built straight from their codes, so the texts are covered even for codes the
    // conversions above do not raise. message() gives the sentence alone, while what() puts the
    // code and a colon before it.
    const std::vector<std::pair<const char*, const char*>> vocabulary = {
        {"result_mismatch", "Resultado, estado ou total diverge do cálculo independente das entradas."},
        {"xml_money_limit", "Campo monetário exige inteiro com até 15 dígitos, sinal separado."},
        {"invalid_xml_character", "Caractere proibido pelo XML 1.0."},
        {"invalid_metadata", "Metadados fictícios explícitos e não vazios são obrigatórios."},
        {"invalid_field_set", "Conjunto de campos divergente do contrato parcial."},
        {"invalid_field_order", "Hierarquia, ordem ou rastreabilidade inválida."},
        {"contradictory_state", "Estado e valor contraditórios; ausência não vira zero."},
        {"empty_fragment", "Fragmento sem valores comprovados."},
    };
    for (const auto& [code, message] : vocabulary) {
        const Koa110Exception e(code);
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(std::string(e.what()), std::string(code) + ": " + message);
    }
}

} // namespace
