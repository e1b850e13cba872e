/*
 * Checks two sides of carrying losses across years: how losses of earlier years are deducted from
 * the 2026 income, and how much of the losses of 2026 itself moves on to later years. The first
 * calculation sorts its rows by urgency and lets them consume one shared income, bucket by bucket,
 * so the order of the rows decides which loss is used and which expires. The second limits a carry
 * to what the year's income has not absorbed. Both give a disaster loss with the longer period
 * five years instead of three, provided its proofs are complete. Builders supply valid rows that
 * the cases patch.
 */
#include "etax_lab/loss_carry_2026.h"

#include <gtest/gtest.h>

#include "etax_lab/calculator_checks.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;

// Input: {"income", "rows", "allow_blue"}.
TOLVEK_REGISTER_CASE("lossCarry2026", [](const Json& input) {
    return lossCarry2026(valueAt(input, "income"), valueAt(input, "rows"), flagAt(input, "allow_blue"));
});
// Input: {"casualty_deduction", "income", "casualty_rows", "stock_details", "total_income"}.
TOLVEK_REGISTER_CASE("currentLossCarry2026", [](const Json& input) {
    return currentLossCarry2026(core::requireInt(input, "casualty_deduction"), core::requireInt(input, "income"),
                                valueAt(input, "casualty_rows"), valueAt(input, "stock_details"),
                                core::requireInt(input, "total_income"));
});

using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Builds a 2024 variable-income loss of 1000000 that passes the checks as it stands. Its year and
// kind are fixed, so two unpatched rows fall into one category and are refused even when their ids
// differ.
Json loss(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"year", 2024}, {"kind", "variable_income"}, {"original_return_filed", true},
                    {"continuous_returns_filed", true}, {"supporting_documents_confirmed", true},
                    {"white_return", true}, {"original_loss", 1000000}, {"previously_used", 0}},
                   patch);
}

// Patch that turns a loss into one with the five-year period. The disaster date must lie in the
// year of the loss, so a row takes either the year 2023 along with this patch or another date, as
// the 2024 rows do with 2024-02-01.
const Json fiveYear = {{"five_year_extension", true}, {"disaster_date", "2023-05-01"},
                       {"specified_disaster_confirmed", true}, {"designation_reference", "Decreto 1"}};

Json income(std::int64_t ordinary, std::int64_t shortGain = 0, std::int64_t longGain = 0) {
    return {{"ordinary", ordinary}, {"short", shortGain}, {"long", longGain}};
}

TEST(LossCarry2026, NoRowsLeavesTheIncome) {
    // The missing short bucket counts as 0 and the negative ordinary income is handed back as it
    // is, not raised to 0.
    EXPECT_EQ(core::compactJson(lossCarry2026(Json{{"ordinary", -5}, {"long", 7}}, Json::array())),
              R"({"deduction":0,"deduction_by_bucket":{"ordinary":0,"short":0,"long":0},)"
              R"("income_after":{"ordinary":-5,"short":0,"long":7},"rows":[],)"
              R"("original_records_unchanged":true,"export_ready":false})");
}

