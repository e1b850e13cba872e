/*
 * Checks the 2026 income rules on plain JSON and integers: year-end age, rounding, pension income,
 * the salary adjustment with its family conditions, and the self-medication deduction. Builders
 * such as pension(), person(), receipt() and medication() give complete input, and a case patches
 * in the one answer it is about. formatRefusal() turns a call into text, either the message of the
 * refusal or "<accepted>", so good and bad input share one table. Where input breaks several
 * rules, the expected message also fixes which check comes first. Three of the functions are
 * registered by name as well, to be run on a JSON input.
 */
#include "etax_lab/extended_income_2026.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;
using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Input: {"rows", "age", "other_income"}.
TOLVEK_REGISTER_CASE("assessPensions2026", [](const Json& input) {
    // The rows are passed on as they are found, while age and other_income must be integers before
    // the assessment starts.
    return assessPensions2026(valueAt(input, "rows"), core::requireInt(input, "age"),
                              core::requireInt(input, "other_income"));
});
// Input: the salary-adjustment map.
TOLVEK_REGISTER_CASE("salaryAdjustmentPersons2026",
                     [](const Json& input) { return salaryAdjustmentPersons2026(input); });
// Input: the self-medication map.
TOLVEK_REGISTER_CASE("selfMedication2026", [](const Json& input) { return selfMedication2026(input); });

// The age is the one held at the end of 2026, and a year of age is complete on the day before the
// birthday. Someone born on 2004-01-01 therefore turns 23 on 2026-12-31, while a birth one day
// later still counts as 22.
TEST(FiscalAge2026, EndOfYearAge) {
    EXPECT_EQ(fiscalAge2026("2004-01-01"), 23);
    EXPECT_EQ(fiscalAge2026("2004-01-02"), 22);
    EXPECT_EQ(fiscalAge2026("1900-01-01"), 127);
    EXPECT_EQ(fiscalAge2026("2026-12-31"), 0);
    // In turn: before 1900, after the tax year, a 29 February in a year that is not a leap year, a
    // month without its leading zero, and a date with a time attached. The text must be exactly a
    // calendar date.
    for (const char* birth : {"1899-12-31", "2027-01-01", "2026-02-29", "2004-1-02", "2004-01-02T00:00:00"}) {
        SCOPED_TRACE(birth);
        EXPECT_EQ(formatRefusal([&] { fiscalAge2026(birth); }), "Data de nascimento inválida.");
    }
}

TEST(FiscalRatio, TruncatesOrRoundsUp) {
    // 10 × 3 / 4 is 7.5, which gives 7 by default and 8 when rounding up. The exact 12 × 3 / 4
    // stays 9, so rounding up must not simply add one.
    EXPECT_EQ(fiscalRatio(10, 3, 4), 7);
    EXPECT_EQ(fiscalRatio(10, 3, 4, true), 8);
    EXPECT_EQ(fiscalRatio(12, 3, 4, true), 9);
    // Needs whole-number arithmetic: the exact quotient is 949,999,999,999,999.05, and the product
    // before the division still fits in 64 bits.
    EXPECT_EQ(fiscalRatio(999999999999999, 95, 100), 949999999999999);
    for (const auto& [a, b, c] : std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{
             {-1, 1, 1}, {1, -1, 1}, {1, 1, 0}, {1, 1, -1}}) {
        EXPECT_EQ(formatRefusal([&] { fiscalRatio(a, b, c); }), "Parcela monetária inválida.");
    }
    // A result beyond 64 bits is reported with another exception type than the invalid arguments
    // above.
    EXPECT_THROW(fiscalRatio(INT64_MAX, 2, 1), Koa110Exception);
}

