/*
 * Exercises the way from a single property sale to the totals of a year. realEstateSale2026 checks
 * one sale and works out its cost and gain; for an unused building it reports the same wear
 * figures as nonBusinessBuildingDepreciation2026 gives on its own. realEstateSalesAnnual2026 takes
 * a list of sales, splits the gains by holding term, adds the reliefs and sets losses against
 * gains. The records derive from landSale, a valid sale, by changing or removing a few fields, so
 * a case that alters the price must also keep receipts and receivable in balance.
 */
#include "etax_lab/real_estate_sale_2026.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/asset_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;
using etax::testing::changed;
using etax::testing::refusalOrEmpty;
using etax::testing::without;

TOLVEK_REGISTER_CASE("realEstateSale2026", [](const Json& input) { return etax::realEstateSale2026(input); });
TOLVEK_REGISTER_CASE("nonBusinessBuildingDepreciation2026",
                     [](const Json& input) { return etax::nonBusinessBuildingDepreciation2026(input); });
TOLVEK_REGISTER_CASE("realEstateSalesAnnual2026", [](const Json& input) {
    // Both reliefs are optional in the input and count as 0 when absent, while sales is required
    // because at() throws without it.
    const Json* reliefShort = core::find(input, "relief_short");
    const Json* reliefLong = core::find(input, "relief_long");
    return etax::realEstateSalesAnnual2026(input.at("sales"), reliefShort ? reliefShort->get<std::int64_t>() : 0,
                                           reliefLong ? reliefLong->get<std::int64_t>() : 0);
});

// Business land held since 2020, sold for 10,000,000 with one brokerage fee.
const Json landSale = {
    {"id", "venda-1"},
    {"kind", "land"},
    {"usage", "business"},
    {"not_in_inventory", true},
    {"not_in_ordinary_income", true},
    {"documents_confirmed", true},
    {"property_address", "Hamamatsu, Naka-ku 1-2"},
    {"counterparty_name", "Comprador"},
    {"counterparty_address", "Shizuoka"},
    {"category", "宅地"},
    {"sale_date", "2026-06-01"},
    {"acquired", "2020-12-31"},
    {"contract_date", "2026-05-01"},
    {"proceeds", 10000000},
    {"purchase_price", 3000000},
    {"acquisition_expenses", 200000},
    {"transfer_expense_rows",
     Json::array({{{"kind", "brokerage"}, {"payee_name", "Corretora"}, {"date", "2026-06-01"}, {"amount", 300000}}})},
    {"receipts", Json::array({{{"date", "2026-05-01"}, {"amount", 3000000}}, {{"date", "2026-06-01"}, {"amount", 2000000}}})},
    {"receivable", 5000000}};

// A building that stood unused: cost 20,000,000, statutory life 22.
const Json unusedBuilding = changed(landSale, {{"kind", "building"},
                                               {"usage", "unused"},
                                               {"acquired", "2015-04-10"},
                                               {"sale_date", "2026-10-09"},
                                               {"purchase_price", 19500000},
                                               {"acquisition_expenses", 500000},
                                               {"statutory_life", 22}});

// The price paid in full with nothing left to receive.
Json paidInFull(Json sale) {
    // Receipts and receivable must add up to proceeds. Moving the whole price into the receivable
    // keeps that true for whatever price a case sets, so the case cannot be refused for the
    // balance instead of the rule it tests. The sale comes in by value, which leaves the shared
    // record untouched.
    sale["receipts"] = Json::array();
    sale["receivable"] = sale.at("proceeds");
    return sale;
}

