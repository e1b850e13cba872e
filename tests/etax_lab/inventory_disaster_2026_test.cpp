/*
 * Exercises the 2026 stock disaster assessment and the inventory review that depends on it. Rows
 * built by disaster() go through assessInventoryDisasters2026, which yields per-row details plus
 * two sums: a cut in closing stock and an addition to income. The review tests then feed the same
 * kind of rows to validateInventoryReview2026 together with a review and a summary, and the
 * summary must equal the review's figures after those two sums are applied. Refusals are compared
 * by their exact message text, so rewording a message in the code breaks these tests. Two adapters
 * also register both functions as JSON-in, JSON-out cases.
 */
#include "etax_lab/inventory_disaster_2026.h"

#include <gtest/gtest.h>

#include "etax_lab/koa110_adapter.h"
#include "etax_lab/calculator_checks.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;

TOLVEK_REGISTER_CASE("assessInventoryDisasters2026", [](const Json& input) {
    return assessInventoryDisasters2026(input);
});
// Input: {"summary", "extra"}; an accepted review gives {"accepted": true}.
TOLVEK_REGISTER_CASE("validateInventoryReview2026", [](const Json& input) {
    // The validator reports nothing on success and throws on refusal, so the reply below is
    // reached only when the review was accepted.
    validateInventoryReview2026(valueAt(input, "summary"), valueAt(input, "extra"));
    return Json{{"accepted", true}};
});

using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// A valid row that tests alter through the patch. Its defaults set the arithmetic used throughout:
// 100 units at 5,000 cost 500,000, and with 100,000 recoverable the loss is 400,000. Changing a
// default here shifts the expected figures in both the assessment and the review tests.
Json disaster(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"date", "2026-07-10"}, {"documents_confirmed", true}, {"kind", "trading_stock"},
                    {"description", "Arroz"}, {"cause", "Enchente"}, {"quantity", 100}, {"unit_cost", 5000},
                    {"recoverable_value", 100000}, {"insurance", 0},
                    {"loss_already_in_closing_inventory", false}, {"insurance_already_in_revenue", false}},
                   patch);
}

// Going through a vector makes the result a JSON array with one element per row, even when there
// is a single row.
Json rowsOf(const std::vector<Json>& rows) { return Json(rows); }

TEST(InventoryDisasters2026, DetailsAndSums) {
    // Row a counts in full: 400,000 of loss and 150,000 of insurance. Row b has both amounts
    // already in the books, so it adds nothing to either sum. Row c recovers its whole cost of
    // 500,000, so its loss is zero. The sums are therefore 400,000 and 150,000.
    const Json rows = rowsOf({
        disaster("a", {{"insurance", 150000}, {"insurance_right_fixed_2026", true}, {"specified_disaster", true}}),
        disaster("b", {{"loss_already_in_closing_inventory", true}, {"insurance_already_in_revenue", true},
                       {"insurance", 20000}, {"insurance_right_fixed_2026", true}, {"insurance_entry_id", "e1"}}),
        disaster("c", {{"recoverable_value", 500000}}),
    });
    // A copy taken before the call, to prove that the assessment leaves the caller's rows as they
    // were.
    const Json before = rows;
    const Json result = assessInventoryDisasters2026(rows);
    EXPECT_EQ(rows, before);
    expectSubset(result, {{"closing_inventory_reduction", 400000}, {"insurance_income_addition", 150000},
                          {"original_ledger_unchanged", true}, {"export_ready", false}});
    const Json& details = result["details"];
    ASSERT_EQ(details.size(), 3u);
    // Comparing the serialized text is stricter than the subset checks around it: a detail must
    // echo the input row and add these four keys, with nothing extra.
    EXPECT_EQ(core::compactJson(details[0]),
              core::compactJson(patched(rows[0], {{"gross_stock_loss", 400000}, {"closing_inventory_reduction", 400000},
                                                  {"insurance_income_addition", 150000}, {"posted_to_ledger", false}})));
    // The gross loss is still reported for a row whose loss is already in the closing count; just
    // the reduction drops to zero, which avoids deducting the same loss twice.
    expectSubset(details[1], {{"gross_stock_loss", 400000}, {"closing_inventory_reduction", 0},
                              {"insurance_income_addition", 0}});
    expectSubset(details[2], {{"gross_stock_loss", 0}, {"closing_inventory_reduction", 0}});

    // An empty list is accepted and gives zero sums and an empty details array, not a refusal or
    // missing keys.
    EXPECT_EQ(core::compactJson(assessInventoryDisasters2026(Json::array())),
              R"({"closing_inventory_reduction":0,"insurance_income_addition":0,"details":[],)"
              R"("original_ledger_unchanged":true,"export_ready":false})");
}

