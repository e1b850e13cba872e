/*
 * Pins the 2026 share and dividend rules through three functions: averageCostSales2026 replays
 * buys and sells and gives a cost row for each 2026 sale, investments2026 turns a whole section
 * into totals, and investmentIncomeRows2026 extracts the rows with tax withheld. Small builders
 * supply valid operations, accounts, dividends and prior losses, and a patch then changes the
 * fields a case is about. Sales costed by the average method feed the section's general and
 * unlisted figures, which join account results, dividends and earlier losses. The refusal tests
 * compare full message texts, so rewording a message means changing it here too. The three
 * functions are also registered as named cases taking Json input.
 */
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
// Input: the shares-and-dividends section.
TOLVEK_REGISTER_CASE("investments2026", [](const Json& input) { return investments2026(input); });
// Takes the same section as investments2026, but returns payer rows for the accounts and dividends
// that had tax withheld.
TOLVEK_REGISTER_CASE("investmentIncomeRows2026", [](const Json& input) { return investmentIncomeRows2026(input); });

// Builds an operation that passes validation as it stands: listed, outside NISA, security ACME,
// records confirmed and no fee. The amount is the total for the whole quantity, not a price per
// share. A patch then moves it to another pool or breaks one field.
Json op(const std::string& id, const std::string& type, const std::string& date, std::int64_t quantity,
        std::int64_t amount, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"type", type}, {"class", "listed"}, {"nisa", false}, {"security", "ACME"},
                    {"records_confirmed", true}, {"quantity", quantity}, {"date", date}, {"amount", amount}},
                   patch);
}

// Follows the pool of one security through buys and sells. Each case gives just the keys it is
// about, while the number of rows must match exactly, so a stray row for a buy or for a 2025 sell
// fails the test.
TEST(AverageCostSales2026, MovingAverageRows) {
    struct Case {
        const char* name;
        std::vector<Json> operations;
        std::vector<Json> expectedRows;
    };
    // Worked figures: 1000 / 3 is 333.33, rounded up to 334, so three shares cost 1002, more than
    // was paid. With two buys, (9900 + 100 + 6000) / 150 is 106.67, giving 107 and 1070 for ten
    // shares; the sell's own fee of 50 stays in its row and out of the cost. In the last case the
    // ordinary listed pool holds 100 + 300 over two shares, hence 200. Its rows come back as sl,
    // sn, su although entered as sl, su, sn, so callers can't count on input order.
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
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(rows.size(), c.expectedRows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) expectSubset(rows[i], c.expectedRows[i]);
    }
}

// A row keeps all the sell's own keys, here including the extra counterparty, and adds the four
// cost keys after them. Code further on can therefore read the fee, class or counterparty from the
// row without looking up the operation again.
TEST(AverageCostSales2026, RowIsACopyOfTheSellWithFourKeys) {
    const Json operations = Json::array({op("b", "buy", "2026-01-01", 2, 100),
                                         op("s", "sell", "2026-01-02", 2, 150, {{"counterparty", "X"}})});
    // Kept to show that the rows are copies: adding cost keys must not alter the caller's
    // operations.
    const Json before = operations;
    const Json rows = averageCostSales2026(operations);
    EXPECT_EQ(operations, before);
    // Two shares bought for 100 give a unit of 50 and a cost of 100. With a single buy in the
    // pool, the first and last acquisition dates are the same.
    Json expected = operations[1];
    expected["unit_cost"] = 50;
    expected["acquisition_cost"] = 100;
    expected["acquired_first"] = "2026-01-01";
    expected["acquired_last"] = "2026-01-01";
    // Comparing the serialised text pins the order of the keys and the form of the numbers as well
    // as their values.
    EXPECT_EQ(core::compactJson(rows), core::compactJson(Json::array({expected})));
}