TEST(RealEstateSale, LandSaleResult) {
    // The cost is 3,000,000 + 200,000 = 3,200,000; the fee of 300,000 brings the costs to
    // 3,500,000 and leaves a gain of 6,500,000. The estimate of 500,000, five percent of the
    // price, is reported even though it is not used. Comparing the text also fixes the key order,
    // so a reordered result fails here.
    const Json result = etax::realEstateSale2026(landSale);
    EXPECT_EQ(core::compactJson(result),
              R"({"id":"venda-1","kind":"land","long_term":true,"proceeds":10000000,"purchase_price":3000000,)"
              R"("acquisition_expenses":200000,"depreciation":0,"estimated_cost":500000,"estimated_cost_used":false,)"
              R"("acquisition_cost":3200000,"transfer_expenses":300000,"costs":3500000,"gain":6500000,)"
              R"("special_deduction":0,"required_form":"KOC050","export_ready":false})");
    // One day decides the term. Both dates lie more than five years before the sale on 2026-06-01,
    // so the holding period is not measured up to the sale. It is measured to 1 January of the
    // sale year and must exceed five years: land acquired on 2021-01-01 has exactly five by then
    // and stays short-term.
    EXPECT_EQ(etax::realEstateSale2026(changed(landSale, {{"acquired", "2021-01-01"}})).at("long_term"), false);
}

TEST(RealEstateSale, BuildingDepreciationByUse) {
    // A rented building takes its depreciation from the record: 20,000,000 - 7,000,000 =
    // 13,000,000. Nothing is computed, so the result has no breakdown of wear. The asset_id is
    // needed as well, since a rented or business building must be tied to its asset.
    const Json rented = changed(unusedBuilding, {{"usage", "rental"}, {"accumulated_depreciation", 7000000},
                                                 {"asset_id", "bem-42"}});
    const Json rentedResult = etax::realEstateSale2026(rented);
    EXPECT_EQ(rentedResult.at("depreciation"), 7000000);
    EXPECT_EQ(rentedResult.at("acquisition_cost"), 13000000);
    EXPECT_FALSE(rentedResult.contains("non_business_depreciation"));

    // An unused building has its wear computed: 20,000,000 x 9/10 x 31/1,000 x 11 years =
    // 6,138,000. That leaves an acquisition cost of 13,862,000, and the breakdown is attached to
    // the result.
    const Json unusedResult = etax::realEstateSale2026(unusedBuilding);
    EXPECT_EQ(unusedResult.at("depreciation"), 6138000);
    EXPECT_EQ(unusedResult.at("acquisition_cost"), 13862000);
    EXPECT_EQ(core::compactJson(unusedResult.at("non_business_depreciation")),
              R"({"building_cost":20000000,"extended_life":33,"rate_per_thousand":31,"elapsed_years":11,)"
              R"("depreciation":6138000})");
}

