#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/input_screening.h"
#include "etax_lab/integrated_declaration.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/combined_return_fixture.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax {
namespace {

using core::Json;

TOLVEK_REGISTER_CASE("IntegratedDeclaration.evaluate", [](const Json& in) { return IntegratedDeclaration().evaluate(in); });

const std::string invalidObject = "invalid_object (expanded): Objeto JSON com chaves textuais necessário.";

// A business declaration of 1,200,000 sales and 200,000 expenses with one
// salary slip, under revision 18852.
Json engineInput() {
    const testing::CombinedReturn r = testing::combinedReturn(1200000, 200000);
    Json input = {{"format", "TOLVEK_ETAX_INPUT_1"}, {"synthetic", true}, {"year", 2026}, {"export_ready", false},
                  {"profile_id", "LAB-salario_e_loja"}, {"rules_revision", "18852"}, {"base", r.base},
                  {"details", r.details}, {"extra", r.extra}, {"business", r.business},
                  {"identity", testing::identityInput()}};
    input["extra"]["salaries"] = Json::array({testing::salarySlip("s1", 5000000, 120000, 700000)});
    return input;
}

Json evaluate(const Json& input) { return IntegratedDeclaration().evaluate(input); }

std::vector<std::string> issueTexts(const Json& result) {
    std::vector<std::string> texts;
    for (const Json& issue : result.at("issues")) {
        texts.push_back(issue.at("path").get<std::string>() + " / " + issue.at("message").get<std::string>());
    }
    return texts;
}

std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& item : map.items()) keys.push_back(item.key());
    return keys;
}

const std::vector<std::string> firstSeven = {"format",   "export_ready",           "government_authenticated",
                                             "issues",   "calculation_complete",   "fiscal_profile_complete",
                                             "xml_generated"};

TEST(IntegratedDeclaration, EnvelopeRefusalsLeaveTheFirstSevenKeys) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string message;
    };
    const std::string envelope = "Entrada fiscal estruturada Reiwa 8 obrigatória.";
    const std::string profileId = "Identificador de perfil LAB inválido.";
    const std::string secrets = "Não inclua My Number, PIN, chaves privadas ou credenciais nesta entrada.";
    const std::vector<Case> cases = {
        {"year as a text", [](Json& in) { in["year"] = "2026"; }, envelope},
        {"year as a real", [](Json& in) { in["year"] = 2026.0; }, envelope},
        {"synthetic missing", [](Json& in) { in.erase("synthetic"); }, envelope},
        {"export_ready true", [](Json& in) { in["export_ready"] = true; }, envelope},
        {"not a map", [](Json& in) { in = Json::array(); }, envelope},
        {"expected set to null", [](Json& in) { in["expected"] = nullptr; }, "Resultados esperados não são entrada fiscal."},
        {"61 characters after the prefix", [](Json& in) { in["profile_id"] = "LAB-" + std::string(61, 'a'); }, profileId},
        {"prefix in lower case", [](Json& in) { in["profile_id"] = "lab-abc"; }, profileId},
        {"a space after the prefix", [](Json& in) { in["profile_id"] = "LAB- abc"; }, profileId},
        {"a line feed at the end", [](Json& in) { in["profile_id"] = "LAB-abc\n"; }, profileId},
        {"a key ending with PIN inside a list",
         [](Json& in) { in["extra"]["life"] = Json::array({{{"card_Pin", 1}}}); }, secrets},
        {"PASSWORD in capitals", [](Json& in) { in["details"]["USER_PASSWORD_HINT"] = 0; }, secrets},
        {"my-number", [](Json& in) { in["base"]["my-number"] = 0; }, secrets},
        {"private key", [](Json& in) { in["identity"]["privateKey"] = 0; }, secrets},
        {"the Japanese individual number", [](Json& in) { in["profile"] = {{"個人番号", 0}}; }, secrets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json input = engineInput();
        c.change(input);
        const Json result = evaluate(input);
        EXPECT_EQ(issueTexts(result), std::vector<std::string>{"input / " + c.message});
        EXPECT_EQ(keysOf(result), firstSeven);
    }
}

TEST(IntegratedDeclaration, ScreeningAdmits) {
    EXPECT_TRUE(labProfileId(Json("LAB-" + std::string(60, 'Z'))));
    EXPECT_TRUE(labProfileId(Json("LAB-a_b-9")));
    struct Key {
        const char* key;
        bool secret;
    };
    const std::vector<Key> keys = {
        {"pin_code", false}, {"spinach_count", false}, {"PIN", true}, {"my_numbers", true}, {"mynumber", true},
        {"myーnumber", true}, {"myー number", false}, {"access_token", true}, {"private__key", false},
        // A character of another plane is two characters for the pattern.
        {"my\U0001F600number", false}, {"my\nnumber", false}};
    for (const Key& k : keys) EXPECT_EQ(secretLookingKey(k.key), k.secret) << k.key;
    // Values are never examined.
    EXPECT_NO_THROW(rejectSecrets(Json{{"note", "password token pin"}}));
}

