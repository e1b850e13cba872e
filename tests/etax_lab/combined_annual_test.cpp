/*
 * Tests the combined annual return at three levels: the 2026 lookup tables called directly, the
 * settlement step run on a hand-set ReturnState, and the whole CombinedAnnualEngine run on fixture
 * returns. Table and settlement refusals arrive as exceptions and are read with formatRefusal,
 * whereas the engine reports its refusals as issues in an ExpandedResult. The file also registers
 * the engine by name for the golden case runner. Engine tests start from a combinedReturn, change
 * a few keys and go through run, often by way of issueOf.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/combined_annual.h"
#include "etax_lab/combined_stages.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/combined_return_fixture.h"

namespace etax {
namespace {

using core::Json;
using testing::CombinedReturn;
using testing::combinedReturn;
using testing::formatRefusal;

// A missing key or a value that is not a boolean reads as false, so a golden case has to switch on
// each rule set it wants.
bool flagOf(const Json& input, const char* key) {
    const Json& value = core::valueAt(input, key);
    return value.is_boolean() && value.get<bool>();
}

// Input: {"business", "base", "details", "extra", "rules18845", "rules18846", "rules18850", "rules18852"}.
TOLVEK_REGISTER_CASE("CombinedAnnualEngine.evaluate", [](const Json& in) {
    return CombinedAnnualEngine()
        .evaluate(core::valueAt(in, "business"), core::valueAt(in, "base"), core::valueAt(in, "details"),
                  core::valueAt(in, "extra"), flagOf(in, "rules18845"), flagOf(in, "rules18846"),
                  flagOf(in, "rules18850"), flagOf(in, "rules18852"))
        .toJson();
});

// Passes the return's own rule switches along, so a test turns a revision off by changing the
// fixture and not the call.
ExpandedResult run(const CombinedReturn& r) {
    return CombinedAnnualEngine().evaluate(r.business, r.base, r.details, r.extra, r.rules18845, r.rules18846,
                                           r.rules18850, r.rules18852);
}

// Also checks the shape of a refusal: exactly one issue and no values, so that no partial result
// comes with it. An accepted return gives "<accepted>", which lets one table hold both outcomes.
std::string issueOf(const CombinedReturn& r) {
    const ExpandedResult result = run(r);
    if (result.allowed()) return "<accepted>";
    EXPECT_EQ(result.issues().size(), 1u);
    EXPECT_TRUE(result.values().empty());
    return result.issues().front();
}

// Gives -1 for a missing key, which keeps it distinct from a key written with the value 0.
std::int64_t valueOf(const ExpandedResult& result, const char* key) {
    const Json* value = core::find(result.values(), key);
    return value ? value->get<std::int64_t>() : -1;
}

// One table row: the input amount and the result expected for it.
struct Edge {
    std::int64_t in;
    std::int64_t out;
};

TEST(CombinedReturnTables, SalaryIncomeAtEveryBracketEdge) {
    // Between edges the result can stay flat: 2,196,000 and 2,199,999 both give 1,456,000. In the
    // higher brackets the salary is first brought down to a multiple of 4,000, so 3,599,999 counts
    // as 3,596,000, and 70 percent of that less 80,000 is 2,437,200.
    const std::vector<Edge> edges = {
        {0, 0},           {740999, 0},        {741000, 1000},     {2190999, 1450999}, {2191000, 1451000},
        {2192999, 1451000}, {2193000, 1453000}, {2195999, 1453000}, {2196000, 1456000}, {2199999, 1456000},
        {2200000, 1460000}, {3599999, 2437200}, {3600000, 2440000}, {6599999, 4836800}, {6600000, 4840000},
        {8500000, 6550000}, {8500001, 6550001},
    };
    for (const Edge& e : edges) {
        EXPECT_EQ(combined::salaryIncome2026(e.in, true), e.out) << e.in;
    }
    // The flag matters only above 8,500,000. With false the limit itself still passes, and one yen
    // more is refused instead of being computed.
    EXPECT_EQ(combined::salaryIncome2026(8500000, false), 6550000);
    EXPECT_EQ(formatRefusal([] { combined::salaryIncome2026(8500001, false); }),
              "Salário acima de 8,5 milhões: ajuste de renda ainda não implementado.");
}

TEST(CombinedReturnTables, SpecialSpouseByBothIncomes) {
    // Each spouse-income row at its upper edge and one yen above the row
    // before, in each of the three taxpayer columns and just past them.
    const std::vector<std::int64_t> rowEdges = {950000, 1000000, 1050000, 1100000, 1150000,
                                                1200000, 1250000, 1300000, 1330000};
    const std::vector<std::vector<std::int64_t>> amounts = {
        {380000, 260000, 130000}, {360000, 240000, 120000}, {310000, 210000, 110000},
        {260000, 180000, 90000},  {210000, 140000, 70000},  {160000, 110000, 60000},
        {110000, 80000, 40000},   {60000, 40000, 20000},    {30000, 20000, 10000}};
    const std::vector<std::vector<std::int64_t>> columns = {{-5000, 9000000}, {9000001, 9500000}, {9500001, 10000000}};
    for (std::size_t row = 0; row < rowEdges.size(); ++row) {
        // The first row has no row before it. Its lower end is 620,001 because 620,000 is already
        // outside the table, as the last loop checks.
        const std::int64_t low = row == 0 ? 620001 : rowEdges[row - 1] + 1;
        for (std::size_t column = 0; column < 3; ++column) {
            for (std::int64_t taxpayer : columns[column]) {
                for (std::int64_t spouse : {low, rowEdges[row]}) {
                    EXPECT_EQ(combined::specialSpouseAmount2026(taxpayer, spouse), amounts[row][column])
                        << taxpayer << " / " << spouse;
                }
            }
        }
        // A taxpayer above 10,000,000 gets an amount of 0, not a refusal. Only the spouse's income
        // can fall outside the table.
        EXPECT_EQ(combined::specialSpouseAmount2026(10000001, rowEdges[row]), 0);
    }
    for (std::int64_t outside : {620000, 1330001}) {
        EXPECT_EQ(formatRefusal([&] { combined::specialSpouseAmount2026(5000000, outside); }),
                  "Renda fora da dedução especial de cônjuge 2026.");
    }
}

TEST(CombinedReturnTables, SpecialRelativeByIncome) {
    // Pairs of neighbouring incomes fix each step: 850,000 still gives 630,000, and one yen more
    // gives 610,000.
    const std::vector<Edge> edges = {
        {620001, 630000}, {850000, 630000}, {850001, 610000}, {900000, 610000}, {900001, 510000},
        {950000, 510000}, {950001, 410000}, {1000000, 410000}, {1000001, 310000}, {1050000, 310000},
        {1050001, 210000}, {1100000, 210000}, {1100001, 110000}, {1150000, 110000}, {1150001, 60000},
        {1200000, 60000}, {1200001, 30000}, {1230000, 30000},
    };
    for (const Edge& e : edges) EXPECT_EQ(combined::specialRelativeAmount2026(e.in), e.out) << e.in;

    // Only income and birth date vary, so these two alone decide between acceptance and refusal
    // below.
    const auto relative = [](std::int64_t income, const char* birth) {
        return testing::familyMember("r1", "子", birth, income);
    };
    EXPECT_EQ(combined::specialRelative2026(relative(850000, "2006-05-05")), 630000);
    const std::string refused = "Elegibilidade de 特定親族特別控除 não comprovada.";
    // Two people fail by income, at 620,000 and 1,230,001, each one yen outside the table. The
    // other two have a fitting income but fail by age at the end of 2026: born in January 2008 is
    // too young at 18, and born in January 2003 is too old at 23.
    for (const Json& person : {relative(620000, "2006-05-05"), relative(1230001, "2006-05-05"),
                               relative(900000, "2008-01-02"), relative(900000, "2003-01-02")}) {
        EXPECT_EQ(formatRefusal([&] { combined::specialRelative2026(person); }), refused) << person.dump();
    }
}

TEST(CombinedReturnTables, NewLifeInsuranceByPaidAmount) {
    struct LifeEdge {
        std::int64_t paid;
        bool child;
        std::int64_t amount;
    };
    // Above the first limit half of the payment counts, then a quarter, up to a cap. Without a
    // child 20,002 gives 10,001 plus 10,000, and 40,004 gives 10,001 plus 20,000. With a child the
    // limits are 30,000, 60,000 and 120,000, and the cap rises from 40,000 to 60,000. The payments
    // are picked so that the results are whole yen.
    const std::vector<LifeEdge> edges = {
        {0, false, 0},          {20000, false, 20000},  {20002, false, 20001},  {40000, false, 30000},
        {40004, false, 30001},  {50000, false, 32500},  {80000, false, 40000},  {80001, false, 40000},
        {30000, true, 30000},   {30002, true, 30001},   {50000, true, 40000},   {60000, true, 45000},
        {60004, true, 45001},   {120000, true, 60000},  {120001, true, 60000},
    };
    for (const LifeEdge& e : edges) {
        EXPECT_EQ(combined::newLifeDeduction2026(e.paid, e.child, false), e.amount) << e.paid;
    }
    // A quarter of 50,001 is 12,500.25, so the deduction would be 32,500.25. The last argument
    // allows rounding this up to 32,501; without it the fraction is refused.
    EXPECT_EQ(combined::newLifeDeduction2026(50001, false, true), 32501);
    EXPECT_EQ(formatRefusal([] { combined::newLifeDeduction2026(50001, false, false); }),
              "Fração de iene no seguro de vida: arredondamento ainda não comprovado.");
}

TEST(CombinedReturnTables, EarthquakeMedicalAndDisability) {
    EXPECT_EQ(combined::earthquakeDeduction2026(49999, 0, false), 49999);
    EXPECT_EQ(combined::earthquakeDeduction2026(60000, 0, false), 50000);
    EXPECT_EQ(combined::earthquakeDeduction2026(0, 20000, false), 15000);
    // The two parts are 40,000 and 15,000. Their sum of 55,000 is cut to the joint cap of 50,000.
    EXPECT_EQ(combined::earthquakeDeduction2026(40000, 20000, false), 50000);

    // The threshold is 5 percent of income, never below 0 nor above 100,000: 1,999,980 gives
    // 99,999. For 1,999,990 it would be 99,999.5, and the half yen is refused instead of rounded.
    const std::vector<Edge> thresholds = {{-1, 0}, {0, 0}, {20, 1}, {1999980, 99999}, {2000000, 100000},
                                          {5000001, 100000}};
    for (const Edge& e : thresholds) EXPECT_EQ(combined::medicalThreshold2026(e.in), e.out) << e.in;
    EXPECT_EQ(formatRefusal([] { combined::medicalThreshold2026(1999990); }),
              "Limiar médico com fração de iene: arredondamento não comprovado.");

    EXPECT_EQ(combined::taxpayerDisabilityAmount2026("special"), 400000);
    EXPECT_EQ(combined::taxpayerDisabilityAmount2026("ordinary"), 270000);
    EXPECT_EQ(combined::familyDisabilityAmount2026({{"disability_kind", "special"}, {"cohabiting_special", true}}),
              750000);
    EXPECT_EQ(combined::familyDisabilityAmount2026({{"disability_kind", "special"}, {"cohabiting_special", false}}),
              400000);
    // Living together is asked only for the special kind, so the ordinary kind works without the
    // cohabiting_special key.
    EXPECT_EQ(combined::familyDisabilityAmount2026({{"disability_kind", "ordinary"}}), 270000);
}

// The settlement from hand-set incomes and deductions.
struct Settled {
    std::int64_t ordinary = 0;
    std::int64_t shortTerm = 0;
    std::int64_t longTerm = 0;
    std::int64_t deductions = 0; // carried in the casualty deduction, which adds as it is
    std::int64_t withholding = 0;
    // This has no effect on settle by itself. The amount must also be given to settlementDetails,
    // since the tax step takes prepayments from the details.
    std::int64_t prepayments = 0;
    // Null leaves the shares that ReturnState starts with.
    Json shares = nullptr;
};

// Fills in only what the earlier stages would have left in the state, then runs taxAndSettlement
// alone. All four rule switches are on.
combined::ReturnState settle(const Settled& in, const Json& details) {
    // Static, so that it outlives the returned state.
    static const Json empty = Json::object();
    combined::ReturnState s(empty, empty, details, empty, true, true, true, true);
    s.pension = {{"pension_social", 0}, {"pension_withholding", 0}};
    s.totalIncome = 30000000; // basic deduction 0
    s.ordinaryAfterCarry = in.ordinary;
    s.shortAfterCarry = in.shortTerm;
    s.longAfterCarry = in.longTerm;
    s.casualtyDeduction = in.deductions;
    s.withholdingTotal = in.withholding;
    if (!in.shares.is_null()) s.shares = in.shares;
    combined::taxAndSettlement(s);
    return s;
}

Json settlementDetails(std::int64_t prepayments, bool notified = true) {
    return {{"prepayments", prepayments}, {"prepayment_notified", notified}};
}

TEST(CombinedReturnSettlement, DeductionsSpreadInOrderAndTaxesPerKind) {
    const Json details = settlementDetails(0);
    // 5,000,500 less 1,000,000 is 4,000,500, and the taxable amount drops the part below 1,000.
    const auto ordinary = settle({.ordinary = 5000500, .deductions = 1000000}, details);
    EXPECT_EQ(ordinary.ordinaryTaxable, 4000000);

    // Ordinary income uses up 800,000 of the deductions, and the other 500,000 reduces the
    // short-term gain to 1,500,000. Tax on that at 30 percent is 450,000.
    const auto shortTerm = settle({.ordinary = 800000, .shortTerm = 2000000, .deductions = 1300000}, details);
    EXPECT_EQ(shortTerm.ordinaryTaxable, 0);
    EXPECT_EQ(shortTerm.shortTaxable, 1500000);
    EXPECT_EQ(shortTerm.separateTax, 450000);

    // The gain is cut to 3,333,000 before the 15 percent is taken, which gives 499,950.
    const auto longTerm = settle({.longTerm = 3333333}, details);
    EXPECT_EQ(longTerm.longTaxable, 3333000);
    EXPECT_EQ(longTerm.separateTax, 499950);

    // What the long-term income leaves of the deductions goes to the dividends first.
    const Json shares = {{"dividend_after_carry", 300000}, {"unlisted_income", 200000},
                         {"listed_after_carry", 100000}, {"withholding", 0}};
    // Long-term income absorbs 100,000 of the 350,000, and the remaining 250,000 brings the
    // dividends down to 50,000. Unlisted and listed income together stay at 300,000. Both are
    // taxed at 15 percent.
    const auto s = settle({.longTerm = 100000, .deductions = 350000, .shares = shares}, details);
    EXPECT_EQ(s.longTaxable, 0);
    EXPECT_EQ(s.dividendTaxable, 50000);
    EXPECT_EQ(s.shareTaxable, 300000);
    EXPECT_EQ(s.dividendTax, 7500);
    EXPECT_EQ(s.shareTax, 45000);
}

TEST(CombinedReturnSettlement, ALossOfOneKindNeverTurnsIntoATaxOrADeduction) {
    // A negative amount of one kind must neither give a negative taxable
    // amount or tax, nor enlarge the deductions left for the next kind.
    const Json details = settlementDetails(0);
    const Json shares = {{"dividend_after_carry", -5000}, {"unlisted_income", -7000},
                         {"listed_after_carry", 0}, {"withholding", 0}};
    // Only the long-term gain is positive, so it alone takes the 400,000 of deductions. The
    // 600,000 left is taxed at 15 percent, and this 90,000 must be the whole income tax.
    const auto s = settle({.ordinary = -2000000, .shortTerm = -1500, .longTerm = 1000000, .deductions = 400000,
                     .shares = shares},
                    details);
    EXPECT_EQ(s.ordinaryTaxable, 0);
    EXPECT_EQ(s.shortTaxable, 0);
    EXPECT_EQ(s.longTaxable, 600000);
    EXPECT_EQ(s.dividendTaxable, 0);
    EXPECT_EQ(s.shareTaxable, 0);
    EXPECT_EQ(s.separateTax, 90000);
    EXPECT_EQ(s.shareTax, 0);
    EXPECT_EQ(s.dividendTax, 0);
    EXPECT_EQ(s.incomeTax, 90000);
}

TEST(CombinedReturnSettlement, SurtaxRoundingAndBalance) {
    struct Case {
        const char* name;
        Settled in;
        std::int64_t incomeTax, surtax, declaration, payable, refund;
    };
    // The surtax is 2.1 percent with fractions dropped: 950 gives 19.95, hence 19. A positive tax
    // due is cut to hundreds, so 969 becomes 900. In the third row 13,000 plus 273 less 928
    // withheld is 12,345, declared as 12,300, and 10,000 prepaid leaves 2,300. A negative balance
    // is not rounded, so the 12,345 withheld comes back in full.
    const std::vector<Case> cases = {
        {"950 of income tax gives 19", {.ordinary = 19000}, 950, 19, 900, 900, 0},
        {"1,000 gives 21", {.ordinary = 20000}, 1000, 21, 1000, 1000, 0},
        {"a due of 12,345 less 10,000 prepaid", {.ordinary = 260000, .withholding = 928, .prepayments = 10000},
         13000, 273, 12300, 2300, 0},
        {"withholding above the tax is refunded exactly", {.withholding = 12345}, 0, 0, -12345, 0, 12345},
        {"prepayments above the declaration tax", {.ordinary = 100000, .withholding = 105, .prepayments = 8000},
         5000, 105, 5000, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const combined::ReturnState s = settle(c.in, settlementDetails(c.in.prepayments));
        EXPECT_EQ(s.incomeTax, c.incomeTax);
        EXPECT_EQ(s.reconstructionTax, c.surtax);
        EXPECT_EQ(s.declarationTax, c.declaration);
        EXPECT_EQ(s.payable, c.payable);
        EXPECT_EQ(s.refund, c.refund);
    }
    const std::string refused = "Antecipação/arredondamento fora do recorte comprovado.";
    // A prepayment of 30,050, which is not a multiple of 100, gets the same refusal as the one
    // below that is not marked as notified, even though its amount is 0.
    EXPECT_EQ(formatRefusal([] { settle({.prepayments = 30050}, settlementDetails(30050)); }), refused);
    EXPECT_EQ(formatRefusal([] { settle({}, settlementDetails(0, false)); }), refused);
}

TEST(CombinedAnnualEngine, SalaryWithSideBusiness) {
    CombinedReturn r = combinedReturn(1200000, 200000);
    r.extra["salaries"] = Json::array({testing::salarySlip("s1", 5000000, 120000, 700000)});
    const ExpandedResult result = run(r);
    ASSERT_TRUE(result.allowed()) << result.issues().front();
    // Business gives 1,000,000 and salary 3,560,000, in total 4,560,000. Less 1,740,000 of
    // deductions, 2,820,000 is taxable, and 10 percent less 97,500 is 184,500. The surtax of
    // 3,874.5 loses its fraction. Tax and surtax less 120,000 withheld leave 68,374, which is
    // declared as 68,300.
    testing::expectSubset(result.values(),
                          {{"business_income", 1000000}, {"salary_income", 3560000}, {"salary_deduction", 1440000},
                           {"total_income", 4560000}, {"social_deduction", 700000}, {"payroll_social", 700000},
                           {"total_deductions", 1740000}, {"taxable_income", 2820000}, {"income_tax", 184500},
                           {"reconstruction_tax", 3874}, {"withholding", 120000}, {"declaration_tax", 68300},
                           {"payable", 68300}});
    // Without a shares section or disposals their keys must be absent, not written as zero.
    EXPECT_EQ(core::find(result.values(), "stock_taxable"), nullptr);
    EXPECT_EQ(core::find(result.values(), "separate_short_gain"), nullptr);
}

TEST(CombinedAnnualEngine, RefusesContractsItDoesNotKnow) {
    struct Case {
        const char* name;
        // Makes the case's change to a fresh, otherwise acceptable return, so the issue can only
        // come from that change.
        std::function<void(CombinedReturn&)> change;
        std::string issue;
    };
    const std::string contract = "Contrato combinado incompleto ou campo desconhecido.";
    const std::string medical = "Aplicabilidade médica desconhecida/contraditória.";
    const std::string rubrics = "Rubricas adicionais desconhecidas/ausentes.";
    const std::vector<Case> cases = {
        {"loss_profile is admitted", [](CombinedReturn& r) { r.extra["loss_profile"] = Json::object(); }, "<accepted>"},
        {"an unknown key", [](CombinedReturn& r) { r.extra["bonus"] = 1; }, contract},
        {"a required key missing", [](CombinedReturn& r) { r.extra.erase("under16"); }, contract},
        {"disposals before their revision",
         [](CombinedReturn& r) {
             // The disposal_year key goes with rules18850, so with that switch off it counts as an
             // unknown field.
             r.rules18850 = false;
             r.extra["disposal_year"] = Json::object();
         },
         contract},
        {"extensions before their revision", [](CombinedReturn& r) { r.rules18852 = false; }, contract},
        {"slips not all complete", [](CombinedReturn& r) { r.extra["all_slips_complete"] = nullptr; },
         "Comprovantes anuais/deduções pessoais incompletos."},
        {"medical applicability as a text", [](CombinedReturn& r) { r.extra["medical_applicable"] = "true"; }, medical},
        {"medical section without applicability",
         [](CombinedReturn& r) { r.extra["medical"] = testing::medicalSection(Json::array()); }, medical},
        {"special spouse applicable without a spouse",
         [](CombinedReturn& r) { r.extra["special_spouse_applicable"] = true; },
         "Aplicabilidade de cônjuge especial desconhecida/contraditória."},
        {"nine rubrics", [](CombinedReturn& r) { r.extra["extra_expenses"].erase("shipping"); }, rubrics},
        {"an eleventh rubric", [](CombinedReturn& r) { r.extra["extra_expenses"]["fuel"] = 0; }, rubrics},
        {"an extension outside the table",
         [](CombinedReturn& r) { r.extra["extensions2026"]["crypto"] = Json::array(); },
         "Modalidade adicional ainda não implementada; nenhum valor será ignorado."},
        {"a loss before revision 18846",
         [](CombinedReturn& r) {
             // Expenses of 300,000 against revenue of 100,000 make a loss of 200,000. The whole
             // return is replaced here, so the switch has to be turned off afterwards.
             r = combinedReturn(100000, 300000);
             r.rules18846 = false;
         },
         "Prejuízo líquido após compensação: quarta tabela e regras de transporte ainda pendentes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombinedReturn r = combinedReturn();
        c.change(r);
        EXPECT_EQ(issueOf(r), c.issue);
    }
}

TEST(CombinedAnnualEngine, RowPagesReportTheSecondLayersIssues) {
    CombinedReturn r = combinedReturn();
    Json rows = Json::array();
    // Each row has its own id, as duplicates are refused. Seven rows of 1,000 must add up to
    // 7,000, which shows that none is lost or counted twice when the rows are split into pages.
    for (int i = 1; i <= 7; ++i) {
        rows.push_back({{"id", "s" + std::to_string(i)}, {"kind", "国民年金"}, {"year", 2026}, {"actually_paid", true},
                        {"eligible", true}, {"in_business_expenses", false}, {"certificate_confirmed", true},
                        {"paid_via_gensen", false}, {"already_in_other_claim", false}, {"paid", 1000}});
    }
    r.details["social"] = rows;
    const ExpandedResult fine = run(r);
    ASSERT_TRUE(fine.allowed()) << fine.issues().front();
    EXPECT_EQ(valueOf(fine, "social_deduction"), 7000);

    // Only the last row is made wrong, so an issue found there must still reach the final result.
    r.details["social"][6]["year"] = 2025; // the third page
    EXPECT_EQ(issueOf(r), "Contribuição social desconhecida, duplicada ou não comprovada.");
}

TEST(CombinedAnnualEngine, SharesSectionWritesItsKeysEvenWhenAllZero) {
    CombinedReturn r = combinedReturn(3000000, 1000000);
    // The section is only confirmed and holds no amounts, yet its presence is what makes the stock
    // keys appear.
    r.extra["extensions2026"]["investments"] = {{"confirmed", true}};
    const ExpandedResult result = run(r);
    ASSERT_TRUE(result.allowed()) << result.issues().front();
    for (const char* key : {"stock_general_revenue", "stock_listed_revenue", "stock_dividend_revenue",
                            "stock_general_income", "stock_listed_income", "stock_dividend_income", "stock_taxable",
                            "stock_dividend_taxable", "stock_tax", "stock_dividend_tax", "stock_carry_used",
                            "stock_dividend_carry_used", "stock_carry_forward", "stock_account_withholding",
                            "stock_withholding"}) {
        // Since valueOf gives -1 for a missing key, comparing with 0 also proves that the key was
        // written.
        EXPECT_EQ(valueOf(result, key), 0) << key;
    }
    EXPECT_EQ(valueOf(result, "ordinary_total_income"), 2000000);
}

TEST(CombinedAnnualEngine, LeavesTheCallersMapsAsGiven) {
    CombinedReturn r = combinedReturn(1200000, 200000);
    // Adds a worker so that the details hold a nested list, which a shallow change by the engine
    // would also alter.
    r.details["workers"] = Json::array({testing::familyMember("w1", "子", "2000-01-05")});
    r.extra["extensions2026"]["aoiro"] = Json::object(); // refused later; the copy is made first
    const CombinedReturn before = r;
    // The result is ignored, because only the state of the maps afterwards matters here.
    run(r);
    EXPECT_EQ(core::compactJson(r.details), core::compactJson(before.details));
    EXPECT_EQ(core::compactJson(r.extra), core::compactJson(before.extra));
    EXPECT_EQ(core::compactJson(r.business), core::compactJson(before.business));
}

TEST(CombinedAnnualEngine, MoneyBeyondFifteenDigitsIsTheOnlyIssue) {
    CombinedReturn r = combinedReturn();
    // With sixteen digits this is one above the largest amount allowed. The engine must turn the
    // money-limit exception into an ordinary issue, made of the code, a colon and the message, and
    // issueOf checks that it stands alone with no values beside it.
    r.details["prepayments"] = 1000000000000000;
    EXPECT_EQ(issueOf(r), "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado.");
}

} // namespace
} // namespace etax