// Each list breaks one rule, and the exact text shows which check answered. Several rules share a
// message: a blank id is reported as a duplicate, and type, class and nisa have one text between
// them.
TEST(AverageCostSales2026, Refusals) {
    const std::string kinds = "Informe compra ou venda, ação cotada ou não cotada, e se é NISA.";
    const std::string quantity = "Quantidade inválida.";
    const std::string date = "Data de operação com ações inválida.";
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    // A valid buy that the cases patch. Since the rest of it passes, the refusal comes from the
    // changed field.
    const Json buy = op("b", "buy", "2026-01-01", 1, 100);
    struct Case {
        const char* name;
        std::vector<Json> operations;
        std::string expected;
    };
    // Types are strict: the text "false" is no boolean, the number 1 does not confirm the records,
    // and 1.0 is no quantity even though it is whole. The bounds are probed one step outside: 0
    // and 1000000001 for the quantity, 1949-12-31 and 2027-01-01 for the date. 2026-02-29 has a
    // valid shape but 2026 is not a leap year. The sell of " ACME " shows that the message quotes
    // the name as entered, with its blanks, although pools are matched without them.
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
    // A null is not taken as an empty list here. investments2026 is more lenient and accepts a
    // section that has no operations at all.
    EXPECT_EQ(formatRefusal([] { averageCostSales2026(Json()); }), "Lista explícita obrigatória, mesmo vazia.");
    // A billion shares at a unit of 1,000,000 yen cost 16 digits.
    EXPECT_THROW(averageCostSales2026(Json::array({op("b", "buy", "2026-01-01", 1000000000, 999999999999999),
                                                  op("s", "sell", "2026-01-02", 1000000000, 1)})),
                 Koa110Exception);
}

// Builds a withholding account that is accepted as it stands. It leaves out national_withholding,
// broker_type, office_type and nisa, so the cases using it unpatched also show that these may be
// absent, with missing withholding counted as zero.
Json account(const std::string& id, std::int64_t proceeds, std::int64_t cost, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"broker", "Corretora Alfa"}, {"address", "Tóquio"}, {"account_kind", "withholding"},
                    {"certificate_confirmed", true}, {"proceeds", proceeds}, {"cost", cost}},
                   patch);
}

// Builds a listed 2026 dividend under separate taxation, accepted as it stands. Debt interest,
// withholding, nisa and major_shareholder are left out and are optional; a missing amount among
// them adds nothing to the totals.
Json dividend(const std::string& id, std::int64_t gross, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"year", 2026}, {"certificate_confirmed", true}, {"listed", true},
                    {"separate_taxation", true}, {"payer", "Empresa Beta"}, {"address", "Osaka"}, {"gross", gross}},
                   patch);
}

// Builds an eligible loss row whose id comes from its year. Two rows for the same year would thus
// share an id as well, which is why the duplicate-year case below patches one id to "x". What is
// left to use is loss minus used.
Json priorLoss(int year, std::int64_t loss, std::int64_t used = 0) {
    return {{"id", "loss-" + std::to_string(year)}, {"year", year}, {"continuous_returns_filed", true},
            {"original_return_filed", true}, {"listed_eligible_loss", true}, {"nisa", false}, {"loss", loss},
            {"previously_used", used}};
}

// Stores a real null under the key, so the key is present in the section. The map is taken by
// value, which leaves the caller's Json as it was.
Json withNull(Json map, const std::string& key) {
    map[key] = nullptr;
    return map;
}

// The smallest accepted section: the confirmation alone, with each list left out.
Json shares(const Json& patch = Json::object()) { return patched({{"confirmed", true}}, patch); }

