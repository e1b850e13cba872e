#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <functional>
#include <sstream>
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
        {"my\U0001F600number", false}, {"my\nnumber", false},
        // ASCII keys, tested on their bytes.
        {"MY-NUMBER", true}, {"my\rnumber", false}, {"Private.Key", true}, {"xPASSWORDx", true}, {"TOKEN", true},
        {"aspin", true}, {"mynumbe", false}, {"pinx", false}, {"tok_en", false},
        // ASCII first, then another script: either part may hold the word.
        {"token番", true}, {"my番number", true}, {"番号pin", true}, {"pi番n", false}};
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

// The code names the cause, whatever the words: a blue-return worker of a
// rental activity needs the rental first, though the words speak of family.
TEST(IntegratedDeclaration, EachIssueCarriesTheCodeOfItsCause) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string code;
        std::string message;
        Json args;
    };
    const Json rentalWorker = {{"id", "w1"}, {"name", "Hanako"}, {"relation", "spouse"}, {"activity", "rental"}};
    const std::vector<Case> cases = {
        {"a salary profile with a business map",
         [](Json& in) {
             in["declaration_kind"] = "salary";
             in["business"] = Json::object();
         },
         "input_refused", "Perfil salarial não pode ocultar receitas empresariais.", Json::object()},
        {"straight-line sheets that miss the books' depreciation",
         [](Json& in) {
             in["linear_assets"] = Json::array();
             in["business"]["depreciation"] = 1;
         },
         "asset_sheets", "Depreciação calculada diverge do total contábil.", Json::object()},
        {"an unknown map of the return", [](Json& in) { in["extra"]["bonus"] = 1; },
         "return_contract", "Contrato combinado incompleto ou campo desconhecido.", Json::object()},
        {"a blue-return worker of a rental activity without the rental",
         [&rentalWorker](Json& in) {
             in["extra"]["extensions2026"]["aoiro"] = {{"workers", Json::array({rentalWorker})}};
         },
         "blue_worker_without_rental", "Cadastre a atividade imobiliária antes de deduzir os salários de seus familiares.",
         Json{{"field", "extra.extensions2026.aoiro.workers"}}},
        {"a blue return whose approval is not confirmed",
         [](Json& in) {
             in["extra"]["extensions2026"]["aoiro"] = {
                 {"business_activity", true}, {"rental_business_scale", false}, {"deduction", 100000}};
         },
         "blue_approval", "Confirme a aprovação/validade da opção Aoiro. / 青色申告承認を確認してください。",
         Json{{"field", "extra.extensions2026.aoiro.approval_confirmed"}}},
        {"a share sale beyond the shares bought",
         [](Json& in) {
             in["extra"]["extensions2026"]["investments"] = {
                 {"confirmed", true},
                 {"operations", Json::array({{{"id", "s"}, {"type", "sell"}, {"class", "listed"}, {"nisa", false},
                                              {"security", "ACME"}, {"records_confirmed", true}, {"quantity", 5},
                                              {"date", "2026-03-01"}, {"amount", 1000}}})}};
         },
         "shares_sale_beyond_holding",
         "Venda de ACME supera a quantidade registrada: cadastre as compras anteriores (inclusive de outros anos).",
         Json{{"field", "extra.extensions2026.investments.operations.0.quantity"}}},
        {"a rental contract ending in a month that does not exist",
         [](Json& in) {
             in["extra"]["extensions2026"]["rental"] = {
                 {"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
                 {"properties", Json::array({{{"id", "p1"}, {"kind", "apartment"}, {"use", "residential"},
                                              {"address", "Nagoya"}, {"tenant_name", "Sato"},
                                              {"tenant_address", "Nagoya"}, {"contract_from", "2026-04"},
                                              {"contract_to", "2026-13"},
                                              {"rent_periods", Json::array({{{"months", 9}, {"monthly", 80000}}})}}})}};
         },
         "rental_contract_period", "Período do contrato inválido (AAAA-MM).",
         Json{{"field", "extra.extensions2026.rental.properties.0.contract_to"}}},
        {"a loss that recovers more than the good was worth",
         [](Json& in) {
             in["extra"]["extensions2026"]["personal_casualties"] = Json::array(
                 {{{"id", "c1"}, {"asset_description", "Geladeira"}, {"date", "2026-09-01"}, {"cause", "disaster"},
                   {"asset_kind", "household"}, {"not_business_or_stock", true}, {"ordinary_living_asset", true},
                   {"documents_confirmed", true}, {"owner", "self"}, {"value_before", 100000},
                   {"recoverable_value", 200000}, {"related_expenses", 0}, {"insurance", 0}}});
         },
         "casualty_recoverable", "Valor recuperável superior ao valor anterior ao sinistro.",
         Json{{"field", "extra.extensions2026.personal_casualties.0.recoverable_value"}}},
        {"no identity after a complete calculation", [](Json& in) { in.erase("identity"); }, "input_contract",
         invalidObject, Json{{"contract", "invalid_object"}, {"field", "expanded"}}},
        {"an amount of a salary slip beyond what a money field holds",
         [](Json& in) { in["extra"]["salaries"][0]["deductions_printed"] = 1000000000000000; },
         "money_limit", "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado.",
         Json{{"form_rule", "xml_money_limit"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json input = engineInput();
        c.change(input);
        const Json issues = evaluate(input).at("issues");
        ASSERT_EQ(issues.size(), 1u) << issues.dump();
        EXPECT_EQ(issues[0].at("code"), c.code);
        EXPECT_EQ(issues[0].at("message"), c.message);
        EXPECT_EQ(issues[0].at("args"), c.args);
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

// A profile the writer refuses ends the paper step as a "paper" issue with
// no paper keys; the electronic check fails with it and then succeeds
// without it, so only one "xml" issue is left.
TEST(IntegratedDeclaration, IncompleteProfileRefusesThePaperDocument) {
    Json input = engineInput();
    input["profile"] = {{"birth", "1980-01-01"}};
    const Json result = evaluate(input);
    const std::string refusal = "Contrato de completude ausente ou com campos desconhecidos.";
    EXPECT_EQ(issueTexts(result), std::vector<std::string>{"paper / " + refusal});
    EXPECT_FALSE(result.contains("paper_document"));
    EXPECT_FALSE(result.contains("paper_ready"));
    EXPECT_EQ(result.at("electronic_issues"),
              Json::array({{{"path", "xml"}, {"message", refusal}, {"code", "profile_field"}, {"args", Json::object()}}}));
    EXPECT_EQ(result.at("fiscal_profile_complete"), false);
    EXPECT_EQ(keysOf(result).back(), "electronic_issues");
}

Json caseFile(const std::string& name) {
    std::ifstream in(std::string(TOLVEK_SOURCE_DIR) + "/tests/cases/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return core::parseJson(text.str());
}

struct GoldenPaper {
    const char* name;
    std::vector<const char*> present; // paths below CONTENTS
    std::vector<const char*> absent;  // element names nowhere in the document
};

// Every golden complete return comes back with its paper document: it parses,
// opens with the banner, holds the forms its input calls for and carries the
// figures of the calculation on the first sheet.
TEST(IntegratedDeclaration, GoldenReturnsCarryTheirPaperDocument) {
    const std::vector<GoldenPaper> cases = {
        {"complete_return_salaried_side_business",
         {"KOA020/KOA020-1/ABB00000/ABB00010/ABB00020", "KOA020/KOA020-2/ABD00000/ABD00010/ABD00020",
          "KOA110/KOA110-1/AIG00000/AIG00140/AIG00210/AIG00340", "KOA110/KOA110-2/AIK00000/AIK00060"},
         {"KOA210", "ABB00760"}},
        {"complete_return_salary_refund",
         {"KOA020/KOA020-1/ABB00000/ABB00570/ABB00740/ABB00760", "KOA020/KOA020-2/ABD00000/ABD00070"},
         {"KOA110", "ABB00020", "ABB00280", "ABB00750"}},
        {"complete_return_blue_proprietor_family",
         {"KOA210/KOA210-1", "KOA020/KOA020-2/ABY00000/ABY00010", "KOA020/KOA020-2/ABY00000/ABY00150"},
         {"KOA110", "ABE00000"}},
        {"complete_return_blue_loss_carried_forward", {"KOA210/KOA210-1"}, {"KOA110"}},
        {"complete_return_land_sale",
         {"KOA020/KOA020-3/ABL00000/ABL00720/ABL00730/ABL00750", "KOC050/KOC050-3/EEH00000/EEH00005/EEH00280"},
         {"KOA210"}},
        {"complete_return_pensioner_rental",
         {"KOA020/KOA020-1/ABB00000/ABB00010/ABB00090/ABB00100", "KOA020/KOA020-1/ABB00000/ABB00270/ABB01050/ABB01130",
          "KOA020/KOA020-2/ABD00000/ABD00010", "KOA130/KOA130-1"},
         {"KOA110", "ABB00020"}},
    };
    const std::vector<std::pair<const char*, const char*>> totals = {
        {"ABB00450", "social_deduction"}, {"ABB00550", "basic_deduction"}, {"ABB00560", "total_deductions"},
        {"ABB00580", "taxable_income"},   {"ABB00590", "income_tax"},      {"ABB01020", "reconstruction_tax"},
        {"ABB01030", "combined_tax"},     {"ABB00710", "withholding"},     {"ABB00720", "declaration_tax"},
    };
    for (const auto& golden : cases) {
        SCOPED_TRACE(golden.name);
        const Json file = caseFile(golden.name);
        const Json result = evaluate(file.at("input"));
        for (const std::string& text : issueTexts(result)) {
            EXPECT_NE(text.rfind("paper / ", 0), 0u) << text;
            EXPECT_NE(text.rfind("input / ", 0), 0u) << text;
        }
        EXPECT_EQ(result.at("electronic_issues"), Json::array());
        ASSERT_TRUE(result.contains("paper_document"));
        EXPECT_EQ(result.at("paper_ready"), file.at("input").contains("profile") && result.at("issues").empty());
        EXPECT_EQ(result.at("paper_is_electronic_export"), false);
        const std::string& doc = result.at("paper_document").get_ref<const std::string&>();
        pugi::xml_document xml;
        testing::parseDocument(xml, doc);
        const auto banner = xml.first_child().type() == pugi::node_comment ? xml.first_child() : pugi::xml_node();
        EXPECT_NE(std::string(banner.value()).find("EXPERIMENTAL PARCIAL."), std::string::npos);
        EXPECT_NE(std::string(banner.value()).find("export_ready=false"), std::string::npos);
        const auto forms = xml.child("DATA").child("RKO0010").child("CONTENTS");
        for (const char* path : golden.present) EXPECT_TRUE(forms.first_element_by_path(path)) << path;
        for (const char* name : golden.absent) EXPECT_EQ(testing::pathOf(xml, name), "") << name;
        const Json& values = file.at("expected_subset").at("tax").at("values");
        const auto sheet = forms.first_element_by_path("KOA020/KOA020-1");
        for (const auto& [code, key] : totals) {
            EXPECT_EQ(sheet.find_node([&](pugi::xml_node n) { return std::string(n.name()) == code; }).child_value(),
                      std::to_string(values.at(key).get<std::int64_t>()))
                << code;
        }
    }
}

} // namespace
} // namespace etax