TEST(IntegratedDeclaration, RefusalsOnTheWay) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::vector<std::string> issues;
        std::string lastKey;
    };
    const std::vector<Case> cases = {
        {"a revision given as a number opens no gate",
         [](Json& in) {
             in["rules_revision"] = 18852;
             in["extra"].erase("extensions2026");
             in["extra"]["disposal_year"] = Json::object();
         },
         {"input / Alienações integradas exigem revisão18850."}, "declaration_kind"},
        {"a salary profile with a business map",
         [](Json& in) {
             in["declaration_kind"] = "salary";
             in["business"] = Json::object();
         },
         {"input / Perfil salarial não pode ocultar receitas empresariais."}, "declaration_kind"},
        {"a salary profile with a business withholding row",
         [](Json& in) {
             in["declaration_kind"] = "salary";
             in["details"]["withholding"] = Json::array({Json::object()});
         },
         {"input / Informe salários e/ou pensões; receitas autônomas exigem perfil misto."}, "declaration_kind"},
        {"stored records without a business map",
         [](Json& in) {
             in.erase("business");
             in["records_source"] = Json::object();
             in["review"] = Json::object();
         },
         {"input / " + invalidObject}, "declaration_kind"},
        {"an empty straight-line list needs no depreciation",
         [](Json& in) {
             in["linear_assets"] = Json::array();
             in["business"]["depreciation"] = 1;
         },
         {"input / Depreciação calculada diverge do total contábil."}, "declaration_kind"},
        {"the calculation's issue", [](Json& in) { in["extra"]["bonus"] = 1; },
         {"tax / Contrato combinado incompleto ou campo desconhecido."}, "tax"},
        {"no identity after a complete calculation", [](Json& in) { in.erase("identity"); },
         {"input / " + invalidObject}, "electronic_issues"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json input = engineInput();
        c.change(input);
        const Json result = evaluate(input);
        EXPECT_EQ(issueTexts(result), c.issues);
        EXPECT_EQ(keysOf(result).back(), c.lastKey);
    }
}

TEST(IntegratedDeclaration, CompleteCalculationWithoutProfile) {
    const Json input = engineInput();
    const Json result = evaluate(input);
    EXPECT_EQ(result.at("calculation_complete"), true);
    EXPECT_EQ(result.at("fiscal_profile_complete"), false);
    EXPECT_EQ(result.at("profile_id"), "LAB-salario_e_loja");
    EXPECT_EQ(result.at("tax").at("values").at("payable"), 68300);
    EXPECT_EQ(result.at("accounting").at("status"), "calculated");
    EXPECT_EQ(result.at("inherited_annuities"), Json::array());
    // The birth date of the profile is copied into the extensions; without
    // a profile the extensions stay as given.
    EXPECT_EQ(core::compactJson(result.at("normalized_input").at("extra")), core::compactJson(input.at("extra")));
    const std::vector<std::string> issues = issueTexts(result);
    EXPECT_NE(std::find(issues.begin(), issues.end(),
                        "profile / Complete o cadastro fiscal, aluguéis e decisões documentais."),
              issues.end());
    EXPECT_EQ(core::compactJson(evaluate(input)), core::compactJson(result)); // nothing kept between calls
}

TEST(IntegratedDeclaration, MedicalDetailModeFollowsTheGroups) {
    const auto withReceipts = [](int groups, const char* revision) {
        Json input = engineInput();
        input["rules_revision"] = revision;
        if (std::string(revision) != "18852") input["extra"].erase("extensions2026");
        Json receipts = Json::array();
        for (int i = 0; i < groups; ++i) {
            Json receipt = testing::medicalReceipt("m" + std::to_string(i), 1000, 0);
            receipt["provider"] = "Clínica " + std::to_string(i);
            receipts.push_back(receipt);
        }
        input["extra"]["medical"] = testing::medicalSection(receipts);
        input["extra"]["medical_applicable"] = true;
        return evaluate(input);
    };
    const auto modeOf = [](const Json& result) {
        return result.at("normalized_input").at("extra").at("medical").at("detail_mode").get<std::string>();
    };
    EXPECT_EQ(modeOf(withReceipts(16, "18847")), "embedded");
    EXPECT_EQ(modeOf(withReceipts(17, "18847")), "separate_statement");
    // Without the gate the mode stays as given, and 17 groups cannot be embedded.
    const Json ungated = withReceipts(17, "18846");
    EXPECT_EQ(ungated.at("calculation_complete"), false);
    EXPECT_EQ(ungated.at("issues").at(0).at("path"), "tax");
}

} // namespace
} // namespace etax