// A section with nothing but the confirmation still yields the full set of keys, so readers of the
// result can use at() without first testing whether a list or total exists.
TEST(Investments2026, EmptySectionHoldsEveryKey) {
    const Json result = investments2026(shares());
    std::vector<std::string> keys;
    for (const auto& item : result.items()) {
        keys.push_back(item.key());
        // Booleans match neither branch, so the two flags are checked by name after the loop.
        if (item.value().is_array()) {
            EXPECT_TRUE(item.value().empty()) << item.key();
        } else if (item.value().is_number()) {
            EXPECT_EQ(item.value(), 0) << item.key();
        }
    }
    // Comparing whole vectors pins the order too: a new, missing or moved key fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "accounts", "details", "dividends", "lots", "account_proceeds", "account_cost",
                        "account_withholding", "general_proceeds", "general_cost", "general_fee", "listed_proceeds",
                        "listed_cost", "listed_fee", "listed_gain", "unlisted_proceeds", "unlisted_cost",
                        "unlisted_fee", "unlisted_difference", "unlisted_income", "dividend_gross",
                        "dividend_interest", "dividend_withholding", "dividend_before_offset", "dividend_offset",
                        "dividend_after_offset", "listed_income", "carry_used_gain", "carry_used_dividend",
                        "listed_after_carry", "dividend_after_carry", "current_loss", "carry_forward",
                        "loss_attachment", "withholding", "nisa_excluded_proceeds", "export_ready"}));
    EXPECT_EQ(result.at("loss_attachment"), false);
    EXPECT_EQ(result.at("export_ready"), false);
}