TEST(NonBusinessBuildingDepreciation, ElapsedYearsAndCap) {
    struct Case {
        const char* name;
        Json sale;
        std::int64_t extendedLife, rate, years, depreciation;
    };
    // The life is extended by half and rounded down: 22 gives 33, and 67 gives 100 from 100.5.
    // Elapsed time is rounded to whole years, with six months counting as a full one. From
    // 2015-04-10, a sale on 2026-10-09 is a day short of 11 years and 6 months and counts as 11,
    // while the next day counts as 12 and adds 558,000. The last case gives 215,784,000 before the
    // cap, so 95 percent of 20,000,000 is used instead.
    const std::vector<Case> cases = {
        {"11 years and 5 months", unusedBuilding, 33, 31, 11, 6138000},
        {"11 years and 6 months", changed(unusedBuilding, {{"sale_date", "2026-10-10"}}), 33, 31, 12, 6696000},
        {"a life of 67 reaches the last rate", changed(unusedBuilding, {{"statutory_life", 67}}), 100, 10, 11, 1980000},
        {"sold in the month of purchase", changed(unusedBuilding, {{"acquired", "2026-10-01"}}), 33, 31, 0, 0},
        // 20,000,000 x 9 x 333 x 36 / 10,000 is far above 95 % of the cost.
        {"capped at 95 percent", changed(unusedBuilding, {{"statutory_life", 2}, {"acquired", "1990-01-01"},
                                                          {"sale_date", "2026-06-01"}}),
         3, 333, 36, 19000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = etax::nonBusinessBuildingDepreciation2026(c.sale);
        EXPECT_EQ(result.at("building_cost"), 20000000);
        EXPECT_EQ(result.at("extended_life"), c.extendedLife);
        EXPECT_EQ(result.at("rate_per_thousand"), c.rate);
        EXPECT_EQ(result.at("elapsed_years"), c.years);
        EXPECT_EQ(result.at("depreciation"), c.depreciation);
    }
    // A sale one day before the acquisition is refused, whereas a few days after it gives zero
    // years and zero wear.
    EXPECT_EQ(refusalOrEmpty([] {
                  etax::nonBusinessBuildingDepreciation2026(changed(unusedBuilding, {{"sale_date", "2015-04-09"}}));
              }),
              "Venda anterior à aquisição.");
    // One more yen of cost gives 20,000,001 x 9 x 31 x 11 / 10,000 = 6,138,000.3069. The
    // calculation refuses such a fraction instead of rounding it, so the round costs used in the
    // other cases matter.
    EXPECT_EQ(refusalOrEmpty([] {
                  etax::nonBusinessBuildingDepreciation2026(changed(unusedBuilding, {{"purchase_price", 19500001}}));
              }),
              "building_depreciation contém fração de iene: informe o valor fiscal confirmado e sua referência; "
              "não será usada regra de arredondamento presumida.");
}

TEST(RealEstateSale, EstimatedCostOfFivePercent) {
    struct Case {
        const char* name;
        Json patch;
        std::int64_t estimate, acquisitionCost;
        bool used;
    };
    // The estimate replaces the real cost when use_estimated_cost is the boolean true and the
    // estimate is higher: 500,000 beats 300,000 but not 600,000. The text "true" does not switch
    // it on. A price of 10,000,010 gives 500,000.5, and a certified figure with a reference may
    // then settle on either neighbouring yen. In the last case the certified 500,000 is reported,
    // but the real cost of 3,200,000 stands.
    const std::vector<Case> cases = {
        {"estimate above the cost", {{"purchase_price", 300000}, {"acquisition_expenses", 0}, {"use_estimated_cost", true}},
         500000, 500000, true},
        {"cost above the estimate", {{"purchase_price", 600000}, {"acquisition_expenses", 0}, {"use_estimated_cost", true}},
         500000, 600000, false},
        {"estimate not asked for", {{"purchase_price", 300000}, {"acquisition_expenses", 0}}, 500000, 300000, false},
        {"flag given as text", {{"purchase_price", 300000}, {"acquisition_expenses", 0}, {"use_estimated_cost", "true"}},
         500000, 300000, false},
        {"certified half yen", {{"proceeds", 10000010}, {"certified_estimated_cost", 500001},
                                {"fractional_assessment_reference", "parecer"}, {"use_estimated_cost", true},
                                {"purchase_price", 0}, {"acquisition_expenses", 0}},
         500001, 500001, true},
        {"certified lower yen", {{"proceeds", 10000010}, {"certified_estimated_cost", 500000},
                                 {"fractional_assessment_reference", "parecer"}}, 500000, 3200000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The patches that change proceeds would no longer match the receipts of landSale, so the
        // sale is balanced again after patching.
        const Json result = etax::realEstateSale2026(paidInFull(changed(landSale, c.patch)));
        EXPECT_EQ(result.at("estimated_cost"), c.estimate);
        EXPECT_EQ(result.at("acquisition_cost"), c.acquisitionCost);
        EXPECT_EQ(result.at("estimated_cost_used"), c.used);
    }
}

TEST(RealEstateSale, Refusals) {
    const std::string ordinary = "Venda imobiliária comum: sem dedução especial, fora de estoque e fora da receita "
                                 "operacional, com comprovantes.";
    const std::string date = "Data da venda imobiliária inválida.";
    // The acquisition must come before the delivery, so a sale on the acquisition date itself is
    // refused along with one delivered in 2025.
    const std::string delivery = "A entrega deve ocorrer em2026 e após a aquisição.";
    // This text covers amounts that are missing, negative, given as text or written as a real
    // number. 10000000.0 is refused although its value is whole.
    const std::string money = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    // The estimate is worked out even when a sale does not ask for it, so 10,000,010 is refused
    // without use_estimated_cost. A certified figure is no help without a reference or when it is
    // 500,002, too far from 500,000.5.
    const std::string fraction = "estimated_cost contém fração de iene: informe o valor fiscal confirmado e sua "
                                 "referência; não será usada regra de arredondamento presumida.";
    const std::string expense = "Despesa de venda sem tipo ou destinatário.";
    // The life must be an integer of at least 2, so both "22" and 1 end here. A life of 68 passes
    // this check but extends to 102, beyond the 100 that is the last life in the table, and gets a
    // message of its own.
    const std::string life = "Informe a vida útil legal do edifício para o cálculo do desgaste não profissional.";
    // Zero amounts are accepted, so these rows can be repeated to test the count limits without
    // adding to any sum.
    const Json fee = {{"kind", "stamp"}, {"payee_name", "Correio"}, {"date", "2026-06-01"}, {"amount", 0}};
    const Json part = {{"date", "2026-06-01"}, {"amount", 0}};
    struct Case {
        const char* name;
        Json sale;
        std::string message;
    };
    // Flags must be real booleans: documents_confirmed given as 1 does not count as confirmed, and
    // a special deduction claimed as text does not count as claimed. The business building carries
    // a depreciation of 0 so that the missing asset is its one fault. The count and the dates of
    // receipts are checked before the balance: four receipts of 0 do not add up to the price
    // either, yet the message is about their number. A null expense list is taken as empty, while
    // a text in its place is refused.
    const std::vector<Case> cases = {
        {"structure", changed(landSale, {{"kind", "structure"}}), "Selecione terreno ou edifício."},
        {"own residence", changed(landSale, {{"usage", "residence"}}),
         "Venda da residência própria: benefícios 措法35/31の3/41の5 ainda não implementados; não será calculada "
         "sem eles."},
        {"special deduction", changed(landSale, {{"special_deduction_claimed", true}}), ordinary},
        {"special deduction as text", changed(landSale, {{"special_deduction_claimed", "true"}}), ""},
        {"inventory", without(landSale, {"not_in_inventory"}), ordinary},
        {"undocumented", changed(landSale, {{"documents_confirmed", 1}}), ordinary},
        {"blank address", changed(landSale, {{"property_address", "\u3000"}}),
         "Complete a identificação da venda: property_address."},
        {"no category", without(landSale, {"category"}), "Complete a identificação da venda: category."},
        {"sale date with time", changed(landSale, {{"sale_date", "2026-06-01T00:00:00"}}), date},
        {"acquired on a missing day", changed(landSale, {{"acquired", "2019-02-29"}}), date},
        {"no contract date", without(landSale, {"contract_date"}), date},
        {"delivered in 2025", changed(landSale, {{"sale_date", "2025-12-31"}, {"contract_date", "2025-12-01"}}), delivery},
        {"delivered on the acquisition date", changed(landSale, {{"acquired", "2026-06-01"}}), delivery},
        {"no price", changed(landSale, {{"proceeds", 0}}), "Informe o preço de venda."},
        {"price as real", changed(landSale, {{"proceeds", 10000000.0}}), money},
        {"purchase price missing", without(landSale, {"purchase_price"}), money},
        {"business building without its asset", changed(unusedBuilding, {{"usage", "business"},
                                                                         {"accumulated_depreciation", 0}}),
         "Vincule o edifício profissional/locado à ficha do bem."},
        {"land needs no asset", changed(landSale, {{"asset_id", nullptr}}), ""},
        {"rented building without depreciation", changed(unusedBuilding, {{"usage", "rental"}, {"asset_id", "bem"}}),
         money},
        {"depreciation above cost", changed(unusedBuilding, {{"usage", "business"}, {"asset_id", "bem"},
                                                             {"accumulated_depreciation", 20000001}}),
         "Depreciação acumulada superior ao custo."},
        {"unused building without life", without(unusedBuilding, {"statutory_life"}), life},
        {"life as text", changed(unusedBuilding, {{"statutory_life", "22"}}), life},
        {"life of one year", changed(unusedBuilding, {{"statutory_life", 1}}), life},
        {"extended life beyond the table", changed(unusedBuilding, {{"statutory_life", 68}}),
         "Vida útil ampliada fora da tabela oficial local; informe o cálculo confirmado."},
        {"half-yen estimate without certification", paidInFull(changed(landSale, {{"proceeds", 10000010}})), fraction},
        {"certified estimate without reference", paidInFull(changed(landSale, {{"proceeds", 10000010},
                                                                              {"certified_estimated_cost", 500000}})),
         fraction},
        {"certified estimate two yen off", paidInFull(changed(landSale, {{"proceeds", 10000010},
                                                                        {"certified_estimated_cost", 500002},
                                                                        {"fractional_assessment_reference", "x"}})),
         fraction},
        {"five transfer expenses", changed(landSale, {{"transfer_expense_rows", Json::array({fee, fee, fee, fee, fee})}}),
         "No máximo quatro despesas de venda."},
        {"four transfer expenses", changed(landSale, {{"transfer_expense_rows", Json::array({fee, fee, fee, fee})}}), ""},
        {"expense of kind tax", changed(landSale, {{"transfer_expense_rows", Json::array({changed(fee, {{"kind", "tax"}})})}}),
         expense},
        {"expense without payee", changed(landSale, {{"transfer_expense_rows", Json::array({without(fee, {"payee_name"})})}}),
         expense},
        {"expense date", changed(landSale, {{"transfer_expense_rows", Json::array({changed(fee, {{"date", "x"}})})}}),
         date},
        {"expense amount negative", changed(landSale, {{"transfer_expense_rows",
                                                        Json::array({changed(fee, {{"amount", -1}})})}}),
         money},
        {"expense rows not a list", changed(landSale, {{"transfer_expense_rows", "corretagem"}}),
         "Lista explícita obrigatória, mesmo vazia."},
        {"expense rows null", paidInFull(changed(landSale, {{"transfer_expense_rows", nullptr}})), ""},
        {"four receipts", changed(landSale, {{"receipts", Json::array({part, part, part, part})}}),
         "Até três recebimentos no modelo."},
        {"receipt date", changed(landSale, {{"receipts", Json::array({without(part, {"date"})})}}), date},
        {"receipt amount as text", changed(landSale, {{"receipts", Json::array({changed(part, {{"amount", "5"}})})}}),
         money},
        {"receipts short of the price", changed(landSale, {{"receivable", 4999999}}),
         "Recebimentos e saldo a receber devem somar o preço de venda."},
        {"receivable absent", without(landSale, {"receivable"}),
         "Recebimentos e saldo a receber devem somar o preço de venda."},
        {"receivable negative", changed(landSale, {{"receivable", -5000000}}), money},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expected message means that the sale must be accepted, which pins the near side
        // of a limit, such as four expenses against five.
        EXPECT_EQ(refusalOrEmpty([&] { etax::realEstateSale2026(c.sale); }), c.message);
    }
    // An expense row that is no object and an amount that is too large raise different exception
    // types, so a caller that handles one must handle the other too.
    EXPECT_THROW(etax::realEstateSale2026(changed(landSale, {{"transfer_expense_rows", Json::array({1})}})),
                 etax::FiscalInputException);
    EXPECT_THROW(etax::realEstateSale2026(changed(landSale, {{"purchase_price", 1000000000000000}})),
                 etax::Koa110Exception);
}

// A paid-in-full sale whose gain is gain, short- or long-term.
Json saleWithGain(const std::string& id, std::int64_t gain, bool longTerm) {
    // With no other expenses the costs equal the purchase price, so 10,000,000 - gain yields
    // exactly the wanted result: a gain of -1,000,000 means a purchase at 11,000,000. A gain above
    // 10,000,000 would make the purchase price negative and be refused. The two acquisition dates
    // lie far from the five-year limit on either side.
    Json sale = changed(landSale, {{"id", id},
                                   {"acquired", longTerm ? "2010-01-01" : "2024-01-01"},
                                   {"proceeds", 10000000},
                                   {"purchase_price", 10000000 - gain},
                                   {"acquisition_expenses", 0},
                                   {"transfer_expense_rows", Json::array()}});
    return paidInFull(sale);
}

TEST(RealEstateSalesAnnual, OffsetBetweenTermsAndReliefs) {
    struct Case {
        const char* name;
        Json sales;
        std::int64_t reliefShort, reliefLong;
        std::int64_t shortBefore, longBefore, shortNet, longNet, lost;
    };
    // Reliefs join their own term before the offset: -2,000,000 + 500,000 = -1,500,000. The long
    // gain of 500,000 then absorbs part of that loss, both nets end at 0 and 1,000,000 is reported
    // as not offsettable. The offset works in both directions, as 400,000 less 100,000 gives
    // 300,000. Two losses have nothing to absorb them, so 1 + 2 = 3 is lost. An empty list is
    // valid and leaves the reliefs as they are.
    const std::vector<Case> cases = {
        {"short loss absorbed by a long gain",
         Json::array({saleWithGain("a", -1000000, false), saleWithGain("b", 3000000, true)}), 0, 0, -1000000, 3000000,
         0, 2000000, 0},
        {"relief gain and a loss left over",
         Json::array({saleWithGain("a", -2000000, false), saleWithGain("b", 500000, true)}), 500000, 0, -1500000,
         500000, 0, 0, 1000000},
        {"long loss against a short gain",
         Json::array({saleWithGain("a", 400000, false), saleWithGain("b", -100000, true)}), 0, 0, 400000, -100000,
         300000, 0, 0},
        {"two losses", Json::array({saleWithGain("a", -1, false), saleWithGain("b", -2, true)}), 0, 0, -1, -2, 0, 0, 3},
        {"reliefs alone", Json::array(), 700, 900, 700, 900, 700, 900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = etax::realEstateSalesAnnual2026(c.sales, c.reliefShort, c.reliefLong);
        EXPECT_EQ(result.at("short_before_offset"), c.shortBefore);
        EXPECT_EQ(result.at("long_before_offset"), c.longBefore);
        EXPECT_EQ(result.at("short_net"), c.shortNet);
        EXPECT_EQ(result.at("long_net"), c.longNet);
        EXPECT_EQ(result.at("loss_not_offsettable"), c.lost);
        // The gain from sales is reported without the relief, so adding it must give the figure
        // before the offset.
        EXPECT_EQ(result.at("sales_short_gain").get<std::int64_t>() + c.reliefShort, c.shortBefore);
    }

    // landSale is long-term and the copy acquired in 2022 is short-term, so each revenue holds one
    // price of 10,000,000. Leaving out the reliefs checks that they are optional.
    const Json both = etax::realEstateSalesAnnual2026(Json::array({landSale, changed(landSale, {{"id", "venda-2"},
                                                                                               {"acquired", "2022-03-01"}})}));
    EXPECT_EQ(both.at("sales_long_revenue"), 10000000);
    EXPECT_EQ(both.at("sales_short_revenue"), 10000000);
    EXPECT_EQ(both.at("sales_long_gain"), 6500000);
    // Items keep the order of the input, so index 1 is the second sale.
    const Json& item = both.at("items").at(1);
    EXPECT_EQ(item.at("id"), "venda-2");
    EXPECT_EQ(item.at("counterparty_name"), "Comprador"); // sale keys stay
    EXPECT_EQ(item.at("long_term"), false);               // result keys set over them
}

TEST(RealEstateSalesAnnual, Refusals) {
    const std::string duplicate = "Venda imobiliária duplicada.";
    EXPECT_EQ(refusalOrEmpty([] { etax::realEstateSalesAnnual2026(Json::array({landSale, landSale})); }), duplicate);
    // A sale without an id gets the same refusal as a repeated one, even when it is alone in the
    // list.
    EXPECT_EQ(refusalOrEmpty([] { etax::realEstateSalesAnnual2026(Json::array({without(landSale, {"id"})})); }),
              duplicate);
    // A fault in one sale refuses the whole year with that sale's own message; the valid first
    // sale does not yield a partial result.
    EXPECT_EQ(refusalOrEmpty([] {
                  etax::realEstateSalesAnnual2026(Json::array({landSale, changed(landSale, {{"id", "b"}, {"kind", "?"}})}));
              }),
              "Selecione terreno ou edifício.");
    // The null pointer becomes a JSON null, which is refused here, although an empty array is
    // accepted as a year without sales.
    EXPECT_EQ(refusalOrEmpty([] { etax::realEstateSalesAnnual2026(nullptr); }),
              "Lista explícita obrigatória, mesmo vazia.");
}

} // namespace