TEST(PublicPensionIncome2026, DeductionTable) {
    struct Case {
        std::int64_t gross;
        std::int64_t age;
        std::int64_t other;
        std::int64_t expected;
    };
    // The pairs sit on both sides of each bracket edge, where the formula changes. Under 65 the
    // deduction is at least 600,000, so 1,299,999 leaves 699,999; from 65 it is at least
    // 1,100,000. Above those edges the income is 75% less 275,000, then 85% less 685,000, then 95%
    // less 1,455,000: 4,100,000 gives 3,485,000 − 685,000 = 2,800,000. From 10,000,000 the
    // deduction stays at 1,955,000. Other income above 10,000,000 lowers the deduction by 100,000,
    // and above 20,000,000 by 200,000; the limits themselves still belong to the lower step.
    const std::vector<Case> cases = {
        {1299999, 64, 0, 699999},      {1300000, 64, 0, 700000},       {500000, 64, 0, 0},
        {3299999, 65, 0, 2199999},     {3300000, 65, 0, 2200000},      {4099999, 65, 0, 2799999},
        {4100000, 65, 0, 2800000},     {7699999, 65, 0, 5859999},      {7700000, 65, 0, 5860000},
        {9999999, 65, 0, 8044999},     {10000000, 65, 0, 8045000},     {10000000, 30, 10000000, 8045000},
        {10000000, 30, 10000001, 8145000}, {10000000, 30, 20000000, 8145000}, {10000000, 30, 20000001, 8245000},
        {0, 126, 0, 0},                {0, 70, 30000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gross) + " at " + std::to_string(c.age) + " with " + std::to_string(c.other));
        EXPECT_EQ(publicPensionIncome2026(c.gross, c.age, c.other), c.expected);
    }
    EXPECT_EQ(formatRefusal([] { publicPensionIncome2026(0, 127, 0); }), "Idade inválida.");
    EXPECT_EQ(formatRefusal([] { publicPensionIncome2026(0, -1, 0); }), "Idade inválida.");
    // Both arguments are invalid here, and the message shows that the amount is checked before the
    // age.
    EXPECT_EQ(formatRefusal([] { publicPensionIncome2026(-1, 127, 0); }),
              "Ienes inteiros não negativos explicitamente informados são obrigatórios.");
}

// Holds the answers that all kinds share; what a kind needs in addition comes in through patch,
// which also overrides the defaults. Payer and address are the same for each row, so rows with
// equal amounts can collide in the duplicate check.
Json pension(const std::string& id, const std::string& kind, std::int64_t gross, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"year", 2026}, {"certificate_confirmed", true}, {"included_elsewhere", false},
                    {"payer", "Instituto"}, {"address", "Tóquio"}, {"gross", gross}, {"tax", 0}, {"social", 0},
                    {"social_excluded_from_other_claims", true}, {"kind", kind}},
                   patch);
}

// An inherited fixed annuity of 120,000 a year (taxable 63,996, income 15,999).
Json inheritedPension(const std::string& id, const Json& patch = Json::object()) {
    // The contract pays 1,200,000 over 120 months, so the 12 months in payments make 120,000 and
    // must agree with the gross. Premiums of 900,000 against 1,200,000 are 75%, which leaves a
    // quarter of the taxable 63,996 as income: 15,999.
    return pension(id, "inherited", 120000,
                   patched({{"contract_reference", "APL-1"}, {"inherited_right_confirmed", true},
                            {"start_date", "2020-04-01"}, {"inheritance_law", "new"}, {"annuity_kind", "fixed"},
                            {"contract_total", 1200000}, {"contract_premiums_total", 900000},
                            {"premium_payment_total", 1200000}, {"premium_allocation_confirmed", true},
                            {"inheritance_valuation", 720000}, {"inherited_calculation", "contract"},
                            {"contract_terms_confirmed", true}, {"term_months", 120},
                            {"payments", {{{"date", "2026-04-01"}, {"months", 12}, {"amount", 120000}}}}},
                           patch));
}

// The income of such a row is the gross less the attributable premiums, so premiums may reach the
// gross but not exceed it.
Json privatePension(const std::string& id, std::int64_t gross, std::int64_t premiums, const Json& patch = Json::object()) {
    return pension(id, "private", gross,
                   patched({{"attributable_premiums", premiums}, {"premiums_confirmed", true},
                            {"policyholder_is_recipient", true}},
                           patch));
}

