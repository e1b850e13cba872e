/*
 * Checks how the 2026 result for listed shares sets sales, dividends and losses of earlier years
 * against one another. Two builders make a valid sale and a valid prior loss, and the cases patch
 * just the fields they are about. The sales are netted first; a net loss is set against the
 * dividends, while a gain and then the dividends draw on the prior lots, oldest first. Further
 * tests fix the key order of the result, the refusals, and that the prior losses passed in stay as
 * they were.
 */
#include "etax_lab/listed_securities_2026.h"

#include <gtest/gtest.h>

#include "etax_lab/calculator_checks.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;
using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Input: {"sales", "dividends", "prior"}.
TOLVEK_REGISTER_CASE("listedSecurities2026", [](const Json& input) {
    return listedSecurities2026(valueAt(input, "sales"), core::requireInt(input, "dividends"),
                                valueAt(input, "prior"));
});

// Builds a sale that is accepted as it stands, with patch overriding single fields. The id is the
// constant s1, so a second sale in the same call needs an id of its own or is refused as a
// duplicate.
Json sale(std::int64_t proceeds, std::int64_t cost, const Json& patch = Json::object()) {
    return patched({{"id", "s1"}, {"year", 2026}, {"listed", true}, {"through_eligible_broker", true},
                    {"nisa", false}, {"certificate_confirmed", true}, {"included_elsewhere", false},
                    {"proceeds", proceeds}, {"cost", cost}, {"fees", 0}, {"national_withholding", 0}},
                   patch);
}

// Builds a prior loss with its proofs in place. The amount still available is loss minus used, so
// used must not exceed loss.
Json priorLoss(const std::string& id, int year, std::int64_t loss, std::int64_t used = 0,
               const Json& patch = Json::object()) {
    return patched({{"id", id}, {"year", year}, {"continuous_returns_filed", true},
                    {"original_return_filed", true}, {"listed_eligible_loss", true}, {"nisa", false},
                    {"loss", loss}, {"previously_used", used}},
                   patch);
}

TEST(ListedSecurities2026, ResultHoldsEveryKeyInOrder) {
    const Json result = listedSecurities2026(Json::array(), 0, Json::array());
    // The whole text is compared, so adding, dropping or moving a key fails here. Empty lists and
    // zero dividends are valid input, and the expiry year 2029 is reported even though there is no
    // current loss.
    EXPECT_EQ(core::compactJson(result),
              R"({"gross_proceeds":0,"costs_and_fees":0,"gain_before_offset":0,"dividend_offset":0,)"
              R"("prior_loss_deduction":0,"taxable_gain_before_personal_deductions":0,)"
              R"("taxable_separate_dividends_before_personal_deductions":0,"current_loss_to_2027":0,)"
              R"("current_loss_expires":2029,"national_withholding":0,"prior_lots":[],)"
              R"("ordinary_income_offset":0,"export_ready":false})");
}