TEST(InventoryDisasters2026, CostLimitIsExact) {
    // One million units at 999,999,999 cost 999,999,999,000,000, which still passes. Recoverable
    // value is zero so that the loss shows the full product, with no rounding or overflow.
    const Json atLimit = rowsOf({disaster("a", {{"quantity", 1000000}, {"unit_cost", 999999999}, {"recoverable_value", 0}})});
    EXPECT_EQ(assessInventoryDisasters2026(atLimit)["details"][0]["gross_stock_loss"], 999999999000000);
    // One more yen per unit brings the product to exactly 1,000,000,000,000,000, which is refused.
    // Quantity is at its own accepted maximum, so the refusal comes from the product.
    const Json beyond = rowsOf({disaster("a", {{"quantity", 1000000}, {"unit_cost", 1000000000}})});
    EXPECT_EQ(formatRefusal([&] { assessInventoryDisasters2026(beyond); }),
              "Custo de estoque excede o limite monetário.");
}

TEST(InventoryDisasters2026, Refusals) {
    const std::string incomplete = "Sinistro de estoque incompleto, duplicado ou fora de2026.";
    const std::string entry = "Identifique o lançamento único da indenização já registrada.";
    // A patch for an indemnity that is already in revenue and complete, so that the cases using it
    // fail on the entry id alone.
    const Json booked = {{"insurance", 10}, {"insurance_right_fixed_2026", true},
                         {"insurance_already_in_revenue", true}, {"insurance_entry_id", "e1"}};
    struct Case {
        const char* name;
        std::vector<Json> rows;
        std::string message;
    };
    // Each case spoils a valid row in one respect. Several sit right at a limit: 1,000,001 units
    // where 1,000,000 pass, 500,001 recoverable against a cost of 500,000, and a single yen of
    // insurance, which is enough to require the fixed right. In the last case the row ids differ,
    // so what is refused is the shared entry "e1".
    const std::vector<Case> cases = {
        {"dated 2025", {disaster("a", {{"date", "2025-12-31"}})}, incomplete},
        {"date with time", {disaster("a", {{"date", "2026-07-10T00:00:00"}})}, incomplete},
        {"documents unconfirmed", {disaster("a", {{"documents_confirmed", nullptr}})}, incomplete},
        {"duplicate id", {disaster("a"), disaster("a")}, incomplete},
        {"not trading stock", {disaster("a", {{"kind", "fixed_asset"}})}, incomplete},
        {"blank cause", {disaster("a", {{"cause", "  "}})}, "Informe o estoque atingido e a causa do sinistro."},
        {"quantity 0", {disaster("a", {{"quantity", 0}})}, "Quantidade de estoque desconhecida."},
        {"quantity above a million", {disaster("a", {{"quantity", 1000001}})}, "Quantidade de estoque desconhecida."},
        {"unit cost as text", {disaster("a", {{"unit_cost", "5000"}})},
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"recoverable above cost", {disaster("a", {{"recoverable_value", 500001}})},
         "Valor recuperável superior ao custo do estoque atingido."},
        {"booking unanswered", {disaster("a", {{"insurance_already_in_revenue", nullptr}})},
         "Confirme se o estoque e a indenização já foram refletidos no livro."},
        {"indemnity right not fixed", {disaster("a", {{"insurance", 1}})},
         "Confirme que o direito à indenização foi definido em2026."},
        {"booked indemnity without entry", {disaster("a", patched(booked, {{"insurance_entry_id", ""}}))}, entry},
        {"two indemnities in one entry", {disaster("a", booked), disaster("b", booked)}, entry},
    };
    // The trace puts the case name in a failure report, since the cases share one assertion and
    // often the same message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { assessInventoryDisasters2026(rowsOf(c.rows)); }), c.message);
    }
    // A blank entry id still names one entry.
    EXPECT_EQ(formatRefusal([&] {
                  // The id is not trimmed here: a single space passes while an empty string is
                  // refused above. The cause field differs, as spaces alone do not count there.
                  assessInventoryDisasters2026(rowsOf({disaster("a", patched(booked, {{"insurance_entry_id", " "}}))}));
              }),
              "<accepted>");
    // An indemnity of 1,000,000,000,000,000 yen. Here the exception type is checked, not the
    // message.
    EXPECT_THROW(assessInventoryDisasters2026(rowsOf({disaster("a", {{"insurance", 1000000000000000}})})),
                 Koa110Exception);
}

// A complete review holding the figures before disaster adjustments: closing stock of 1,000,000
// and other revenue of 50,000. The summaries in the tests hold the figures after them.
Json review(const Json& patch = Json::object()) {
    return patched({{"year", 2026}, {"opening_confirmed", true}, {"closing_count_confirmed", true},
                    {"valuation_confirmed", true}, {"documents_retained", true}, {"method", "fifo"},
                    {"method_election_confirmed", true}, {"opening_inventory", 200000},
                    {"closing_inventory", 1000000}, {"other_revenue", 50000}, {"other_revenue_reconciled", true}},
                   patch);
}