TEST(AssessPensions2026, Totals) {
    // No rows still yield all eight keys with zeros. The comparison is made on text, so the order
    // of the keys is fixed too.
    EXPECT_EQ(core::compactJson(assessPensions2026(Json::array(), 0, 0)),
              R"({"pension_gross":0,"pension_income":0,"private_pension_gross":0,"private_pension_income":0,)"
              R"("inherited_pension_received":0,"inherited_pension_exempt":0,"pension_withholding":0,)"
              R"("pension_social":0})");
    // One row or more of each group: two public pensions from different payers, a private one, an
    // inherited one and an exempt survivor pension. The 800,000 of the last appears in no total,
    // but its social contribution does.
    const Json rows = Json::array(
        {pension("a", "public", 2000000, {{"tax", 10000}, {"social", 50000}}),
         pension("b", "public", 1500000, {{"payer", "Fundo"}}), privatePension("c", 2000000, 1500000, {{"tax", 3000}}),
         inheritedPension("d"), pension("e", "survivor", 800000, {{"exemption_confirmed", true}, {"social", 7000}})});
    const Json before = rows;
    // The private incomes (500,000 + 15,999) add to the other income, beyond 10,000,000.
    EXPECT_EQ(core::compactJson(assessPensions2026(rows, 66, 9500000)),
              R"({"pension_gross":3500000,"pension_income":2450000,"private_pension_gross":2063996,)"
              R"("private_pension_income":515999,"inherited_pension_received":120000,"inherited_pension_exempt":56004,)"
              R"("pension_withholding":13000,"pension_social":57000})");
    EXPECT_EQ(rows, before);
    // The same figures under another kind are not a duplicate.
    EXPECT_EQ(formatRefusal([] {
                  assessPensions2026(Json::array({pension("a", "public", 100), privatePension("b", 100, 0)}), 40, 0);
              }),
              "<accepted>");
}

TEST(AssessPensions2026, Refusals) {
    // Shared by the basic answers of a row. The repeated id comes with a different gross, so it is
    // refused for the id and not as a duplicate pension.
    const std::string confirm = "Confira ano, comprovante e duplicidade da pensão.";
    const std::string payer = "Informe pagador e endereço da pensão.";
    // A missing amount is refused and not read as zero. This also goes for attributable_premiums,
    // which gets this message and not the one about premiums.
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    // Public rows match on figures and payer even under different ids. Inherited rows match on the
    // contract alone: the second one has a gross of 1, which would also disagree with its
    // payments, so the duplicate check comes before the row's own rules.
    const std::string duplicate = "Pensão com o mesmo contrato ou com os mesmos valores e pagador já informada.";
    // Tax and social contribution are compared with the gross as a sum: 600 + 401 exceeds 1,000
    // although each part fits.
    const std::string withheld = "Retenções/contribuições da pensão inconsistentes ou duplicadas.";
    const std::string premiums = "Confirme a parcela de prêmios correspondente à pensão privada.";
    // An exempt pension needs its confirmation and must carry no tax. A social contribution is
    // allowed, as the survivor row in Totals shows.
    const std::string exempt = "Confirme a pensão isenta de sobrevivência/incapacidade.";
    const Json publicRow = pension("a", "public", 1000);
    struct Case {
        const char* name;
        std::vector<Json> rows;
        std::int64_t age;
        std::string expected;
    };
    // Where a case name says absent, the answer is patched with nullptr, and it is refused in the
    // same way as a wrong one: silence never counts as a confirmation. The last case has no rows
    // at all, so the age is checked even when there is no pension to assess.
    const std::vector<Case> cases = {
        {"repeated id", {publicRow, patched(publicRow, {{"gross", 1}})}, 70, confirm},
        {"year 2025", {patched(publicRow, {{"year", 2025}})}, 70, confirm},
        {"no certificate", {patched(publicRow, {{"certificate_confirmed", nullptr}})}, 70, confirm},
        {"included_elsewhere absent", {patched(publicRow, {{"included_elsewhere", nullptr}})}, 70, confirm},
        {"blank payer", {patched(publicRow, {{"payer", " "}})}, 70, payer},
        {"no address", {patched(publicRow, {{"address", nullptr}})}, 70, payer},
        {"social absent", {patched(publicRow, {{"social", nullptr}})}, 70, amount},
        {"inherited without contract", {inheritedPension("i", {{"contract_reference", ""}})}, 70,
         "Identifique o contrato da pensão herdada para impedir duplicidade."},
        {"same public figures and payer", {publicRow, patched(publicRow, {{"id", "b"}})}, 70, duplicate},
        {"same inherited contract", {inheritedPension("i"), inheritedPension("j", {{"gross", 1}})}, 70, duplicate},
        {"withholding beyond the gross", {patched(publicRow, {{"tax", 600}, {"social", 401}})}, 70, withheld},
        {"social claimed elsewhere", {patched(publicRow, {{"social_excluded_from_other_claims", false}})}, 70, withheld},
        {"private premiums absent", {privatePension("p", 100, 0, {{"attributable_premiums", nullptr}})}, 70, amount},
        {"private premiums unconfirmed", {privatePension("p", 100, 0, {{"premiums_confirmed", nullptr}})}, 70, premiums},
        {"private premiums paid by another", {privatePension("p", 100, 0, {{"policyholder_is_recipient", false}})}, 70,
         premiums},
        {"private premiums above the gross", {privatePension("p", 100, 101)}, 70, premiums},
        {"inherited row refused by its own rules", {inheritedPension("i", {{"gross", 120001}})}, 70,
         "Os pagamentos e bonificações não conferem com o valor bruto recebido."},
        {"unknown kind", {pension("x", "foreign", 100)}, 70,
         "Selecione pensão pública, privada, de sobrevivência ou incapacidade."},
        {"survivor pension unconfirmed", {pension("x", "survivor", 100)}, 70, exempt},
        {"disability pension with tax", {pension("x", "disability", 100, {{"exemption_confirmed", true}, {"tax", 1}})},
         70, exempt},
        {"age 127 without public pensions", {}, 127, "Idade inválida."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { assessPensions2026(Json(c.rows), c.age, 0); }), c.expected);
    }
}