TEST(ListedSecurities2026, GainDividendsAndPriorLots) {
    struct Case {
        const char* name;
        std::vector<Json> sales;
        std::int64_t dividends;
        std::vector<Json> prior;
        // Holds just the figures the case is about; the result has more keys than are listed here.
        Json expected;
        std::vector<Json> expectedLots; // oldest first
    };
    // In the first case 1500000 - 900000 - 100000 leaves a gain of 500000. The lot has 800000 -
    // 100000 = 700000 available: 500000 goes to the gain, 100000 to the dividends, and the last
    // 100000 is carried, because a 2024 loss expires in 2027. In the second case the year's loss
    // of 300000 absorbs the 100000 of dividends and 200000 moves to 2027. No lot is used there, so
    // the 2023 lot, whose last year is 2026, expires whole.
    const std::vector<Case> cases = {
        {"a lot serves the gain before the dividends",
         {sale(1500000, 900000, {{"fees", 100000}, {"national_withholding", 7000}})},
         100000,
         {priorLoss("p", 2024, 800000, 100000)},
         {{"gross_proceeds", 1500000}, {"costs_and_fees", 1000000}, {"gain_before_offset", 500000},
          {"dividend_offset", 0}, {"prior_loss_deduction", 600000},
          {"taxable_gain_before_personal_deductions", 0},
          {"taxable_separate_dividends_before_personal_deductions", 0}, {"national_withholding", 7000}},
         {{{"available", 700000}, {"expires", 2027}, {"used_2026", 600000}, {"carry_to_2027", 100000},
           {"expired", 0}}}},
        {"the year's loss offsets the dividends; lots are left whole",
         {sale(700000, 1000000)},
         100000,
         {priorLoss("c", 2025, 50000), priorLoss("a", 2023, 40000), priorLoss("b", 2024, 30000)},
         {{"gain_before_offset", -300000}, {"dividend_offset", 100000}, {"current_loss_to_2027", 200000},
          {"prior_loss_deduction", 0}, {"taxable_gain_before_personal_deductions", 0},
          {"taxable_separate_dividends_before_personal_deductions", 0}, {"ordinary_income_offset", 0}},
         {{{"id", "a"}, {"used_2026", 0}, {"carry_to_2027", 0}, {"expired", 40000}},
          {{"id", "b"}, {"used_2026", 0}, {"carry_to_2027", 30000}, {"expired", 0}},
          {{"id", "c"}, {"used_2026", 0}, {"carry_to_2027", 50000}, {"expired", 0}}}},
        {"a 2023 lot is used in 2026 but never carried",
         {sale(300000, 0)},
         0,
         {priorLoss("a", 2023, 500000)},
         {{"prior_loss_deduction", 300000}, {"taxable_gain_before_personal_deductions", 0}},
         {{{"expires", 2026}, {"used_2026", 300000}, {"carry_to_2027", 0}, {"expired", 200000}}}},
        {"a 2022 lot has expired before 2026",
         {sale(300000, 0)},
         0,
         {priorLoss("a", 2022, 500000)},
         {{"prior_loss_deduction", 0}, {"taxable_gain_before_personal_deductions", 300000}},
         {{{"expires", 2025}, {"used_2026", 0}, {"carry_to_2027", 0}, {"expired", 500000}}}},
        {"without sales the lots serve the dividends, oldest first",
         {},
         100000,
         {priorLoss("new", 2025, 80000), priorLoss("old", 2024, 60000)},
         {{"gain_before_offset", 0}, {"dividend_offset", 0}, {"prior_loss_deduction", 100000},
          {"taxable_separate_dividends_before_personal_deductions", 0}},
         {{{"id", "old"}, {"used_2026", 60000}, {"carry_to_2027", 0}},
          {{"id", "new"}, {"used_2026", 40000}, {"carry_to_2027", 40000}}}},
        {"sales sum their figures",
         {sale(100, 30, {{"fees", 5}}), sale(50, 80, {{"id", "s2"}, {"national_withholding", 3}})},
         10,
         {},
         {{"gross_proceeds", 150}, {"costs_and_fees", 115}, {"gain_before_offset", 35},
          {"taxable_gain_before_personal_deductions", 35},
          {"taxable_separate_dividends_before_personal_deductions", 10}, {"national_withholding", 3}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = listedSecurities2026(Json(c.sales), c.dividends, Json(c.prior));
        expectSubset(result, c.expected);
        const Json& lots = result.at("prior_lots");
        // Stops the test when the counts differ, because the loop below indexes expectedLots up to
        // the size of the actual result.
        ASSERT_EQ(lots.size(), c.expectedLots.size());
        for (std::size_t i = 0; i < lots.size(); ++i) expectSubset(lots[i], c.expectedLots[i]);
    }
}

TEST(ListedSecurities2026, Refusals) {
    const std::string notEligible =
        "Operação não elegível à compensação de ações cotadas ou duplicada. NISA e negociação privada não "
        "integram este cálculo.";
    const std::string unproven = "Histórico de perda em ações não comprovado ou duplicado.";
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    struct Case {
        const char* name;
        std::vector<Json> sales;
        std::int64_t dividends;
        std::vector<Json> prior;
        std::string expected;
    };
    // Flags must be real booleans with the required value: null, the text "true" and the number 1
    // are refused, and nisa has to be stated as false. Amounts must be integers, so 10.0 is
    // refused although it is whole, and a null previously_used is not read as 0. A prior loss must
    // come from a year before 2026. Using more than the loss, 11 of 10, has a refusal text of its
    // own.
    const std::vector<Case> cases = {
        {"negative dividends", {}, -1, {}, amount},
        {"sale id not a text", {sale(1, 0, {{"id", 7}})}, 0, {}, notEligible},
        {"sale id repeated", {sale(1, 0), sale(2, 0)}, 0, {}, notEligible},
        {"sale of 2025", {sale(1, 0, {{"year", 2025}})}, 0, {}, notEligible},
        {"sale not listed", {sale(1, 0, {{"listed", nullptr}})}, 0, {}, notEligible},
        {"sale outside a broker", {sale(1, 0, {{"through_eligible_broker", false}})}, 0, {}, notEligible},
        {"sale with nisa absent", {sale(1, 0, {{"nisa", nullptr}})}, 0, {}, notEligible},
        {"sale without certificate", {sale(1, 0, {{"certificate_confirmed", "true"}})}, 0, {}, notEligible},
        {"sale with included_elsewhere absent", {sale(1, 0, {{"included_elsewhere", nullptr}})}, 0, {},
         notEligible},
        {"sale fees absent", {sale(1, 0, {{"fees", nullptr}})}, 0, {}, amount},
        {"sale cost as a real", {sale(1, 0, {{"cost", 10.0}})}, 0, {}, amount},
        {"prior id repeated", {}, 0, {priorLoss("a", 2024, 1), priorLoss("a", 2025, 1)}, unproven},
        {"prior year 2026", {}, 0, {priorLoss("a", 2026, 1)}, unproven},
        {"prior year a text", {}, 0, {priorLoss("a", 2024, 1, 0, {{"year", "2024"}})}, unproven},
        {"returns not filed every year", {}, 0, {priorLoss("a", 2024, 1, 0, {{"continuous_returns_filed", false}})},
         unproven},
        {"loss not declared", {}, 0, {priorLoss("a", 2024, 1, 0, {{"original_return_filed", nullptr}})}, unproven},
        {"loss not eligible", {}, 0, {priorLoss("a", 2024, 1, 0, {{"listed_eligible_loss", 1}})}, unproven},
        {"prior nisa absent", {}, 0, {priorLoss("a", 2024, 1, 0, {{"nisa", nullptr}})}, unproven},
        {"previously_used absent", {}, 0, {priorLoss("a", 2024, 10, 0, {{"previously_used", nullptr}})}, amount},
        {"previously_used above the loss", {}, 0, {priorLoss("a", 2024, 10, 11)},
         "Compensação anterior excede a perda de ações."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { listedSecurities2026(Json(c.sales), c.dividends, Json(c.prior)); }),
                  c.expected);
    }
    // Proceeds of 1000000000000000 are a non-negative integer and still refused. This check is on
    // the exception type, not on the text.
    EXPECT_THROW(listedSecurities2026(Json::array({sale(1000000000000000, 0)}), 0, Json::array()),
                 Koa110Exception);
}

TEST(ListedSecurities2026, LeavesItsInputsUnchanged) {
    const Json prior = Json::array({priorLoss("a", 2024, 500)});
    // A separate copy taken before the call, so that using 300 of the lot's 500 in the calculation
    // would show if it were written back.
    const Json before = prior;
    listedSecurities2026(Json::array({sale(300, 0)}), 0, prior);
    EXPECT_EQ(prior, before);
}

} // namespace
} // namespace etax