Json extraWith(const Json& reviewMap, const std::vector<Json>& rows) {
    Json extensions = {{"inventory_review", reviewMap}};
    // With no rows the key is left out altogether, so such a case covers a missing disaster list,
    // not an empty one.
    if (!rows.empty()) extensions["inventory_disasters"] = Json(rows);
    return {{"extensions2026", extensions}};
}

TEST(InventoryReview2026, ReviewMustMatchTheAdjustedSummary) {
    // 400,000 of loss not yet in the count; an indemnity of 40,000 not yet in revenue.
    const std::vector<Json> rows = {disaster("a", {{"insurance", 40000}, {"insurance_right_fixed_2026", true}})};
    // The review's 1,000,000 of closing stock less the 400,000 loss gives 600,000, and its 50,000
    // of other revenue plus the 40,000 indemnity gives 90,000. Opening stock is not adjusted.
    const Json summary = {{"opening_inventory", 200000}, {"closing_inventory", 600000}, {"other_revenue", 90000}};
    EXPECT_NO_THROW(validateInventoryReview2026(summary, extraWith(review(), rows)));

    const std::string balances =
        "Os saldos de estoque mudaram; confira novamente a posição e os ajustes de sinistro.";
    const std::string revenue = "As outras receitas mudaram; confira a indenização e os lançamentos de origem.";
    const std::string setup = "Confira saldos, contagem e método de avaliação dos estoques.";
    struct Case {
        const char* name;
        Json summary;
        Json extra;
        std::string message;
    };
    // Mismatches are exact to the yen, as 600,001 against 600,000 shows, and a real number such as
    // 600000.0 is refused even though its value agrees. In the case of booked indemnities, nothing
    // is added to revenue, so both sides say 30,000 and match; the refusal arises because 40,000
    // declared as booked cannot be contained in 30,000. Reconciliation of other revenue is waived
    // when that revenue is zero.
    const std::vector<Case> cases = {
        {"latest purchase cost needs no election", summary,
         extraWith(review({{"method", "latest_purchase_cost"}, {"method_election_confirmed", nullptr}}), rows),
         "<accepted>"},
        {"no review with disaster rows", summary, {{"extensions2026", {{"inventory_disasters", Json(rows)}}}}, setup},
        {"no extensions at all", summary, Json::object(), setup},
        {"review of another year", summary, extraWith(review({{"year", 2025}}), rows), setup},
        {"count unconfirmed", summary, extraWith(review({{"closing_count_confirmed", false}}), rows), setup},
        {"no method", summary, extraWith(review({{"method", "lifo"}}), rows),
         "Método de avaliação de estoque não informado."},
        {"fifo without election", summary, extraWith(review({{"method_election_confirmed", nullptr}}), rows),
         "Confirme a adoção regular do método de avaliação escolhido."},
        {"disaster refusals pass through", summary,
         extraWith(review(), {disaster("a", {{"date", "2025-01-01"}})}),
         "Sinistro de estoque incompleto, duplicado ou fora de2026."},
        {"opening changed", patched(summary, {{"opening_inventory", 200001}}), extraWith(review(), rows), balances},
        {"closing without the reduction", patched(summary, {{"closing_inventory", 1000000}}), extraWith(review(), rows),
         balances},
        {"closing one yen off", patched(summary, {{"closing_inventory", 600001}}), extraWith(review(), rows), balances},
        {"indemnity missing from revenue", patched(summary, {{"other_revenue", 50000}}), extraWith(review(), rows),
         revenue},
        {"summary closing as real", patched(summary, {{"closing_inventory", 600000.0}}), extraWith(review(), rows),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"booked indemnities beyond other revenue", {{"opening_inventory", 200000}, {"closing_inventory", 600000}, {"other_revenue", 30000}},
         extraWith(review({{"other_revenue", 30000}}),
                   {disaster("a", {{"insurance", 40000}, {"insurance_right_fixed_2026", true},
                                   {"insurance_already_in_revenue", true}, {"insurance_entry_id", "e1"}})}),
         "Indenizações declaradas como já registradas excedem as outras receitas do livro."},
        {"other revenue not reconciled", summary, extraWith(review({{"other_revenue_reconciled", nullptr}}), rows),
         "Confira a composição das outras receitas e a ausência de duplicidade da indenização."},
        {"no other revenue needs no reconciliation",
         {{"opening_inventory", 200000}, {"closing_inventory", 1000000}, {"other_revenue", 0}},
         extraWith(review({{"other_revenue", 0}, {"other_revenue_reconciled", nullptr}}), {}), "<accepted>"},
    };
    // Accepted and refused cases share this loop, because formatRefusal gives "<accepted>" when
    // the call does not throw.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { validateInventoryReview2026(c.summary, c.extra); }), c.message);
    }
}

} // namespace
} // namespace etax