TEST(LossCarry2026, WorkedDeductions) {
    struct Case {
        const char* name;
        Json income;
        std::vector<Json> rows;
        Json expectedResult;
        // Compared with the first row of the result, which is sorted, so it need not be the first
        // row passed in.
        Json expectedFirstRow;
    };
    // A loss can be used up to three years after its own: one of 2022 ended in 2025 and is wholly
    // expired, one of 2023 loses what 2026 does not absorb, here 1000000 - 600000 = 400000, and
    // one of 2024 carries it on. The extension makes that five, so 2023 gives 2028. A loss of
    // 300000 takes 100000 from ordinary and 200000 from short and leaves long alone. A bucket
    // below zero absorbs nothing and is not lowered further.
    const std::vector<Case> cases = {
        {"a 2022 loss expired in 2025", income(600000), {loss("a", {{"year", 2022}})},
         {{"deduction", 0}},
         {{"available", 1000000}, {"expires", 2025}, {"used_2026", 0}, {"carry_to_2027", 0}, {"expired", 1000000}}},
        {"a 2023 loss ends in 2026", income(600000), {loss("a", {{"year", 2023}})},
         {{"deduction", 600000}, {"income_after", {{"ordinary", 0}, {"short", 0}, {"long", 0}}}},
         {{"used_2026", 600000}, {"carry_to_2027", 0}, {"expired", 400000}, {"order", 1}}},
        {"a 2024 loss goes on to 2027", income(600000), {loss("a")},
         {{"deduction", 600000}},
         {{"expires", 2027}, {"special", false}, {"used_2026", 600000}, {"carry_to_2027", 400000}, {"expired", 0}}},
        {"what earlier years used is not available", income(950000), {loss("a", {{"previously_used", 100000}})},
         {{"deduction", 900000}}, {{"available", 900000}, {"used_2026", 900000}, {"carry_to_2027", 0}}},
        {"buckets in order ordinary, short, long", income(100000, 500000, 900000),
         {loss("a", {{"original_loss", 300000}})},
         {{"deduction_by_bucket", {{"ordinary", 100000}, {"short", 200000}, {"long", 0}}},
          {"income_after", {{"ordinary", 0}, {"short", 300000}, {"long", 900000}}}},
         {{"used_by_bucket", {{"ordinary", 100000}, {"short", 200000}, {"long", 0}}}}},
        {"a negative income absorbs nothing", income(-200000, 50000), {loss("a")},
         {{"deduction", 50000}, {"income_after", {{"ordinary", -200000}, {"short", 0}, {"long", 0}}}},
         {{"used_by_bucket", {{"ordinary", 0}, {"short", 50000}, {"long", 0}}}}},
        {"variable income before casualty of the same year", income(700000),
         {loss("c", {{"kind", "casualty"}, {"white_return", nullptr}}), loss("v")},
         {{"deduction", 700000}},
         {{"id", "v"}, {"used_2026", 700000}, {"order", 1}}},
        {"a five-year disaster loss", income(0),
         {loss("d", patched(fiveYear, {{"year", 2023}, {"kind", "business_disaster"}}))},
         {{"deduction", 0}},
         {{"expires", 2028}, {"special", true}, {"special_basis", "disaster_asset"}, {"carry_to_2027", 1000000}}},
        {"three- and five-year rows of one year and kind", income(0),
         {loss("a", {{"year", 2023}, {"kind", "business_disaster"}}),
          loss("b", patched(fiveYear, {{"year", 2023}, {"kind", "business_disaster"}}))},
         {{"deduction", 0}}, {{"id", "a"}, {"expired", 1000000}}},
        {"variable income on the ten-percent test", income(0),
         {loss("a", patched(fiveYear, {{"special_basis", "ten_percent"}, {"ten_percent_test_confirmed", true},
                                       {"disaster_date", "2024-02-01"}}))},
         {{"deduction", 0}}, {{"expires", 2029}, {"special_basis", "ten_percent"}}},
        {"blue losses need no white return", income(10),
         {loss("b", {{"kind", "blue_net"}, {"blue_return", true}, {"white_return", nullptr}})},
         {{"deduction", 10}}, {{"kind", "blue_net"}, {"used_2026", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json rows(c.rows);
        const Json result = lossCarry2026(c.income, rows, true);
        expectSubset(result, c.expectedResult);
        expectSubset(result["rows"][0], c.expectedFirstRow);
    }
}

TEST(LossCarry2026, OrderOfDeductionIsTotal) {
    // Rows sort by expiry, then by year, so y of 2023 precedes z of 2025 although both end in
    // 2028. Within a year casualty comes after the other kinds. The array is deliberately out of
    // order, so returning the input sequence would fail.
    const Json rows = Json::array({
        loss("z", {{"year", 2025}}),                                         // expires 2028
        loss("b2", {{"year", 2024}, {"kind", "casualty"}}),                  // 2027, casualty
        loss("b1", {{"year", 2024}, {"kind", "business_disaster"}}),         // 2027
        loss("a", {{"year", 2023}}),                                         // 2026
        loss("y", patched(fiveYear, {{"year", 2023}, {"kind", "business_disaster"}})), // 2028, older
        loss("c", {{"year", 2022}}),                                         // 2025, expired
    });
    // The expired row c comes first but uses nothing. Then a and b1 take 1000000 each, b2 gets the
    // remaining 500000, and nothing is left for y and z.
    const Json result = lossCarry2026(income(2500000), rows);
    std::vector<std::string> order;
    for (const Json& row : result["rows"]) order.push_back(row["id"].get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b1", "b2", "y", "z"}));
    expectSubset(result, {{"deduction", 2500000}});
    EXPECT_EQ(result["rows"][3]["used_2026"], 500000);
    EXPECT_EQ(result["rows"][4]["used_2026"], 0);
    EXPECT_EQ(result["rows"][0]["expired"], 1000000);
}

TEST(LossCarry2026, TiesBreakOnIdsComparedAsUtf16) {
    // U+10000 sorts before U+FF21 in UTF-16 units (a surrogate), after it in UTF-8 bytes.
    const Json rows = Json::array({loss("\uFF21", {{"year", 2025}}),
                                   loss("\U00010000", {{"year", 2025}, {"kind", "business_disaster"}}),
                                   loss("B", {{"year", 2025}, {"kind", "casualty"}, {"white_return", nullptr}})});
    // The kinds differ because two rows of the same year and kind would be refused. Variable
    // income and business disaster rank equally, which leaves the id to decide between them; B
    // comes last in spite of its low letter, because casualty ranks behind both.
    const Json result = lossCarry2026(income(0), rows);
    EXPECT_EQ(result["rows"][0]["id"], "\U00010000");
    EXPECT_EQ(result["rows"][1]["id"], "\uFF21");
    EXPECT_EQ(result["rows"][2]["id"], "B");
}

TEST(LossCarry2026, Refusals) {
    const std::string identity = "Ano/identificador do prejuízo inválido ou duplicado.";
    const std::string unknown = "Origem de perda transportável desconhecida.";
    const std::string proof =
        "O transporte exige perda elegível comprovada na declaração original e declarações contínuas.";
    const std::string basis =
        "Base do prazo especial incompatível. Renda variável só com o teste de10% (anos2024/2025 do付表(三)).";
    const std::string specified =
        "O prazo de cinco anos exige desastre designado como特定非常災害 a partir de 01/04/2023, data do sinistro "
        "no ano da perda e referência documental.";
    struct Case {
        const char* name;
        std::vector<Json> rows;
        bool allowBlue;
        std::string message;
    };
    // The year is set to 2023 to match the disaster date in fiveYear. The cases below then break
    // one condition of an otherwise acceptable row.
    const Json disaster2023 = patched(fiveYear, {{"year", 2023}, {"kind", "business_disaster"}});
    // For blue_net two separate conditions apply: allowBlue must be true or the kind counts as
    // unknown, and the row itself must be marked blue or the proof fails. A disaster of 2023-03-31
    // is one day too early, and a reference made of a single space counts as none. A five-year row
    // without a special_basis is treated as disaster_asset, so it collides with a row that states
    // this basis. Variable income cannot use that default and needs the confirmed ten-percent
    // test.
    const std::vector<Case> cases = {
        {"loss of 2026", {loss("a", {{"year", 2026}})}, false, identity},
        {"loss of 2018", {loss("a", {{"year", 2018}})}, false, identity},
        {"duplicate id", {loss("a"), loss("a", {{"year", 2025}})}, false, identity},
        {"blue loss without a blue return", {loss("a", {{"kind", "blue_net"}, {"blue_return", true}})}, false, unknown},
        {"unknown kind", {loss("a", {{"kind", "stock"}})}, true, unknown},
        {"later return missing", {loss("a", {{"continuous_returns_filed", nullptr}})}, false, proof},
        {"variable income without white return", {loss("a", {{"white_return", nullptr}})}, false, proof},
        {"blue loss not marked blue", {loss("a", {{"kind", "blue_net"}, {"white_return", nullptr}})}, true, proof},
        {"blue loss over five years", {loss("a", patched(fiveYear, {{"kind", "blue_net"}, {"blue_return", true}}))},
         true, "Esta rodada trata o transporte azul ordinário de3 anos."},
        {"earthquake special act", {loss("a", patched(disaster2023, {{"earthquake_special_act", true}}))}, false,
         "Perdas do震災特例法 (Grande Terremoto do Leste) exigem colunas próprias ainda não implementadas."},
        {"disaster before April 2023", {loss("a", patched(disaster2023, {{"disaster_date", "2023-03-31"}}))}, false,
         specified},
        {"disaster in another year", {loss("a", patched(disaster2023, {{"year", 2024}}))}, false, specified},
        {"no designation reference", {loss("a", patched(disaster2023, {{"designation_reference", " "}}))}, false,
         specified},
        {"casualty on another basis", {loss("a", patched(disaster2023, {{"kind", "casualty"}, {"special_basis", "ten_percent"}, {"ten_percent_test_confirmed", true}}))},
         false, basis},
        {"variable income on the default basis", {loss("a", patched(disaster2023, {{"kind", "variable_income"}}))},
         false, basis},
        {"ten-percent test of 2023",
         {loss("a", patched(disaster2023, {{"special_basis", "ten_percent"}, {"ten_percent_test_confirmed", true}}))},
         false, basis},
        {"ten-percent test unconfirmed",
         {loss("a", patched(fiveYear, {{"special_basis", "ten_percent"}, {"disaster_date", "2024-02-01"}}))}, false,
         basis},
        {"two rows of one category", {loss("a"), loss("b")}, false,
         "Some as perdas da mesma categoria e ano numa única linha da declaração anterior."},
        {"two five-year rows resolving to one basis",
         {loss("a", disaster2023), loss("b", patched(disaster2023, {{"special_basis", "disaster_asset"}}))}, false,
         "Some as perdas da mesma categoria e ano numa única linha da declaração anterior."},
        {"used above the loss", {loss("a", {{"previously_used", 1000001}})}, false,
         "O valor já compensado supera o prejuízo original."},
        {"loss as real", {loss("a", {{"original_loss", 10.0}})}, false,
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { lossCarry2026(income(0), Json(c.rows), c.allowBlue); }), c.message);
    }
    // A basis given on a three-year row is a category of its own.
    EXPECT_EQ(formatRefusal([&] {
                  lossCarry2026(income(0), Json::array({loss("a"), loss("b", {{"special_basis", "x"}})}));
              }),
              "<accepted>");
}

// Builds the loss of an insured stock item; the net loss is gross_stock_loss minus insurance. The
// date lies in 2026, the year being calculated, as the longer period requires.
Json stockDetail(const std::string& id, std::int64_t gross, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"description", "Arroz"}, {"cause", "Enchente"}, {"date", "2026-07-10"},
                    {"gross_stock_loss", gross}, {"insurance", 0}},
                   patch);
}

