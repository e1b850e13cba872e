#include "etax_lab/investments_2026.h"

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

// Input: {"operations"}.
TOLVEK_REGISTER_CASE("averageCostSales2026",
                     [](const Json& input) { return averageCostSales2026(valueAt(input, "operations")); });

Json op(const std::string& id, const std::string& type, const std::string& date, std::int64_t quantity,
        std::int64_t amount, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"type", type}, {"class", "listed"}, {"nisa", false}, {"security", "ACME"},
                    {"records_confirmed", true}, {"quantity", quantity}, {"date", date}, {"amount", amount}},
                   patch);
}

TEST(AverageCostSales2026, MovingAverageRows) {
    struct Case {
        const char* name;
        std::vector<Json> operations;
        std::vector<Json> expectedRows;
    };
    const std::vector<Case> cases = {
        {"the unit is rounded up at the buy",
         {op("b", "buy", "2026-01-10", 3, 1000), op("s", "sell", "2026-05-01", 3, 1200)},
         {{{"id", "s"}, {"unit_cost", 334}, {"acquisition_cost", 1002}, {"acquired_first", "2026-01-10"},
           {"acquired_last", "2026-01-10"}}}},
        {"a second buy averages the pool, fees included",
         {op("b1", "buy", "2025-03-01", 100, 9900, {{"fee", 100}}), op("b2", "buy", "2025-04-01", 50, 6000),
          op("s", "sell", "2026-02-01", 10, 2000, {{"fee", 50}})},
         {{{"unit_cost", 107}, {"acquisition_cost", 1070}, {"acquired_first", "2025-03-01"},
           {"acquired_last", "2025-04-01"}, {"fee", 50}}}},
        {"same day: the buy is replayed before a sell with a smaller id listed first",
         {op("a", "sell", "2026-03-01", 5, 700), op("z", "buy", "2026-03-01", 5, 500)},
         {{{"id", "a"}, {"unit_cost", 100}}}},
        {"a 2025 sell reduces the holding without a row; a later buy changes no row",
         {op("b", "buy", "2024-01-01", 10, 1000), op("s25", "sell", "2025-06-01", 4, 600),
          op("s26", "sell", "2026-06-01", 6, 900), op("b2", "buy", "2026-07-01", 1, 5000)},
         {{{"id", "s26"}, {"unit_cost", 100}, {"acquisition_cost", 600}}}},
        {"selling out and buying again starts a fresh pool",
         {op("b1", "buy", "2025-01-01", 2, 1000), op("s1", "sell", "2025-02-01", 2, 1100),
          op("b2", "buy", "2026-01-05", 4, 400), op("s2", "sell", "2026-02-01", 4, 500)},
         {{{"id", "s2"}, {"unit_cost", 100}, {"acquired_first", "2026-01-05"}}}},
        {"classes and NISA keep separate pools; blanks around the name do not",
         {op("l", "buy", "2026-01-01", 1, 100), op("u", "buy", "2026-01-01", 1, 900, {{"class", "unlisted"}}),
          op("n", "buy", "2026-01-01", 1, 500, {{"nisa", true}}),
          op("l2", "buy", "2026-01-02", 1, 300, {{"security", "  ACME\u3000"}}),
          op("sl", "sell", "2026-02-01", 2, 1), op("su", "sell", "2026-02-01", 1, 1, {{"class", "unlisted"}}),
          op("sn", "sell", "2026-02-01", 1, 1, {{"nisa", true}})},
         {{{"id", "sl"}, {"unit_cost", 200}, {"acquired_first", "2026-01-01"}, {"acquired_last", "2026-01-02"}},
          {{"id", "sn"}, {"unit_cost", 500}},
          {{"id", "su"}, {"unit_cost", 900}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json rows = averageCostSales2026(Json(c.operations));
        ASSERT_EQ(rows.size(), c.expectedRows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) expectSubset(rows[i], c.expectedRows[i]);
    }
}

TEST(AverageCostSales2026, RowIsACopyOfTheSellWithFourKeys) {
    const Json operations = Json::array({op("b", "buy", "2026-01-01", 2, 100),
                                         op("s", "sell", "2026-01-02", 2, 150, {{"counterparty", "X"}})});
    const Json before = operations;
    const Json rows = averageCostSales2026(operations);
    EXPECT_EQ(operations, before);
    Json expected = operations[1];
    expected["unit_cost"] = 50;
    expected["acquisition_cost"] = 100;
    expected["acquired_first"] = "2026-01-01";
    expected["acquired_last"] = "2026-01-01";
    EXPECT_EQ(core::compactJson(rows), core::compactJson(Json::array({expected})));
}

TEST(AverageCostSales2026, Refusals) {
    const std::string kinds = "Informe compra ou venda, ação cotada ou não cotada, e se é NISA.";
    const std::string quantity = "Quantidade inválida.";
    const std::string date = "Data de operação com ações inválida.";
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    const Json buy = op("b", "buy", "2026-01-01", 1, 100);
    struct Case {
        const char* name;
        std::vector<Json> operations;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"blank id", {patched(buy, {{"id", " "}})}, "Operação com ações duplicada."},
        {"repeated id", {buy, buy}, "Operação com ações duplicada."},
        {"unknown type", {patched(buy, {{"type", "gift"}})}, kinds},
        {"unknown class", {patched(buy, {{"class", "bond"}})}, kinds},
        {"nisa absent", {patched(buy, {{"nisa", nullptr}})}, kinds},
        {"nisa as a text", {patched(buy, {{"nisa", "false"}})}, kinds},
        {"blank security", {patched(buy, {{"security", "\u3000"}})}, "Informe o nome (銘柄) do título."},
        {"records not confirmed", {patched(buy, {{"records_confirmed", 1}})}, "Confirme os comprovantes da operação."},
        {"unlisted NISA", {patched(buy, {{"nisa", true}, {"class", "unlisted"}})}, "NISA só admite ações cotadas."},
        {"quantity 0", {patched(buy, {{"quantity", 0}})}, quantity},
        {"quantity past a billion", {patched(buy, {{"quantity", 1000000001}})}, quantity},
        {"quantity as a real", {patched(buy, {{"quantity", 1.0}})}, quantity},
        {"quantity as a text", {patched(buy, {{"quantity", "5"}})}, quantity},
        {"date before 1950", {patched(buy, {{"date", "1949-12-31"}})}, date},
        {"date after 2026", {patched(buy, {{"date", "2027-01-01"}})}, date},
        {"day the calendar lacks", {patched(buy, {{"date", "2026-02-29"}})}, date},
        {"amount absent", {patched(buy, {{"amount", nullptr}})}, amount},
        {"fee negative", {patched(buy, {{"fee", -1}})}, amount},
        {"sell without a buy", {op("s", "sell", "2026-01-01", 1, 100, {{"security", " ACME "}})},
         "Venda de  ACME  supera a quantidade registrada: cadastre as compras anteriores (inclusive de outros "
         "anos)."},
        {"sell beyond the holding", {buy, op("s", "sell", "2026-01-02", 2, 100)},
         "Venda de ACME supera a quantidade registrada: cadastre as compras anteriores (inclusive de outros "
         "anos)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { averageCostSales2026(Json(c.operations)); }), c.expected);
    }
    EXPECT_EQ(formatRefusal([] { averageCostSales2026(Json()); }), "Lista explícita obrigatória, mesmo vazia.");
    // A billion shares at a unit of 1,000,000 yen cost 16 digits.
    EXPECT_THROW(averageCostSales2026(Json::array({op("b", "buy", "2026-01-01", 1000000000, 999999999999999),
                                                  op("s", "sell", "2026-01-02", 1000000000, 1)})),
                 Koa110Exception);
}

} // namespace
} // namespace etax