// Checks how the totals flow: account and general sales form the listed result, a loss there is
// set against dividends, and prior losses reduce what remains. Unlisted sales run beside this
// chain, and NISA stays outside it.
TEST(Investments2026, Figures) {
    // Sells the ten shares bought for 2000 in the general-sales case: 5000 - 2000 - 100 of fee
    // leaves a gain of 2900. A taxable listed sale needs both the counterparty and the
    // eligible-broker flag.
    const Json listedSale = op("s", "sell", "2026-06-01", 10, 5000, {{"counterparty", "Corretora Gama"},
                                                                       {"through_eligible_broker", true},
                                                                       {"fee", 100}});
    struct Case {
        const char* name;
        Json section;
        Json expected;
    };
    // In the first case a loss of 200000 absorbs dividends of 150000 - 20000 = 130000 and leaves
    // 70000 to carry. In the second the gain is 200000 + 2900 = 202900 and the prior losses hold
    // 100000 + (250000 - 50000) = 300000: 202900 goes to the gain, 50000 to the dividend, and
    // 47100 remains. The unlisted difference of -5000 becomes an income of 0 and creates no loss
    // to carry. The NISA sale passes without a counterparty or broker flag, and the NISA dividend
    // passes although not listed.
    const std::vector<Case> cases = {
        {"an account loss offsets the dividends and goes on",
         shares({{"accounts", {account("a", 1000000, 1200000)}},
                 {"dividends", {dividend("d", 150000, {{"debt_interest", 20000}})}}}),
         {{"listed_gain", -200000}, {"dividend_gross", 150000}, {"dividend_interest", 20000},
          {"dividend_before_offset", 130000}, {"dividend_offset", 130000}, {"dividend_after_offset", 0},
          {"listed_income", -70000}, {"current_loss", 70000}, {"carry_forward", 70000},
          {"loss_attachment", true}}},
        {"general sales add to the accounts; prior lots serve the gain first",
         shares({{"accounts", {account("a", 300000, 100000, {{"national_withholding", 30000}})}},
                 {"operations", {op("b", "buy", "2025-01-01", 10, 2000), listedSale}},
                 {"dividends", {dividend("d", 50000, {{"national_withholding", 7000}})}},
                 {"prior_losses", {priorLoss(2025, 100000), priorLoss(2024, 250000, 50000)}}}),
         {{"account_proceeds", 300000}, {"account_cost", 100000}, {"account_withholding", 30000},
          {"general_proceeds", 5000}, {"general_cost", 2000}, {"general_fee", 100}, {"listed_proceeds", 305000},
          {"listed_cost", 102000}, {"listed_fee", 100}, {"listed_gain", 202900}, {"listed_income", 202900},
          {"carry_used_gain", 202900}, {"carry_used_dividend", 50000}, {"listed_after_carry", 0},
          {"dividend_after_carry", 0}, {"current_loss", 0}, {"carry_forward", 47100}, {"loss_attachment", true},
          {"withholding", 37000}}},
        {"an unlisted loss stays apart",
         shares({{"operations", {op("b", "buy", "2025-01-01", 10, 9000, {{"class", "unlisted"}}),
                                 op("s", "sell", "2026-03-01", 10, 4000,
                                    {{"class", "unlisted"}, {"counterparty", "Sr. Tanaka, Quioto"}})}}}),
         {{"unlisted_proceeds", 4000}, {"unlisted_cost", 9000}, {"unlisted_difference", -5000},
          {"unlisted_income", 0}, {"listed_gain", 0}, {"listed_income", 0}, {"loss_attachment", false}}},
        {"NISA sales and dividends count nowhere",
         shares({{"operations", {op("b", "buy", "2025-01-01", 10, 1000, {{"nisa", true}}),
                                 op("s", "sell", "2026-03-01", 10, 8000, {{"nisa", true}})}},
                 {"dividends", {dividend("n", 9000, {{"nisa", true}, {"listed", false}})}}}),
         {{"nisa_excluded_proceeds", 8000}, {"details", Json::array()}, {"dividends", Json::array()},
          {"dividend_gross", 0}, {"listed_proceeds", 0}}},
        {"a simple account without withholding and a broker of 40 characters between blanks",
         shares({{"accounts", {account("a", 10, 0, {{"account_kind", "simple"}, {"broker_type", nullptr},
                                                    {"office_type", "branch"},
                                                    {"broker", "  " + std::string(40, 'B') + "\u3000"}})}}}),
         {{"account_proceeds", 10}, {"withholding", 0}}},
        {"null lists read as empty", withNull(withNull(shares(), "accounts"), "prior_losses"),
         {{"accounts", Json::array()}, {"lots", Json::array()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSubset(investments2026(c.section), c.expected);
    }
}

// Looks inside the rows behind the totals. The sale gains 3000, so the 2023 loss of 1000 is used
// in full against it, and nothing is left for dividends or to expire.
TEST(Investments2026, DetailAndLotRows) {
    const Json section = shares({{"operations", {op("b", "buy", "2025-01-01", 10, 2000),
                                                 op("s", "sell", "2026-06-01", 10, 5000,
                                                    {{"counterparty", "X"}, {"through_eligible_broker", true}})}},
                                 {"prior_losses", {priorLoss(2023, 1000)}}});
    const Json before = section;
    const Json result = investments2026(section);
    EXPECT_EQ(section, before);
    // Stops the test before an element is read from a list that might be empty.
    ASSERT_EQ(result.at("details").size(), 1u);
    expectSubset(result.at("details")[0],
                 {{"acquisition_cost", 2000}, {"listed", true}, {"proceeds", 5000}, {"fee_paid", 0}});
    ASSERT_EQ(result.at("lots").size(), 1u);
    expectSubset(result.at("lots")[0],
                 {{"used_2026", 1000}, {"used_gain", 1000}, {"used_dividend", 0}, {"expired", 0}});
}

// Rows depend on tax having been withheld. Account b and dividend d have none and are skipped,
// while a single yen is enough to keep dividend e. Accounts come before dividends.
TEST(Investments2026, IncomeRows) {
    const Json rows = investmentIncomeRows2026(
        shares({{"accounts", {account("a", 500000, 100000, {{"national_withholding", 30000}}),
                              account("b", 1, 0, {{"broker", "Outra"}})}},
                {"dividends", {dividend("d", 9000), dividend("e", 8000, {{"national_withholding", 1}})}}}));
    // The gross of an account is its proceeds, 500000, and not the gain of 400000 left after the
    // cost. The text comparison also fixes the order of keys within a row.
    EXPECT_EQ(core::compactJson(rows),
              R"([{"income_kind":"株式等の譲渡","payer":"Corretora Alfa","address":"Tóquio","gross":500000,"tax":30000},)"
              R"({"income_kind":"配当","payer":"Empresa Beta","address":"Osaka","gross":8000,"tax":1}])");
    // The confirmation is required on this path too, so rows can't be drawn from a section that
    // investments2026 would refuse.
    EXPECT_EQ(formatRefusal([] { investmentIncomeRows2026(shares({{"confirmed", false}})); }),
              "Confirme que a carteira está completa e que os valores não estão duplicados em outra declaração ou "
              "no livro profissional.");
}

// Goes through the section's checks from its keys and confirmation to accounts, sales, dividends
// and prior losses. Refusals raised while costing operations or carrying losses forward must reach
// the caller with their own text.
TEST(Investments2026, Refusals) {
    const std::string broker = "Informe a corretora (até 40 caracteres) e o endereço do relatório anual.";
    const std::string institution = "Tipo de instituição ou agência inválido.";
    const std::string report = "Confirme o relatório anual (特定口座年間取引報告書). NISA não entra na declaração.";
    const std::string receipt = "Confirme o comprovante do dividendo de 2026.";
    const std::string separate =
        "Somente dividendo de ação cotada com opção pela tributação separada (申告分離課税), sem participação de 3% "
        "ou mais. Dividendo na tributação comum ainda não implementado.";
    const std::string payer = "Informe o pagador do dividendo e o local.";
    const std::string priorYears = "Perdas anteriores de ações: uma linha por ano, de 2023 a 2025.";
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    const Json buy = op("b", "buy", "2025-01-01", 10, 1000);
    // Builds a valid sale of the ten shares in buy above. The buy has to be in the same list, or
    // the sale would be refused for exceeding the holding before its counterparty or broker is
    // what matters.
    const auto sell = [](const Json& patch) {
        return op("s", "sell", "2026-03-01", 10, 2000,
                  patched({{"counterparty", "Comprador"}, {"through_eligible_broker", true}}, patch));
    };
    struct Case {
        const char* name;
        Json section;
        std::string expected;
    };
    // Keys are case-sensitive, so "Accounts" is unknown, and an unknown key is refused even when
    // its value is null. Lengths are probed one past the limit: 41 for a broker, 101 for a
    // counterparty, 61 for a security. The long security name is patched into the buy as well, so
    // that both operations share a pool and the sale is covered. NISA does not exempt a dividend
    // from the year check: one of 2025 is still refused. The last case claims 2 already used from
    // a loss of 1.
    const std::vector<Case> cases = {
        {"a sixth key, even null", withNull(shares(), "notes"), "Campo de investimentos desconhecido."},
        {"a sixth key", shares({{"Accounts", Json::array()}}), "Campo de investimentos desconhecido."},
        {"not confirmed", Json::object(),
         "Confirme que a carteira está completa e que os valores não estão duplicados em outra declaração ou no "
         "livro profissional."},
        {"accounts not a list", shares({{"accounts", "none"}}), "Lista explícita obrigatória, mesmo vazia."},
        {"repeated account", shares({{"accounts", {account("a", 1, 0), account("a", 1, 0)}}}),
         "Conta especificada duplicada."},
        {"blank account id", shares({{"accounts", {account(" ", 1, 0)}}}), "Conta especificada duplicada."},
        {"broker of 41 characters", shares({{"accounts", {account("a", 1, 0, {{"broker", std::string(41, 'B')}})}}}),
         broker},
        {"blank address", shares({{"accounts", {account("a", 1, 0, {{"address", ""}})}}}), broker},
        {"unknown account kind", shares({{"accounts", {account("a", 1, 0, {{"account_kind", "general"}})}}}),
         "Informe se a conta retém imposto (源泉) ou é simplificada (簡易)."},
        {"unknown broker type", shares({{"accounts", {account("a", 1, 0, {{"broker_type", "trust"}})}}}), institution},
        {"unknown office type", shares({{"accounts", {account("a", 1, 0, {{"office_type", 1}})}}}), institution},
        {"report not at hand", shares({{"accounts", {account("a", 1, 0, {{"certificate_confirmed", nullptr}})}}}),
         report},
        {"a NISA account", shares({{"accounts", {account("a", 1, 0, {{"nisa", true}})}}}), report},
        {"account cost absent", shares({{"accounts", {account("a", 1, 0, {{"cost", nullptr}})}}}), amount},
        {"a simple account with withholding",
         shares({{"accounts", {account("a", 10, 0, {{"account_kind", "simple"}, {"national_withholding", 1}})}}}),
         "Conta simplificada não tem retenção."},
        {"withholding above the proceeds",
         shares({{"accounts", {account("a", 10, 0, {{"national_withholding", 11}})}}}),
         "Retenção superior ao valor vendido."},
        {"operation refused by the average method", shares({{"operations", {patched(buy, {{"quantity", 0}})}}}),
         "Quantidade inválida."},
        {"no counterparty", shares({{"operations", {buy, sell({{"counterparty", nullptr}})}}}),
         "Informe a quem o título foi vendido (nome e local, até 100 caracteres)."},
        {"counterparty of 101 characters", shares({{"operations", {buy, sell({{"counterparty", std::string(101, 'c')}})}}}),
         "Informe a quem o título foi vendido (nome e local, até 100 caracteres)."},
        {"security of 61 characters",
         shares({{"operations", {patched(buy, {{"security", std::string(61, 's')}}),
                                 sell({{"security", std::string(61, 's')}})}}}),
         "Nome do título acima de 60 caracteres."},
        {"a listed share sold directly", shares({{"operations", {buy, sell({{"through_eligible_broker", nullptr}})}}}),
         "Venda direta (相対取引) de ação cotada fora de corretora: modalidade não implementada."},
        {"repeated dividend", shares({{"dividends", {dividend("d", 1), dividend("d", 1)}}}), "Dividendo duplicado."},
        {"a NISA dividend of 2025", shares({{"dividends", {dividend("d", 1, {{"nisa", true}, {"year", 2025}})}}}),
         receipt},
        {"dividend without certificate", shares({{"dividends", {dividend("d", 1, {{"certificate_confirmed", false}})}}}),
         receipt},
        {"unlisted dividend", shares({{"dividends", {dividend("d", 1, {{"listed", false}})}}}), separate},
        {"ordinary taxation chosen", shares({{"dividends", {dividend("d", 1, {{"separate_taxation", nullptr}})}}}),
         separate},
        {"a major shareholder", shares({{"dividends", {dividend("d", 1, {{"major_shareholder", true}})}}}), separate},
        {"no payer", shares({{"dividends", {dividend("d", 1, {{"payer", nullptr}})}}}), payer},
        {"blank payer place", shares({{"dividends", {dividend("d", 1, {{"address", "\u3000"}})}}}), payer},
        {"debt interest as a real", shares({{"dividends", {dividend("d", 1, {{"debt_interest", 1.0}})}}}), amount},
        {"withholding above the dividend",
         shares({{"dividends", {dividend("d", 10, {{"national_withholding", 11}})}}}), "Retenção superior ao dividendo."},
        {"two loss rows of 2024", shares({{"prior_losses", {priorLoss(2024, 1), patched(priorLoss(2024, 1), {{"id", "x"}})}}}),
         priorYears},
        {"a loss row of 2022", shares({{"prior_losses", {priorLoss(2022, 1)}}}), priorYears},
        {"a loss row refused by the carry-forward", shares({{"prior_losses", {priorLoss(2024, 1, 2)}}}),
         "Compensação anterior excede a perda de ações."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { investments2026(c.section); }), c.expected);
    }
    // Two accounts each within 15 digits whose sum is not.
    EXPECT_THROW(investments2026(shares({{"accounts", {account("a", 999999999999999, 0), account("b", 1, 0)}}})),
                 Koa110Exception);
}

} // namespace
} // namespace etax