TEST(SalaryAdjustments2026, Table) {
    struct Case {
        std::int64_t salary;
        std::int64_t salaryIncome;
        std::int64_t pensionIncome;
        bool qualifies;
        std::string expected;
    };
    // The family adjustment is 10% of the salary above 8,500,000, with the salary counted up to
    // 10,000,000: 12,000,000 gives 150,000. Fractions round up, so one yen above the edge gives 1.
    // The pension adjustment takes salary income and pension income at up to 100,000 each and
    // subtracts 100,000: 60,000 + 80,000 − 100,000 = 40,000. In the last row both apply, and
    // 7,050,000 − 50,000 − 100,000 leaves 6,900,000.
    const std::vector<Case> cases = {
        {9000000, 7050000, 0, true, R"({"salary_family_adjustment":50000,"salary_pension_adjustment":0,"salary_income":7000000})"},
        {12000000, 10050000, 0, true, R"({"salary_family_adjustment":150000,"salary_pension_adjustment":0,"salary_income":9900000})"},
        {8500000, 6550000, 0, true, R"({"salary_family_adjustment":0,"salary_pension_adjustment":0,"salary_income":6550000})"},
        {8500001, 6550001, 0, true, R"({"salary_family_adjustment":1,"salary_pension_adjustment":0,"salary_income":6550000})"},
        {9000000, 7050000, 0, false, R"({"salary_family_adjustment":0,"salary_pension_adjustment":0,"salary_income":7050000})"},
        {610000, 60000, 80000, false, R"({"salary_family_adjustment":0,"salary_pension_adjustment":40000,"salary_income":20000})"},
        {9000000, 7050000, 500000, true, R"({"salary_family_adjustment":50000,"salary_pension_adjustment":100000,"salary_income":6900000})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.salary);
        EXPECT_EQ(core::compactJson(salaryAdjustments2026(c.salary, c.salaryIncome, c.pensionIncome, c.qualifies)),
                  c.expected);
    }
}

// A child who qualifies without any patch: young enough, without income and living in Japan. The
// id is part of the name, so persons with different ids do not trip the check for equal name and
// birth.
Json person(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"same_household", true}, {"family_worker", false}, {"name", "Hana " + id},
                    {"income", 0}, {"birth", "2010-05-05"}, {"relation", "child"}, {"special_disability", false},
                    {"resident", true}},
                   patch);
}

Json adjustment(const std::vector<Json>& persons) {
    return {{"conditions_confirmed", true}, {"persons", persons}};
}

