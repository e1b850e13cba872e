/*
 * Checks the expanded annual tax calculation as a whole, and the two per-person deduction rules it
 * is built around. Small builders return JSON for a profile, a business summary, a details object
 * and rows for people, social payments and withholding. A test changes some fields and passes the
 * objects to run, which calls the engine with losses not admitted. The engine answers with values
 * and a list of issues, so refusals there are compared as whole lists. The deduction functions
 * throw instead, and the caught message is compared. Builders return fresh objects, so tests share
 * no state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/expanded_annual_engine.h"
#include "support/refusals.h"

namespace {

using core::Json;

// Amounts that the details object can carry as well stay at 0 here. Setting social_insurance_paid
// to 1 is enough for the engine to refuse the input, because the same payment could then be
// deducted twice.
Json profileExpandedAnnualEngine() {
    return core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,
        "shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,
        "other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,
        "loss_carryforward":0,"separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true})");
}

// Business income before the family deduction: sales - 1,900,000 - 100,000.
Json business(std::int64_t sales = 8000000) {
    // The 1,900,000 has to equal the sum of the expenses in details(), where all of it sits under
    // misc. Change one without the other and the engine reports that the details do not match.
    Json b = core::parseJson(R"({"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
        "expenses_excluding_depreciation":1900000,"depreciation":100000})");
    // Costs are 2,000,000, so the default sales give 6,000,000 of income, 2,000,000 breaks even
    // and less is a loss.
    b["sales"] = sales;
    return b;
}

// Describes a person with no income who lives in the same household. Facts that apply only to some
// relations, such as legal_marriage or cohabiting_ascendant, are left out, so a test that needs
// them must add them.
Json member(const char* id, const char* relation, const char* birth) {
    Json p = core::parseJson(R"({"name":"","income":0,"resident":true,"same_household":true,
        "eligibility_confirmed":true,"claimed_elsewhere":false,"disabled":false,"relationship_confirmed":true,
        "family_worker":false})");
    p["id"] = id;
    // The name is built from the id, so people with different ids also have different names and do
    // not trip the duplicate check on name and birth date.
    p["name"] = std::string("Pessoa ") + id;
    p["relation"] = relation;
    p["birth"] = birth;
    return p;
}

// Each call returns the same id, name and birth date. Two of these in one list count as a
// duplicate person unless the test renames one.
Json spouseWorker() {
    Json w = member("w1", "配偶者", "1980-05-05");
    w["family_worker"] = true;
    w["exclusive_work"] = true;
    // A full year is well inside the limit: the tests below accept 7 months and refuse 6.
    w["months"] = 12;
    w["spouse"] = true;
    return w;
}

// Holds exactly eleven keys, and the engine refuses a missing or an additional one. Empty lists
// and zeros are written out because null does not stand for "none". The spouse is null only
// together with spouse_applicable false; if the two disagree, the input is refused.
Json details() {
    return core::parseJson(R"({"social":[],"spouse":null,"spouse_applicable":false,"dependents":[],"workers":[],
        "withholding":[],"prepayments":0,"prepayment_notified":true,
        "expenses":{"rent":0,"repairs":0,"supplies":0,"travel":0,"utilities":0,"misc":1900000},
        "family_wages_excluded":true,"personal_deductions_excluded":true})");
}

// The flags state that the payment was really made and is not claimed anywhere else. Turning
// in_business_expenses to true makes the row refused, since the amount would lower the income
// twice.
Json socialRow(const char* id, std::int64_t paid) {
    Json row = core::parseJson(R"({"kind":"国民年金","year":2026,"actually_paid":true,"eligible":true,
        "in_business_expenses":false,"certificate_confirmed":true,"paid_via_gensen":false,
        "already_in_other_claim":false})");
    row["id"] = id;
    row["paid"] = paid;
    return row;
}

// The tax may not exceed the gross amount of its row, and the gross amount may not exceed the
// sales of the business, because it is declared as already included in them.
Json withholdingRow(const char* id, std::int64_t gross, std::int64_t tax) {
    Json row = core::parseJson(R"({"year":2026,"included_in_business_revenue":true,"payer":"Cliente K.K.",
        "address":"Tóquio"})");
    row["id"] = id;
    row["gross"] = gross;
    row["tax"] = tax;
    return row;
}

// The worked household: one spouse worker, social 300,000, one child aged 20.
Json household(std::int64_t withholdingTax, std::int64_t prepayments) {
    // Only the tax withheld and the prepayments vary. The tax before those credits therefore stays
    // at 286,390 for every call, and the results differ in the final balance alone.
    Json d = details();
    d["workers"] = Json::array({spouseWorker()});
    d["social"] = Json::array({socialRow("s1", 300000)});
    d["dependents"] = Json::array({member("c1", "子", "2006-06-01")});
    d["withholding"] = Json::array({withholdingRow("r1", 1000000, withholdingTax)});
    d["prepayments"] = prepayments;
    return d;
}

// Details come first so that the business and profile can be left to their defaults; evaluate
// takes them in the order business, profile, details. The final false means that a loss is not
// admitted, so a test that wants one must call the engine directly.
etax::ExpandedResult run(const Json& d, const Json& b = business(), const Json& p = profileExpandedAnnualEngine()) {
    return etax::ExpandedAnnualEngine().evaluate(b, p, d, false);
}

// Follows one household through three balances: tax still owed, a prepayment that leaves an amount
// not divisible by 100, and a refund.
TEST(ExpandedAnnualEngine, WorkedHousehold) {
    const auto result = run(household(100000, 0));
    // front() needs a non-empty list. The message is built only when the assertion fails, which is
    // when the result has issues, so an allowed result never reaches it.
    ASSERT_TRUE(result.allowed()) << result.issues().front();
    // The wife or husband's share is capped at 860,000, leaving 5,140,000. Deductions are 670,000
    // + 300,000 + 630,000 = 1,600,000, so 3,540,000 is taxed: 20% less 427,500 gives 280,500. The
    // 2.1% surtax is 5,890.5, cut to 5,890. From the total of 286,390 the 100,000 withheld is
    // taken, and 186,390 is cut down to 186,300.
    const Json expected = {{"business_revenue", 8000000}, {"income_before_family", 6000000},
                           {"family_deduction", 860000},  {"business_income", 5140000},
                           {"basic_deduction", 670000},   {"social_deduction", 300000},
                           {"spouse_deduction", 0},       {"dependent_deduction", 630000},
                           {"total_deductions", 1600000}, {"taxable_income", 3540000},
                           {"income_tax", 280500},        {"reconstruction_tax", 5890},
                           {"combined_tax", 286390},      {"withholding", 100000},
                           {"prepayments", 0},            {"declaration_tax", 186300},
                           {"payable", 186300},           {"refund", 0}};
    // Comparing the serialized text checks the order of the keys as well as the amounts, and also
    // catches a key too many or too few.
    EXPECT_EQ(core::compactJson(result.values()), core::compactJson(expected));

    // Before the prepayment the balance is 186,390, not a multiple of 100. Cutting it to hundreds
    // before or after taking off the 50,000 are different orders of work, and the engine blocks
    // rather than choose one.
    const auto fractional = run(household(100000, 50000));
    EXPECT_EQ(fractional.issues(), std::vector<std::string>{"Antecipação com saldo positivo fracionário: ordem de "
                                                            "arredondamento 2026 não suficientemente comprovada."});
    // A blocked result still carries the two figures found before the deductions, but nothing that
    // depends on the refused step.
    EXPECT_EQ(core::compactJson(fractional.values()), R"({"business_revenue":8000000,"income_before_family":6000000})");

    // Withholding of 300,000 exceeds the tax of 286,390, so the declared balance is -13,610. A
    // negative balance is not cut to hundreds, which is why the same prepayment of 50,000 passes
    // here.
    const auto refund = run(household(300000, 50000));
    ASSERT_TRUE(refund.allowed()) << refund.issues().front();
    EXPECT_EQ(refund.values()["declaration_tax"], -13610);
    EXPECT_EQ(refund.values()["payable"], 0);
    // The refund is the 13,610 withheld in excess plus the whole prepayment of 50,000.
    EXPECT_EQ(refund.values()["refund"], 63610);
}

// A worker's share is the income divided by the number of workers plus one, up to a cap of 500,000
// for someone who is not the spouse. Incomes just below 1,000,000 keep the share under that cap,
// so the division itself decides the result.
TEST(ExpandedAnnualEngine, FamilyWorkerShares) {
    Json d = details();
    Json child = member("w2", "子", "2000-03-03");
    child["family_worker"] = true;
    child["exclusive_work"] = true;
    // Seven months is accepted; the refusal table uses six for the other side of the limit.
    child["months"] = 7;
    child["spouse"] = false;
    d["workers"] = Json::array({child});
    // Income 999,999 cannot be split in two exactly; 999,998 can.
    EXPECT_EQ(run(d, business(2999999)).issues(),
              std::vector<std::string>{"Arredondamento fracionário da dedução familiar não comprovado; bloqueado."});
    // Sales of 2,999,998 less costs of 2,000,000 leave 999,998, and half of that is 499,999, one
    // yen below the cap.
    const auto even = run(d, business(2999998));
    ASSERT_TRUE(even.allowed()) << even.issues().front();
    EXPECT_EQ(even.values()["family_deduction"], 499999);

    // A loss admitted by the first layer still cannot carry a family worker.
    EXPECT_EQ(etax::ExpandedAnnualEngine().evaluate(business(0), profileExpandedAnnualEngine(), d, true).issues(),
              std::vector<std::string>{"Prejuízo com trabalhador familiar ainda não implementado."});
    // Tests the limit of one spouse among the workers, which is separate from the limit on the
    // length of the list.
    Json two = details();
    two["workers"] = Json::array({spouseWorker(), spouseWorker()});
    // The second worker needs another id and name. Otherwise the two would be the same person and
    // the duplicate check could answer in place of the spouse rule.
    two["workers"][1]["id"] = "w9";
    two["workers"][1]["name"] = "Outra";
    EXPECT_EQ(run(two).issues(), std::vector<std::string>{"Mais de um cônjuge empresarial."});
}

// Starts each case from inputs that pass and breaks one rule. The whole issue list must equal a
// single message, so a second complaint or a different check answering first fails the case.
TEST(ExpandedAnnualEngine, Refusals) {
    using Edit = std::function<void(Json& details, Json& business, Json& profileExpandedAnnualEngine)>;
    // One refusal: a label for the failure output, the change to the inputs, and the only message
    // expected.
    struct Case {
        const char* name;
        Edit edit;
        std::string issue;
    };
    const std::string contract = "Contrato ampliado incompleto ou dupla dedução com perfil anterior/despesas.";
    const std::string spouseState = "Situação de cônjuge desconhecida/contraditória; null não presume ausência.";
    const std::string count = "Quantidade fora da primeira página de detalhes implementada.";
    const std::string duplicate = "Pessoa duplicada em deduções pessoais/empresariais.";
    // The expected messages also fix which check answers first. Three identical workers, for
    // example, are refused for their number and not as duplicates, so moving the length check
    // behind the identity check would break that case.
    const std::vector<Case> cases = {
        {"first layer", [](Json&, Json&, Json& p) { p["shiroiro"] = false; },
         "Perfil anual/sintético, exercício ou completude não confirmados."},
        {"no depreciation", [](Json&, Json& b, Json&) { b["depreciation"] = nullptr; },
         "Apuração comercial incompleta/inválida."},
        {"asset trial has no summary",
         [](Json&, Json& b, Json&) {
             // Assigning through the reference replaces the whole business object, so none of the
             // usual summary fields remain.
             b = core::parseJson(
                 R"({"sales":8000000,"asset_purchase":10,"approved_depreciation_for_test":10,"other_expenses":0})");
         },
         "Detalhes comerciais ampliados exigem resumo explícito com depreciação."},
        {"twelfth key", [](Json& d, Json&, Json&) { d["note"] = 1; }, contract},
        {"no expenses", [](Json& d, Json&, Json&) { d.erase("expenses"); }, contract},
        {"profile social", [](Json&, Json&, Json& p) { p["social_insurance_paid"] = 1; }, contract},
        {"wages not excluded", [](Json& d, Json&, Json&) { d["family_wages_excluded"] = false; }, contract},
        {"spouse missing", [](Json& d, Json&, Json&) { d["spouse_applicable"] = true; }, spouseState},
        {"spouse unexpected", [](Json& d, Json&, Json&) { d["spouse"] = member("sp", "配偶者", "1980-01-02"); },
         spouseState},
        {"applicable null", [](Json& d, Json&, Json&) { d["spouse_applicable"] = nullptr; }, spouseState},
        {"social null", [](Json& d, Json&, Json&) { d["social"] = nullptr; },
         "Lista explícita obrigatória, mesmo vazia."},
        {"social row list", [](Json& d, Json&, Json&) { d["social"] = Json::array({Json::array()}); },
         "invalid_object (expanded): Objeto JSON com chaves textuais necessário."},
        {"four social",
         [](Json& d, Json&, Json&) {
             // The ids differ so that only the length of the list is wrong; three such rows pass
             // at the end of this test.
             d["social"] = Json::array({socialRow("a", 1), socialRow("b", 1), socialRow("c", 1), socialRow("d", 1)});
         },
         count},
        {"three workers",
         [](Json& d, Json&, Json&) { d["workers"] = Json::array({spouseWorker(), spouseWorker(), spouseWorker()}); },
         count},
        {"resident tax as social",
         [](Json& d, Json&, Json&) {
             // Only the kind changes. Resident tax gets its own message instead of the general one
             // for unknown or unproven contributions.
             Json row = socialRow("a", 1);
             row["kind"] = "住民税";
             d["social"] = Json::array({row});
         },
         "Esse desconto não está entre as contribuições sociais comprovadas. Imposto residencial e imposto retido "
         "não são seguro social."},
        {"social in expenses",
         [](Json& d, Json&, Json&) {
             Json row = socialRow("a", 1);
             row["in_business_expenses"] = true;
             d["social"] = Json::array({row});
         },
         "Contribuição social desconhecida, duplicada ou não comprovada."},
        {"worker and spouse same id",
         [](Json& d, Json&, Json&) {
             d["workers"] = Json::array({spouseWorker()});
             // The birth dates differ, so it is the shared id w1 that makes the worker and the
             // spouse one person.
             Json spouse = member("w1", "配偶者", "1970-01-02");
             spouse["legal_marriage"] = true;
             d["spouse"] = spouse;
             d["spouse_applicable"] = true;
         },
         duplicate},
        {"same name and birth",
         [](Json& d, Json&, Json&) {
             // The reverse of the shared id: c1 and c2 are different ids, but an equal name and
             // birth date still count as the same person.
             Json a = member("c1", "子", "2006-06-01");
             Json b = member("c2", "子", "2006-06-01");
             b["name"] = a["name"];
             d["dependents"] = Json::array({a, b});
         },
         duplicate},
        {"worker months",
         [](Json& d, Json&, Json&) {
             Json w = spouseWorker();
             w["months"] = 6;
             d["workers"] = Json::array({w});
         },
         "Trabalhador familiar fora dos requisitos Shiroiro comprovados."},
        {"loss with worker",
         [](Json& d, Json& b, Json&) {
             // Sales of 0 make a loss of 2,000,000. As run does not admit losses, the engine stops
             // at that point and the rule about losses with family workers is not reached.
             d["workers"] = Json::array({spouseWorker()});
             b["sales"] = 0;
         },
         "Prejuízo preservado; quarta tabela/compensação ainda não implementada."},
        {"extra heading", [](Json& d, Json&, Json&) { d["expenses"]["fees"] = 0; },
         "Rubricas comerciais incompletas ou não classificadas."},
        {"expenses differ", [](Json& d, Json&, Json&) { d["expenses"]["misc"] = 1899999; },
         "Detalhes de despesa não conferem com o motor; não será deduzido novamente."},
        {"blank payer",
         [](Json& d, Json&, Json&) {
             Json row = withholdingRow("r", 10, 1);
             // The payer is one full-width space, not an empty string, so a check for emptiness or
             // for ASCII blanks alone would let it through.
             row["payer"] = "　";
             d["withholding"] = Json::array({row});
         },
         "Retenção duplicada/desconhecida ou renda não vinculada."},
        {"tax above gross",
         [](Json& d, Json&, Json&) { d["withholding"] = Json::array({withholdingRow("r", 10, 11)}); },
         "Retenção excede receita da operação no perfil."},
        {"payer not XML",
         [](Json& d, Json&, Json&) {
             Json row = withholdingRow("r", 10, 1);
             // The control character U+0001 cannot appear in an XML 1.0 document even when
             // escaped, so the engine refuses it before anything is written.
             row["payer"] = std::string("A\x01");
             d["withholding"] = Json::array({row});
         },
         "invalid_xml_character: Caractere proibido pelo XML 1.0."},
        {"gross above revenue",
         [](Json& d, Json&, Json&) { d["withholding"] = Json::array({withholdingRow("r", 8000001, 1)}); },
         "Receita detalhada já incluída excede receita do motor."},
        {"prepayment not notified", [](Json& d, Json&, Json&) { d["prepayment_notified"] = false; },
         "Antecipação deve vir da notificação; valores não múltiplos de 100 fora do perfil."},
        {"prepayment fraction", [](Json& d, Json&, Json&) { d["prepayments"] = 150; },
         "Antecipação deve vir da notificação; valores não múltiplos de 100 fora do perfil."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since an edit changes these objects in place and would
        // otherwise carry over into the next one.
        Json d = details();
        Json b = business();
        Json p = profileExpandedAnnualEngine();
        c.edit(d, b, p);
        EXPECT_EQ(run(d, b, p).issues(), std::vector<std::string>{c.issue});
    }
    // Limits that pass: three social rows, four dependants, two workers, four withholding rows.
    Json d = details();
    // One row below the refused list of four, which puts the limit for social payments at three.
    d["social"] = Json::array({socialRow("a", 1), socialRow("b", 1), socialRow("c", 1)});
    // At the end of 2026 the four children are 20, 19, 18 and 17, old enough for the ordinary
    // deduction. Their birth dates and names differ, so none is a duplicate.
    d["dependents"] = Json::array({member("d1", "子", "2006-01-02"), member("d2", "子", "2007-01-02"),
                                   member("d3", "子", "2008-01-02"), member("d4", "子", "2009-01-02")});
    d["withholding"] = Json::array({withholdingRow("r1", 1, 0), withholdingRow("r2", 1, 0),
                                    withholdingRow("r3", 1, 0), withholdingRow("r4", 1, 0)});
    EXPECT_TRUE(run(d).allowed()) << run(d).issues().front();
}

// Calls the deduction functions directly, without the engine. Age is counted at the end of 2026,
// and a person born on 1 January already counts as a year older, so birth dates one day apart can
// fall in different bands.
TEST(FamilyRules, DependentAndSpouseDeductions) {
    const std::string outside = "Dependente fora da dedução ordinária; menores de 16/特定親族 especial fora do perfil.";
    // A row expects either an amount or a refusal. A deduction of 0 stands for the refusal, so
    // this table cannot express a dependant who is accepted with a deduction of zero.
    struct Case {
        const char* birth;
        const char* relation;
        std::function<void(Json&)> edit;
        std::int64_t deduction; // 0: refused with `message`
        std::string message;
    };
    // Ages 16 to 18 give 380,000, 19 to 22 give 630,000, and 23 goes back to 380,000. Someone born
    // on 2011-01-01 counts as 16 and is accepted, while one day later means 15 and a refusal. At
    // 76 the amount is 480,000, or 580,000 for a parent who lives with the taxpayer.
    const std::vector<Case> cases = {
        {"2007-01-01", "子", nullptr, 630000, ""},
        {"2010-06-01", "子", nullptr, 380000, ""},
        {"2011-01-01", "子", nullptr, 380000, ""},
        {"2011-01-02", "子", nullptr, 0, outside},
        {"2004-01-02", "子", nullptr, 630000, ""}, // 22
        {"2004-01-01", "子", nullptr, 380000, ""}, // 23
        {"1950-05-05", "父", [](Json& p) { p["cohabiting_ascendant"] = true; }, 580000, ""},
        {"1950-05-05", "兄", [](Json& p) { p["cohabiting_ascendant"] = false; }, 480000, ""},
        {"1950-05-05", "兄", [](Json& p) { p["cohabiting_ascendant"] = true; }, 0, "同居老親 exige ascendência confirmada."},
        {"1950-05-05", "母", nullptr, 0, "Convivência/ascendência desconhecida."},
        {"1950-05-05", "母",
         [](Json& p) {
             // Claims a mother who lives with the taxpayer and yet resides in another country. The
             // two contradict each other, so the case is refused instead of receiving either
             // amount for the elderly.
             p["cohabiting_ascendant"] = true;
             p["resident"] = false;
             p["foreign_reviewed"] = p["relationship_document"] = p["remittance_document"] =
                 p["translations_confirmed"] = true;
             p["remittance_yen"] = 0;
             p["country"] = "BR";
         },
         0, "Familiar no exterior não é ascendente convivente no Japão."},
        {"2000-01-01", "配偶者", nullptr, 0, "Cônjuge não é dependente familiar ordinário."},
        {"2000-01-01", "子", [](Json& p) { p["income"] = 620001; }, 0, outside},
        {"2000-01-01", "子", [](Json& p) { p["family_worker"] = true; }, 0, outside},
        {"1926-12-24", "祖父", nullptr, 0, "Data fora das eras implementadas neste perfil."},
        {"2027-01-01", "子", nullptr, 0, "Nascimento posterior ao exercício."},
        {"2000-01-01", "子", [](Json& p) { p["id"] = "1abc"; }, 0,
         "Identificação ou elegibilidade familiar desconhecida, duplicada ou não comprovada."},
        {"2000-01-01", "叔父", nullptr, 0,
         "Identificação ou elegibilidade familiar desconhecida, duplicada ou não comprovada."},
        {"2000-01-01", "子", [](Json& p) { p["disabled"] = true; }, 0,
         "Deficiência familiar exige classificação e certificado confirmados."},
        {"2000-01-01", "子", [](Json& p) { p["cohabiting_special"] = true; }, 0,
         "Confirme convivência habitual e classificação especial; não inferir internação ou parentesco."},
        {"1996-01-02", "子", [](Json& p) { p["resident"] = false; }, 0,
         "Confirme parentesco, remessas individuais e traduções do familiar no exterior."},
        {"2000-01-01", "子", [](Json& p) { p["income"] = 1.5; }, 0,
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.birth) + " " + c.relation);
        Json p = member("p1", c.relation, c.birth);
        // Rows with nullptr hold an empty function, and calling one would throw
        // std::bad_function_call.
        if (c.edit) {
            c.edit(p);
        }
        if (c.deduction) {
            EXPECT_EQ(etax::dependentDeduction2026(p), c.deduction);
        } else {
            EXPECT_EQ(refusalOf<std::exception>([&] { etax::dependentDeduction2026(p); }), c.message);
        }
    }

    Json spouse = member("sp", "配偶者", "1956-03-03"); // 70 at the end of 2026
    // member() leaves this field out, and without a confirmed marriage the deduction is refused.
    spouse["legal_marriage"] = true;
    // A negative income of the taxpayer belongs to the lowest band and gets the full amount. At 70
    // the spouse is worth 480,000, against 380,000 for the younger one below.
    EXPECT_EQ(etax::spouseDeduction2026(-1, spouse), 480000);
    EXPECT_EQ(etax::spouseDeduction2026(9200000, spouse), 320000);
    // 10,000,000 is the last income with a deduction. One yen more gives 0 as a normal result, not
    // a refusal.
    EXPECT_EQ(etax::spouseDeduction2026(10000000, spouse), 160000);
    EXPECT_EQ(etax::spouseDeduction2026(10000001, spouse), 0);
    // Aged 36, so the lower amounts apply. The incomes sit on the edges of the bands: 9,000,000
    // still gets 380,000, 9,500,000 gets 260,000, and one yen more drops to 130,000.
    Json young = member("sp", "配偶者", "1990-03-03");
    young["legal_marriage"] = true;
    EXPECT_EQ(etax::spouseDeduction2026(9000000, young), 380000);
    EXPECT_EQ(etax::spouseDeduction2026(9500000, young), 260000);
    EXPECT_EQ(etax::spouseDeduction2026(9500001, young), 130000);
    young["legal_marriage"] = false;
    EXPECT_EQ(refusalOf<std::exception>([&] { etax::spouseDeduction2026(0, young); }),
              "Cônjuge não elegível ou dedução especial de cônjuge ainda não implementada.");
    // A child passed as the spouse is refused for the relation, with a different message from that
    // for an ineligible spouse.
    EXPECT_EQ(refusalOf<std::exception>([&] { etax::spouseDeduction2026(0, member("c", "子", "2000-01-01")); }),
              "Relação incompatível com cônjuge.");
}

} // namespace