// Patch for the five-year period on stock. The flag is called specified_disaster here, not
// five_year_extension as in the rows of earlier years.
const Json specifiedStock = {{"specified_disaster", true}, {"specified_disaster_confirmed", true},
                             {"designation_reference", "Decreto 9"}};

TEST(CurrentLossCarry2026, WorkedCarries) {
    struct Case {
        const char* name;
        std::int64_t casualtyDeduction;
        std::int64_t income;
        std::vector<Json> casualtyRows;
        std::vector<Json> details;
        std::int64_t totalIncome;
        Json expected;
    };
    // A negative total income is the net loss, and the disaster carry is the smaller of that and
    // the uninsured stock loss. With 500000 against 800000 it is 500000; with 500000 against
    // 100000 - 40000 = 60000 it is 60000, and the other 440000 is lost. The casualty carry is the
    // deduction less the income, 300000 - 100000 = 200000, where a negative income counts as 0.
    // Mixed periods are accepted if nothing has to be split: the casualty is fully absorbed, or
    // both disasters fit the net loss, 100 + 100 = 200.
    const std::vector<Case> cases = {
        {"ordinary stock disaster within the net loss", 0, 0, {}, {stockDetail("s", 800000)}, -500000,
         {{"net_loss", 500000}, {"disaster_loss", 800000}, {"disaster_carry", 500000}, {"disaster_special", false},
          {"disaster_expires", 2029}, {"lost_ordinary_deficit", 0}}},
        {"net loss beyond the disaster", 0, 0, {}, {stockDetail("s", 100000, {{"insurance", 40000}})}, -500000,
         {{"disaster_loss", 60000}, {"disaster_carry", 60000}, {"lost_ordinary_deficit", 440000},
          {"assets", Json::array({{{"id", "s"}, {"description", "Arroz"}, {"cause", "Enchente"}, {"date", "2026-07-10"},
                                   {"damage", 100000}, {"insurance", 40000}, {"net", 60000}, {"special", false}}})}}},
        {"covered stock is skipped", 0, 0, {}, {stockDetail("s", 100000, {{"insurance", 100000}})}, -10,
         {{"disaster_loss", 0}, {"assets", Json::array()}, {"disaster_special", false}}},
        {"specified stock disaster", 0, 0, {}, {stockDetail("s", 800000, specifiedStock)}, -100,
         {{"disaster_special", true}, {"disaster_expires", 2031}, {"disaster_carry", 100}}},
        {"casualty beyond the income", 300000, 100000, {}, {}, 100000,
         {{"casualty_carry", 200000}, {"casualty_special", false}, {"casualty_expires", 2029}, {"net_loss", 0}}},
        {"casualty with a negative income", 300000, -50000, {{{"five_year", true}}}, {}, -50000,
         {{"casualty_carry", 300000}, {"casualty_special", true}, {"casualty_expires", 2031}}},
        {"absorbed casualty mixing periods", 100000, 200000, {{{"five_year", true}}, {{"five_year", false}}}, {}, 0,
         {{"casualty_carry", 0}, {"casualty_special", false}}},
        {"mixed disasters within the net loss", 0, 0, {},
         {stockDetail("s", 100, specifiedStock), stockDetail("o", 100)}, -200,
         {{"disaster_carry", 200}, {"disaster_special", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = currentLossCarry2026(c.casualtyDeduction, c.income, Json(c.casualtyRows),
                                                 Json(c.details), c.totalIncome);
        expectSubset(result, c.expected);
        // Looks at the last entry by position, not by key, so a key appended to the result would
        // be the one compared here.
        EXPECT_EQ(result.back(), false);
    }
}

TEST(CurrentLossCarry2026, Refusals) {
    struct Case {
        const char* name;
        std::int64_t casualtyDeduction;
        std::vector<Json> casualtyRows;
        std::vector<Json> details;
        std::int64_t totalIncome;
        std::string message;
    };
    // With a net loss of 199 against disasters of 200, one yen would have to be taken from either
    // the five-year or the three-year part, and such a split is refused. The empty casualty row
    // counts as an ordinary one, which makes the pair mixed. The missing reference is refused even
    // though a total income of 0 leaves no net loss to carry, so the proofs do not depend on the
    // outcome.
    const std::vector<Case> cases = {
        {"mixed disasters beyond the net loss", 0, {}, {stockDetail("s", 100, specifiedStock), stockDetail("o", 100)},
         -199, "Perda líquida inferior aos sinistros com prazos diferentes: a repartição oficial entre5 e3 anos não "
               "está implementada."},
        {"unabsorbed casualty mixing periods", 1, {{{"five_year", true}}, Json::object()}, {}, 0,
         "雑損失 não absorvido com sinistros comuns e特定非常災害 no mesmo ano: a separação oficial do特定雑損失 não "
         "está implementada."},
        {"specified stock disaster without reference", 0, {},
         {stockDetail("s", 100, patched(specifiedStock, {{"designation_reference", nullptr}}))}, 0,
         "O prazo de cinco anos exige desastre designado como特定非常災害 a partir de 01/04/2023, data do sinistro "
         "no ano da perda e referência documental."},
        {"gross loss as text", 0, {}, {stockDetail("s", 0, {{"gross_stock_loss", "100"}})}, 0,
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The income is fixed at 0, so a casualty deduction of just 1 already remains unabsorbed.
        EXPECT_EQ(formatRefusal([&] {
                      currentLossCarry2026(c.casualtyDeduction, 0, Json(c.casualtyRows), Json(c.details), c.totalIncome);
                  }),
                  c.message);
    }
}

} // namespace
} // namespace etax