// A patch laid over person(): it turns the residence answer to abroad and adds the proofs that
// this then requires. A remittance of 0 is an explicit answer and is accepted for the child in
// ListedPersons.
const Json abroad = {{"resident", false},         {"foreign_reviewed", true},       {"relationship_document", true},
                     {"remittance_document", true}, {"translations_confirmed", true}, {"remittance_yen", 0},
                     {"country", "Brasil"},       {"paper_presentation_confirmed", true}};

TEST(SalaryAdjustmentFamily2026, Qualifying) {
    // Without a persons key there is simply nobody who qualifies, which is an answer and not a
    // refusal.
    EXPECT_FALSE(qualifyingSalaryFamily2026({{"conditions_confirmed", true}}));
    struct Case {
        const char* name;
        Json person;
        std::string expected;
    };
    const std::string fails =
        "O familiar não atende às condições do ajuste: confira a renda, a idade e a deficiência especial.";
    // The limits are an age below 23 at the end of the year and an income of up to 620,000, and
    // one birth day or one yen decides. Special disability replaces the age condition. The spouse
    // keeps the default birth of 2010, so the refusal comes from the relation: for a spouse, youth
    // does not help and only the disability does. The other relative passes on age, as a child
    // does.
    const std::vector<Case> cases = {
        {"a child of 22 with 620,000", person("c", {{"birth", "2004-01-02"}, {"income", 620000}}), "<accepted>"},
        {"a child of 23", person("c", {{"birth", "2004-01-01"}}), fails},
        {"a child with 620,001", person("c", {{"income", 620001}}), fails},
        {"a child of 23 with a special disability", person("c", {{"birth", "2003-05-05"}, {"special_disability", true}}),
         "<accepted>"},
        {"a spouse without a disability", person("s", {{"relation", "spouse"}, {"legal_marriage", true}}), fails},
        {"a spouse with a special disability",
         person("s", {{"relation", "spouse"}, {"legal_marriage", true}, {"special_disability", true}}), "<accepted>"},
        {"a relative", person("r", {{"relation", "other_relative"}, {"relation_label", "孫"}}), "<accepted>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inner EXPECT_TRUE matters: "<accepted>" alone would only show that nothing was
        // thrown, not that the family qualifies.
        EXPECT_EQ(formatRefusal([&] { EXPECT_TRUE(qualifyingSalaryFamily2026(adjustment({c.person}))); }), c.expected);
    }
}

TEST(SalaryAdjustmentFamily2026, ListedPersons) {
    const Json map = adjustment({person("c"), person("s", {{"relation", "spouse"}, {"legal_marriage", true},
                                                         {"special_disability", true}}),
                                 person("r", {{"relation", "other_relative"}, {"relation_label", "孫"}})});
    const Json before = map;
    const Json listed = salaryAdjustmentPersons2026(map);
    // The listed persons are changed copies; the map of the caller must stay as it was.
    EXPECT_EQ(map, before);
    ASSERT_EQ(listed.size(), 3u);
    // The relation becomes its Japanese label in place, and three keys are appended. Since
    // compactJson() is compared as text, they have to be set here in the same order as in the
    // result.
    Json expectedChild = person("c");
    expectedChild["relation"] = "子";
    expectedChild["adjustment_only"] = true;
    expectedChild["disabled"] = false;
    expectedChild["disability_kind"] = "none";
    EXPECT_EQ(core::compactJson(listed[0]), core::compactJson(expectedChild));
    expectSubset(listed[1], {{"relation", "配偶者"}, {"disabled", true}, {"disability_kind", "special"}});
    // For other relatives the label given by the user becomes the relation, and the original
    // relation_label is kept beside it.
    expectSubset(listed[2], {{"relation", "孫"}, {"relation_label", "孫"}});
    // A child abroad under 16 passes the checks of a relative abroad.
    EXPECT_EQ(salaryAdjustmentPersons2026(adjustment({patched(person("c"), abroad)})).size(), 1u);
}

TEST(SalaryAdjustmentFamily2026, Refusals) {
    // Covers the id, household, family worker and name answers. The repeated id has another name,
    // so the equal-person check cannot be what refuses it.
    const std::string incomplete = "Familiar do ajuste incompleto ou duplicado.";
    const Json spouse = person("s", {{"relation", "spouse"}, {"legal_marriage", true}, {"special_disability", true}});
    struct Case {
        const char* name;
        Json map;
        std::string expected;
    };
    // Each row breaks one rule and leaves the rest intact. An ideographic space counts as a blank
    // name, and 1.0 is refused as income because the amount must be an integer, even though its
    // value is whole. The second spouse gets a new id and name, so only the rule of one spouse is
    // left to refuse it. The last two cases separate the proofs for a relative abroad from the
    // confirmation that they were presented.
    const std::vector<Case> cases = {
        {"conditions not confirmed", {{"persons", Json::array()}}, "Confirme as condições do ajuste salarial."},
        {"persons not a list", {{"conditions_confirmed", true}, {"persons", "x"}}, "Lista explícita obrigatória, mesmo vazia."},
        {"repeated id", adjustment({person("a"), person("a", {{"name", "Outro"}})}), incomplete},
        {"other household", adjustment({person("a", {{"same_household", nullptr}})}), incomplete},
        {"family worker unanswered", adjustment({person("a", {{"family_worker", nullptr}})}), incomplete},
        {"blank name", adjustment({person("a", {{"name", "\u3000"}})}), incomplete},
        {"income as a real", adjustment({person("a", {{"income", 1.0}})}),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"birth of 1899", adjustment({person("a", {{"birth", "1899-12-31"}})}), "Data de nascimento inválida."},
        {"same name and birth", adjustment({person("a", {{"name", "Hana"}}), person("b", {{"name", "Hana"}})}),
         "A mesma pessoa foi informada duas vezes no ajuste salarial."},
        {"unknown relation", adjustment({person("a", {{"relation", "friend"}})}), "Parentesco do ajuste desconhecido."},
        {"spouse not married", adjustment({patched(spouse, {{"legal_marriage", nullptr}})}),
         "Confirme o casamento legal para o cônjuge do ajuste salarial."},
        {"relative without label", adjustment({person("a", {{"relation", "other_relative"}})}),
         "Informe o parentesco específico do familiar."},
        {"disability unanswered", adjustment({person("a", {{"special_disability", nullptr}})}),
         "Informe se há deficiência especial para o ajuste."},
        {"two spouses", adjustment({spouse, patched(spouse, {{"id", "t"}, {"name", "Outra"}})}),
         "Cônjuge informado mais de uma vez no ajuste salarial."},
        {"residence unanswered", adjustment({person("a", {{"resident", nullptr}})}),
         "Informe se o familiar reside no Japão."},
        {"abroad without proofs", adjustment({patched(person("a", {{"resident", false}}), Json::object())}),
         "Confirme parentesco, remessas individuais e traduções do familiar no exterior."},
        {"abroad, documents not presented", adjustment({patched(person("a"), patched(abroad, {{"paper_presentation_confirmed", nullptr}}))}),
         "Confirme a apresentação dos comprovantes do familiar no exterior."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { salaryAdjustmentPersons2026(c.map); }), c.expected);
    }
    // A birth that is not a text is malformed data, not a message for the user.
    EXPECT_THROW(qualifyingSalaryFamily2026(adjustment({person("a", {{"birth", 20100505}})})), core::TypeError);
}

// A purchase that passes each eligibility check. The year flag and the date are separate answers,
// and both have to fall in 2026.
Json receipt(const std::string& id, std::int64_t paid, std::int64_t compensated, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"year", 2026}, {"eligible_otc", true}, {"actually_paid", true},
                    {"same_household", true}, {"in_business_expenses", false}, {"product", "Xarope"},
                    {"provider", "Farmácia"}, {"date", "2026-03-10"}, {"paid", paid}, {"compensated", compensated}},
                   patch);
}

// Carries the four answers about the claim as a whole, next to the list of purchases.
Json medication(const std::vector<Json>& receipts, const Json& patch = Json::object()) {
    return patched({{"health_action_year", 2026}, {"health_action_confirmed", true},
                    {"receipts_retained_five_years", true}, {"exclusive_choice_confirmed", true},
                    {"receipts", receipts}},
                   patch);
}

TEST(SelfMedication2026, Deduction) {
    struct Case {
        const char* name;
        std::vector<Json> receipts;
        std::string expected;
    };
    // The deduction is paid less compensated less 12,000, never below zero; 100,000 paid reaches
    // 88,000. Compensation counts per receipt and only up to its price: 40,000 against 30,000
    // counts as 30,000, so the total is 31,000 and 55,000 − 31,000 − 12,000 leaves 12,000. Summed
    // without that limit it would be 41,000, and the surplus of one purchase would eat into
    // another.
    const std::vector<Case> cases = {
        {"capped at 88,000", {receipt("a", 100000, 0)},
         R"({"medical_paid":100000,"medical_compensated":0,"medical_threshold":12000,"medical_deduction":88000})"},
        {"above the threshold", {receipt("a", 15000, 0), receipt("b", 5000, 0)},
         R"({"medical_paid":20000,"medical_compensated":0,"medical_threshold":12000,"medical_deduction":8000})"},
        {"at the threshold", {receipt("a", 12000, 0)},
         R"({"medical_paid":12000,"medical_compensated":0,"medical_threshold":12000,"medical_deduction":0})"},
        {"compensation counts up to the price", {receipt("a", 30000, 40000), receipt("b", 25000, 1000)},
         R"({"medical_paid":55000,"medical_compensated":31000,"medical_threshold":12000,"medical_deduction":12000})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::compactJson(selfMedication2026(medication(c.receipts))), c.expected);
    }
}

TEST(SelfMedication2026, Refusals) {
    // One message for the four answers about the claim. They must be real booleans: the text
    // "true" is refused like a missing answer.
    const std::string confirm = "Confirme a medida preventiva de2026, comprovantes e escolha exclusiva da automedicação.";
    // Shared by the id, the year and the yes-or-no answers of a receipt. in_business_expenses must
    // be an explicit false, so leaving it out is refused just as true is.
    const std::string ineligible = "Compra OTC duplicada, não elegível ou já deduzida no livro.";
    // Also used for the date, which must exist in the calendar and lie in 2026: 2026-04-31 and
    // 2025-12-31 both fail, although the year flag of the receipt is correct.
    const std::string describe = "Informe produto, farmácia e data válida da compra.";
    const Json one = receipt("a", 1, 0);
    struct Case {
        const char* name;
        Json map;
        std::string expected;
    };
    // An empty list has its own message, since a claim without purchases cannot be chosen. A
    // missing compensated amount is refused as well, so a purchase without compensation has to say
    // 0.
    const std::vector<Case> cases = {
        {"health action of 2025", medication({one}, {{"health_action_year", 2025}}), confirm},
        {"health action unconfirmed", medication({one}, {{"health_action_confirmed", nullptr}}), confirm},
        {"receipts not kept", medication({one}, {{"receipts_retained_five_years", false}}), confirm},
        {"choice not exclusive", medication({one}, {{"exclusive_choice_confirmed", "true"}}), confirm},
        {"no receipts", medication({}), "Adicione ao menos uma compra elegível antes de escolher a automedicação."},
        {"repeated receipt", medication({one, one}), ineligible},
        {"receipt of 2025", medication({patched(one, {{"year", 2025}})}), ineligible},
        {"not an eligible medicine", medication({patched(one, {{"eligible_otc", nullptr}})}), ineligible},
        {"not paid", medication({patched(one, {{"actually_paid", false}})}), ineligible},
        {"other household", medication({patched(one, {{"same_household", nullptr}})}), ineligible},
        {"booked as an expense", medication({patched(one, {{"in_business_expenses", true}})}), ineligible},
        {"in_business_expenses absent", medication({patched(one, {{"in_business_expenses", nullptr}})}), ineligible},
        {"blank product", medication({patched(one, {{"product", " "}})}), describe},
        {"no provider", medication({patched(one, {{"provider", nullptr}})}), describe},
        {"date of 2025", medication({patched(one, {{"date", "2025-12-31"}})}), describe},
        {"date of a missing day", medication({patched(one, {{"date", "2026-04-31"}})}), describe},
        {"compensated absent", medication({patched(one, {{"compensated", nullptr}})}),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { selfMedication2026(c.map); }), c.expected);
    }
}

} // namespace
} // namespace etax
