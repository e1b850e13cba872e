/*
 * These tests pin the relief that defers gain when a business asset is exchanged or replaced, from
 * the single calculation up to the yearly total. Complete sets of valid facts for an exchange and
 * for four kinds of replacement serve as bases, and the tables patch them to reach one rule at a
 * time. The calculation for one asset relies on the exchange check, the area parser, the taxed
 * percentage and the exact division, and the last three also have tests of their own. The annual
 * total runs that calculation on each item and sorts the gains into short and long term. Amounts
 * are whole yen throughout, and a fraction is refused unless a certified value and its reference
 * come with the facts.
 */
#include "etax_lab/asset_relief_2026.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/checked_int.h"
#include "etax_lab/exact_quotient.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/asset_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;
using etax::testing::changed;
using etax::testing::refusalOrEmpty;
using etax::testing::without;

TOLVEK_REGISTER_CASE("assetRelief2026", [](const Json& input) { return etax::assetRelief2026(input); });
// This case takes the list of reliefs itself as input, not an object wrapping it.
TOLVEK_REGISTER_CASE("assetReliefAnnual2026", [](const Json& input) { return etax::assetReliefAnnual2026(input); });

// Land exchanged for land of the same use with 1,000,000 of cash received.
const Json exchangeFactsAssetRelief2026 = {
    {"regime", "exchange58"},       {"source_asset_id", "bem-old"},    {"replacement_asset_id", "bem-new"},
    {"outgoing_value", 10000000},   {"incoming_value", 9000000},       {"old_tax_basis", 4000000},
    {"transfer_expenses", 200000},  {"acquisition_expenses", 100000},  {"not_in_inventory", true},
    {"not_in_ordinary_income", true}, {"kind", "land"},                {"received_kind", "land"},
    {"old_use_category", "宅地"},   {"new_use_category", " 宅地 "},     {"cash_received", 1000000},
    {"cash_paid", 0},               {"acquired", "2012-05-01"},        {"exchange_date", "2026-04-01"},
    {"counterparty_acquired", "2018-09-30"}, {"fixed_asset", true},    {"received_fixed_asset", true},
    {"same_use", true},             {"acquired_for_exchange", false},  {"documents_confirmed", true}};

// A building near an airport sold and replaced within the year (20 % taxed now).
const Json airportFacts = {
    {"regime", "replacement37"},
    {"source_asset_id", "bem-a"},
    {"replacement_asset_id", "bem-b"},
    {"outgoing_value", 50000000},
    {"incoming_value", 60000000},
    {"old_tax_basis", 10000000},
    {"transfer_expenses", 1000000},
    {"acquisition_expenses", 2000000},
    {"not_in_inventory", true},
    {"not_in_ordinary_income", true},
    {"kind", "building"},
    {"received_kind", "machinery"},
    {"acquired", "2018-02-01"},
    {"sale_date", "2026-05-10"},
    {"replacement_acquired", "2026-06-01"},
    {"replacement_use_date", "2026-07-01"},
    {"combination", "airport"},
    {"old_business_use", true},
    {"new_business_use", true},
    {"no_overlapping_relief", true},
    {"eligible_sale_transaction", true},
    {"eligible_purchase_transaction", true},
    {"continued_business_use_confirmed", true},
    {"documents_confirmed", true},
    {"notification_required_completed", true},
    {"notification_reference", "届出-2026-01"},
    {"airport_zone_designated_from_20200401", true},
    {"acquisition_outside_noise_zone", true},
    {"new_domestic", true},
    {"agricultural_urban_restriction_satisfied", true}};

// Land owned since before 2016 replaced by a building in the same zone kind.
const Json longOwnedFacts = changed(airportFacts, {{"combination", "long_owned"},
                                                   {"kind", "land"},
                                                   {"received_kind", "building"},
                                                   {"acquired", "2015-12-31"},
                                                   {"old_domestic", true},
                                                   {"specified_facility", true},
                                                   {"not_welfare_facility", true},
                                                   {"old_zone", "outside"},
                                                   {"new_zone", "outside"}});

// This constant and its neighbours are built from airportFacts when the program starts. Objects in
// one source file are initialised in the order they are written, so airportFacts has to stay above
// them. The area of 5000 is the smallest accepted, and it is given as text to exercise that form.
const Json redevelopmentFacts = changed(airportFacts, {{"combination", "redevelopment"},
                                                       {"existing_urban_zone_confirmed", true},
                                                       {"redevelopment_area_m2", "5000"},
                                                       {"planning_compliant_fireproof_building", true},
                                                       {"redevelopment_zone", "priority"}});

// The engine power is one kilowatt over the limit for towing, since exactly 1,500 is refused. The
// limit does not apply to each vessel business: a cargo vessel with 10 kW passes.
const Json vesselFacts = changed(airportFacts, {{"combination", "vessel"},
                                                {"kind", "vessel"},
                                                {"received_kind", "vessel"},
                                                {"both_japanese_vessels", true},
                                                {"not_fishing", true},
                                                {"statutory_vessel_age_confirmed", true},
                                                {"minister_designation_confirmed", true},
                                                {"same_business", true},
                                                {"vessel_business", "towing"},
                                                {"engine_kw", 1501}});

// The cash share of the price, 1,000,000 of 10,000,000, is taxed now. The same tenth of basis plus
// transfer costs, 4,200,000, gives the cost of 420,000 and a current gain of 580,000. The other
// nine tenths, 3,780,000, move to the new asset and its own 100,000 of acquisition costs is added,
// giving 3,880,000. An exchange also keeps the old acquisition date as the start of the holding.
TEST(AssetRelief, ExchangeDefersAllButTheCashReceived) {
    const Json result = etax::assetRelief2026(exchangeFactsAssetRelief2026);
    EXPECT_EQ(core::compactJson(result),
              R"({"regime":"exchange58","taxable_revenue":1000000,"taxable_cost":420000,"gain_current":580000,)"
              R"("gain_deferred":5220000,"replacement_tax_basis":3880000,"eligible_purchase":9000000,)"
              R"("taxable_percent":0,"actual_acquisition_cost":9100000,"acquisition_costs_capitalized":100000,)"
              R"("transfer_costs_capitalized":200000,"holding_acquired":"2012-05-01","required_form":"KOC050",)"
              R"("export_ready":false})");
    // The holding carried over from an earlier relief stays with the asset received.
    EXPECT_EQ(etax::assetRelief2026(changed(exchangeFactsAssetRelief2026, {{"holding_acquired_before", "2001-01-01"}}))
                  .at("holding_acquired"),
              "2001-01-01");
}

// In a replacement the deferred part is (100 - percent) % of the smaller of price and eligible
// purchase, and the rest of the price is taxable revenue. Cost follows in the same proportion. For
// the airport facts, 20 % of 50,000,000 gives 10,000,000 of revenue, and 20 % of the 11,000,000 of
// basis and transfer costs gives 2,200,000. The current gain is 7,800,000 out of 39,000,000.
TEST(AssetRelief, ReplacementFigures) {
    struct Case {
        const char* name;
        Json facts;
        std::int64_t revenue, cost, current, deferred, basis, eligible, percent;
    };
    // The purchase price is lowered to 58,000,000 so that, with 2,000,000 of acquisition costs,
    // the total is 60,000,000. That divides evenly by 600 m2, which avoids the refusal of
    // fractional yen. The two areas differ in JSON type, one a number and one a text.
    const Json landFacts = changed(airportFacts, {{"received_kind", "land"}, {"incoming_value", 58000000},
                                                  {"old_area_m2", 100}, {"new_area_m2", "600"}});
    // Both land rows give the same gains, because an eligible purchase of 50,000,000 still covers
    // the whole price. When the purchase is smaller, revenue grows: 28,000,000 + 2,000,000 =
    // 30,000,000, of which 80 % or 24,000,000 is deferred, leaving 26,000,000 taxable. The cost is
    // then 11,000,000 x 26 / 50 = 5,720,000.
    const std::vector<Case> cases = {
        {"airport", airportFacts, 10000000, 2200000, 7800000, 31200000, 30800000, 62000000, 20},
        // 600 m2 for 100 m2: the 60,000,000 purchase counts for 500 m2 only.
        {"land beyond five times the area", landFacts, 10000000, 2200000, 7800000, 31200000, 28800000, 50000000, 20},
        {"land within five times the area", changed(landFacts, {{"new_area_m2", "500.0000"}}), 10000000, 2200000,
         7800000, 31200000, 28800000, 60000000, 20},
        {"purchase below the price", changed(airportFacts, {{"incoming_value", 28000000}}), 26000000, 5720000,
         20280000, 18720000, 11280000, 30000000, 20},
        {"redevelopment outside priority zones", changed(redevelopmentFacts, {{"redevelopment_zone", "other"}}),
         20000000, 4400000, 15600000, 23400000, 38600000, 62000000, 40},
        {"head offices to Tokyo", changed(longOwnedFacts, {{"new_zone", "tokyo23"}, {"old_head_office", true},
                                                          {"new_head_office", true}}),
         20000000, 4400000, 15600000, 23400000, 38600000, 62000000, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = etax::assetRelief2026(c.facts);
        EXPECT_EQ(result.at("taxable_revenue"), c.revenue);
        EXPECT_EQ(result.at("taxable_cost"), c.cost);
        EXPECT_EQ(result.at("gain_current"), c.current);
        EXPECT_EQ(result.at("gain_deferred"), c.deferred);
        EXPECT_EQ(result.at("replacement_tax_basis"), c.basis);
        EXPECT_EQ(result.at("eligible_purchase"), c.eligible);
        EXPECT_EQ(result.at("taxable_percent"), c.percent);
        // Unlike an exchange, a replacement starts a new holding on the day the new asset was
        // acquired.
        EXPECT_EQ(result.at("holding_acquired"), c.facts.at("replacement_acquired"));
        // The basis taken over is the actual cost less the deferred gain.
        EXPECT_EQ(result.at("replacement_tax_basis").get<std::int64_t>(),
                  result.at("actual_acquisition_cost").get<std::int64_t>() -
                      result.at("gain_deferred").get<std::int64_t>());
    }
}

// Half of the joint expenses goes to the transfer and the remainder to the acquisition. An odd sum
// such as 1,001 gives 500.5, which is refused until a neighbouring whole yen is certified together
// with a reference.
TEST(AssetRelief, JointExpensesSplitInHalvesWithACertifiedOddHalf) {
    const Json odd = changed(exchangeFactsAssetRelief2026, {{"joint_expenses", 1001}});
    EXPECT_EQ(refusalOrEmpty([&] { etax::assetRelief2026(odd); }),
              "joint_transfer_cost contém fração de iene: falta o valor fiscal confirmado e sua referência; não "
              "será usada uma regra presumida.");
    // A certified amount without its reference counts as no certificate, so the message is the
    // same as when nothing was supplied.
    EXPECT_EQ(refusalOrEmpty([&] { etax::assetRelief2026(changed(odd, {{"certified_joint_transfer_cost", 500}})); }),
              "joint_transfer_cost contém fração de iene: falta o valor fiscal confirmado e sua referência; não "
              "será usada uma regra presumida.");
    // Either neighbour of 500.5 is accepted, and the acquisition side takes what is left so that
    // the two parts still sum to 1,001. The taxable cost needs a certificate too: with 501, a
    // tenth of 4,200,501 is 420,050.1. With 500 it is exactly 420,050, so the same certified
    // figure suits both passes.
    for (const std::int64_t half : {500, 501}) {
        SCOPED_TRACE(half);
        const Json result = etax::assetRelief2026(changed(
            odd, {{"certified_joint_transfer_cost", half},
                  {"certified_taxable_cost", 420050},
                  {"fractional_assessment_reference", "parecer 12"}}));
        EXPECT_EQ(result.at("transfer_costs_capitalized"), 200000 + half);
        EXPECT_EQ(result.at("acquisition_costs_capitalized"), 100000 + 1001 - half);
    }
    // 502 is more than one yen from 500.5, so even a referenced certificate is rejected, with a
    // message that differs from the one for a missing certificate.
    EXPECT_EQ(refusalOrEmpty([&] {
                  etax::assetRelief2026(changed(
                      odd, {{"certified_joint_transfer_cost", 502}, {"fractional_assessment_reference", "parecer"}}));
              }),
              "Valor fiscal confirmado incompatível com a fração calculada.");
    // With an even sum both halves are whole, and a tenth of 4,200,500 is whole as well, so no
    // certificate is needed anywhere.
    const Json even = etax::assetRelief2026(changed(exchangeFactsAssetRelief2026, {{"joint_expenses", 1000}}));
    EXPECT_EQ(even.at("transfer_costs_capitalized"), 200500);
    EXPECT_EQ(even.at("acquisition_costs_capitalized"), 100500);
}

TEST(AssetRelief, Refusals) {
    const std::string values = "Confira valores, base fiscal e exclusão de estoque e receitas operacionais. Não "
                               "aplicar diferimento a prejuízo.";
    // This text applies once the transfer expenses are added to the basis. A basis that exceeds
    // the price on its own gets the broader message above. A gain of exactly zero is accepted:
    // 9,800,000 + 200,000 equals the price of 10,000,000, and one yen more is refused.
    const std::string noGain = "Benefício de diferimento não se aplica quando não há ganho a diferir.";
    const std::string uses = "Os usos legais dos dois bens devem coincidir com a classificação oficial.";
    // The sale must fall in 2026 and the purchase in 2025, 2026 or 2027. Use may start from the
    // day of purchase up to and including its first anniversary, so for a purchase on 2026-06-01
    // the date 2027-06-01 passes and 2027-06-02 does not.
    const std::string timing = "Aquisição deve ocorrer no ano anterior, no mesmo ano ou no seguinte; uso "
                               "profissional em até um ano.";
    const std::string notice = "Confirme a notificação tempestiva ou o demonstrativo da aquisição prevista e a "
                               "referência documental.";
    const std::string tenYears = "A combinação de dez anos exige imóveis ou estruturas nacionais.";
    const std::string facility = "Confirme a instalação legalmente especificada; instalações de bem-estar não se "
                                 "equiparam.";
    // The minimum is inclusive and applies to land received under the long_owned combination: 300
    // m2 passes and 299.9999 m2 fails. The area parser keeps four decimals, so this is the nearest
    // value below the limit that can be expressed.
    const std::string newLand = "Terreno novo exige área mínima de300m² e instalação ou procedimento legal elegível.";
    const std::string airport = "Confirme zona aeroportuária elegível, aquisição fora da zona e restrições da "
                                "atividade.";
    const std::string redevelopment = "Confirme as zonas, o projeto de pelo menos5.000m² e a edificação prevista na "
                                      "legislação.";
    const std::string vessel = "Navios exigem nacionalidade, idade legal, designação ministerial, mesma atividade "
                               "e ausência de pesca.";
    const std::string date = "Data do benefício patrimonial inválida.";
    const std::string money = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    // The new area is well below five times the old one, so the limit on eligible purchase cannot
    // interfere and the rows built on this base test only the land conditions.
    const Json longOwnedLand = changed(longOwnedFacts, {{"received_kind", "land"}, {"old_area_m2", "1000"},
                                                        {"new_area_m2", "300"},
                                                        {"land_facility_or_permit_confirmed", true}});
    // An empty message marks a row that must be accepted. Such rows sit beside the refused ones to
    // show on which side of a limit the rule stops.
    struct Case {
        const char* name;
        Json facts;
        std::string message;
    };
    // Where several rules could object, the patches also keep the other facts valid: the purchase
    // in 2028 moves the use date with it, so only the purchase year is wrong. Some different use
    // names count as one use, such as 田 with 畑 and 店舗 with 事務所, while equal names still fail if
    // they are not listed for that kind of asset. The last row needs 60,000,001 x 500 / 600 =
    // 50,000,000.83, so the eligible purchase is refused as fractional.
    const std::vector<Case> cases = {
        {"unknown regime", changed(exchangeFactsAssetRelief2026, {{"regime", "exchange57"}}), "Modalidade de diferimento desconhecida."},
        {"value as real", changed(exchangeFactsAssetRelief2026, {{"incoming_value", 9000000.0}}), money},
        {"joint expenses as text", changed(exchangeFactsAssetRelief2026, {{"joint_expenses", "0"}}), money},
        {"nothing received", changed(airportFacts, {{"incoming_value", 0}}), values},
        {"basis above the price", changed(exchangeFactsAssetRelief2026, {{"old_tax_basis", 10000001}}), values},
        {"inventory", without(exchangeFactsAssetRelief2026, {"not_in_inventory"}), values},
        {"basis equal to the price", changed(exchangeFactsAssetRelief2026, {{"old_tax_basis", 9800000}}), ""},
        {"basis one yen above the price", changed(exchangeFactsAssetRelief2026, {{"old_tax_basis", 9800001}}), noGain},
        {"exchange rule fails first", changed(exchangeFactsAssetRelief2026, {{"same_use", false}}),
         "Troca não atende aos requisitos comprovados daNTA3502."},
        {"rice field for dry field", changed(exchangeFactsAssetRelief2026, {{"old_use_category", "田"}, {"new_use_category", "畑"}}), ""},
        {"shop for office", changed(exchangeFactsAssetRelief2026, {{"kind", "building"}, {"received_kind", "building"},
                                                    {"old_use_category", "店舗"}, {"new_use_category", "事務所"}}), ""},
        {"land use for a building", changed(exchangeFactsAssetRelief2026, {{"kind", "building"}, {"received_kind", "building"}}), uses},
        {"use outside the table", changed(exchangeFactsAssetRelief2026, {{"old_use_category", "駐車場"},
                                                          {"new_use_category", "駐車場"}}), uses},
        {"different uses", changed(exchangeFactsAssetRelief2026, {{"new_use_category", "山林"}}), uses},
        {"use given as a number", changed(exchangeFactsAssetRelief2026, {{"old_use_category", 1}, {"new_use_category", 1}}), uses},
        {"part of different use", changed(exchangeFactsAssetRelief2026, {{"different_use_value", 1}}),
         "Parte recebida de uso diferente exige discriminação legal própria da NTA3508; não presumir compensação da "
         "torna."},
        {"nothing to carry over", changed(exchangeFactsAssetRelief2026, {{"old_tax_basis", 0}, {"transfer_expenses", 0},
                                                          {"acquisition_expenses", 0}}),
         "A base fiscal transferida deve ser positiva."},
        {"joint expenses in a replacement", changed(airportFacts, {{"joint_expenses", 2}}),
         "Na compra/substituição, discrimine separadamente os custos de venda e de aquisição; o rateio comum de "
         "troca não se aplica."},
        {"sale date form", changed(airportFacts, {{"sale_date", "2026-5-10"}}), date},
        {"sale in 2025", changed(airportFacts, {{"sale_date", "2025-12-31"}}), timing},
        {"acquired in 2024", changed(airportFacts, {{"replacement_acquired", "2024-12-31"}}), timing},
        {"acquired in 2028", changed(airportFacts, {{"replacement_acquired", "2028-01-01"},
                                                    {"replacement_use_date", "2028-01-02"}}), timing},
        {"used before acquired", changed(airportFacts, {{"replacement_use_date", "2026-05-31"}}), timing},
        {"used on the anniversary", changed(airportFacts, {{"replacement_use_date", "2027-06-01"}}), ""},
        {"used a day after the anniversary", changed(airportFacts, {{"replacement_use_date", "2027-06-02"}}), timing},
        {"old business use", without(airportFacts, {"old_business_use"}),
         "Condição do benefício não confirmada: old_business_use."},
        {"documents", changed(airportFacts, {{"documents_confirmed", false}}),
         "Condição do benefício não confirmada: documents_confirmed."},
        {"notification reference empty", changed(airportFacts, {{"notification_reference", ""}}), notice},
        {"notification not completed", without(airportFacts, {"notification_required_completed"}), notice},
        {"long owned machinery", changed(longOwnedFacts, {{"received_kind", "machinery"}}), tenYears},
        {"long owned abroad", without(longOwnedFacts, {"old_domestic"}), tenYears},
        {"owned since 2016", changed(longOwnedFacts, {{"acquired", "2016-01-01"}}),
         "Prazo de propriedade deve exceder dez anos em1º de janeiro de2026."},
        {"long owned acquisition date", without(longOwnedFacts, {"acquired"}), date},
        {"welfare facility", changed(longOwnedFacts, {{"not_welfare_facility", false}}), facility},
        {"new land of 300 m2", longOwnedLand, ""},
        {"new land under 300 m2", changed(longOwnedLand, {{"new_area_m2", "299.9999"}}), newLand},
        {"new land without permit", without(longOwnedLand, {"land_facility_or_permit_confirmed"}), newLand},
        {"new land area unreadable", changed(longOwnedLand, {{"new_area_m2", "300,5"}}),
         "Área inválida; informe m² com até quatro casas decimais."},
        {"zones missing", without(longOwnedFacts, {"new_zone"}), "Informe as zonas legais dos dois imóveis."},
        {"airport vessel", changed(airportFacts, {{"kind", "vessel"}}), airport},
        {"airport noise zone", changed(airportFacts, {{"acquisition_outside_noise_zone", false}}), airport},
        {"redevelopment", redevelopmentFacts, ""},
        {"redevelopment outside urban zone", without(redevelopmentFacts, {"existing_urban_zone_confirmed"}),
         redevelopment},
        {"redevelopment too small", changed(redevelopmentFacts, {{"redevelopment_area_m2", 4999.9999}}), redevelopment},
        {"redevelopment zone unknown", changed(redevelopmentFacts, {{"redevelopment_zone", "central"}}), redevelopment},
        {"redevelopment area unreadable", changed(redevelopmentFacts, {{"redevelopment_area_m2", "-5000"}}),
         "Área inválida; informe m² com até quatro casas decimais."},
        {"vessel", vesselFacts, ""},
        {"vessel for fishing", changed(vesselFacts, {{"not_fishing", false}}), vessel},
        {"vessel for land", changed(vesselFacts, {{"received_kind", "land"}}), vessel},
        {"towing at 1,500 kW", changed(vesselFacts, {{"engine_kw", 1500}}),
         "Construção/reboque exige potência total superior a1.500kW."},
        {"towing power unknown", without(vesselFacts, {"engine_kw"}), money},
        {"other vessel business", changed(vesselFacts, {{"vessel_business", "cargo"}, {"engine_kw", 10}}), ""},
        {"no combination", without(airportFacts, {"combination"}), "Selecione uma combinação legal da NTA3405."},
        {"land areas missing", changed(airportFacts, {{"received_kind", "land"}}),
         "Área inválida; informe m² com até quatro casas decimais."},
        {"old land without area", changed(airportFacts, {{"received_kind", "land"}, {"old_area_m2", 0},
                                                         {"new_area_m2", 100}}),
         "Informe a área dos dois terrenos."},
        {"purchase share fractional", changed(airportFacts, {{"received_kind", "land"}, {"incoming_value", 58000001},
                                                             {"old_area_m2", 100}, {"new_area_m2", 600}}),
         "eligible_purchase contém fração de iene: falta o valor fiscal confirmado e sua referência; não será usada "
         "uma regra presumida."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exchange check runs inside this call, and its own message comes through unchanged,
        // as the row with same_use set to false expects.
        EXPECT_EQ(refusalOrEmpty([&] { etax::assetRelief2026(c.facts); }), c.message);
    }
}

TEST(AssetRelief, AmountsAndMapsOfTheWrongKind) {
    // An amount of sixteen digits is rejected with a different exception type from the one for
    // malformed facts, so a caller that handles only FiscalInputException would not be sure to
    // catch it. These two checks pin the type and not the text.
    EXPECT_THROW(etax::assetRelief2026(changed(exchangeFactsAssetRelief2026, {{"transfer_expenses", 1000000000000000}})),
                 etax::Koa110Exception);
    EXPECT_THROW(etax::assetRelief2026(Json::array()), etax::FiscalInputException);
}

// Only the long_owned combination looks at the zones of the two assets. Moving into a more central
// zone raises the percentage taxed now, and the 10 % and 40 % rates need the head office flag on
// both assets.
TEST(ReplacementTaxPercent, ByCombinationAndZones) {
    struct Case {
        Json patch;
        int percent;
    };
    // Leaving out one head office flag turns 10 into 20 when moving out of tokyo23, and 40 into 30
    // when moving in. Staying inside tokyo23 gives the ordinary 20. The airport row carries a zone
    // name that does not exist and still gets 20, which shows that zones are ignored there.
    const std::vector<Case> cases = {
        {{{"old_zone", "tokyo23"}, {"new_zone", "outside"}, {"old_head_office", true}, {"new_head_office", true}}, 10},
        {{{"old_zone", "tokyo23"}, {"new_zone", "outside"}, {"old_head_office", true}}, 20},
        {{{"old_zone", "outside"}, {"new_zone", "tokyo23"}, {"old_head_office", true}, {"new_head_office", true}}, 40},
        {{{"old_zone", "outside"}, {"new_zone", "tokyo23"}, {"new_head_office", true}}, 30},
        {{{"old_zone", "outside"}, {"new_zone", "concentrated"}}, 25},
        {{{"old_zone", "concentrated"}, {"new_zone", "outside"}}, 20},
        {{{"old_zone", "tokyo23"}, {"new_zone", "tokyo23"}}, 20},
        {{{"combination", "redevelopment"}, {"redevelopment_zone", "other"}}, 40},
        {{{"combination", "redevelopment"}, {"redevelopment_zone", "priority"}}, 20},
        {{{"combination", "airport"}, {"old_zone", "nowhere"}}, 20},
        {{{"combination", "vessel"}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch.dump());
        // Each patch is laid over the long_owned facts, so a row that names no combination is a
        // long_owned one.
        EXPECT_EQ(etax::replacementTaxPercent2026(changed(longOwnedFacts, c.patch)), c.percent);
    }
    // Under long_owned an unknown zone name is refused, not treated as an ordinary zone with the
    // 20 % rate.
    EXPECT_EQ(refusalOrEmpty([] { etax::replacementTaxPercent2026(changed(longOwnedFacts, {{"old_zone", "osaka"}})); }),
              "Informe as zonas legais dos dois imóveis.");
}

// Areas are held as whole numbers of 1/10,000 m2, so 12.5 becomes 125,000 and comparisons need no
// floating point. Text and JSON numbers are both accepted, with at most four decimals.
TEST(ReliefArea, TenThousandthsOfASquareMetre) {
    const std::string invalid = "Área inválida; informe m² com até quatro casas decimais.";
    const std::string beyond = "Área acima do limite do cálculo; informe m² com até quinze dígitos inteiros.";
    struct Case {
        Json value;
        core::Int128 area;
        std::string message;
    };
    // The largest area has nineteen nines when scaled, which is more than a signed 64-bit integer
    // can hold, so the expected value is built by a 128-bit multiplication. Leading zeros are
    // allowed, but signs, spaces, exponents, full-width digits and a point without digits on both
    // sides are not. Too many whole digits give the separate message about the limit, even for a
    // text far longer than 128 bits could hold.
    const std::vector<Case> cases = {
        {"12.5", 125000, ""},
        {12, 120000, ""},
        {12.5, 125000, ""},
        {"0012.0001", 120001, ""},
        {"999999999999999.9999", static_cast<core::Int128>(9999999999999999) * 1000 + 999, ""},
        {"12.12345", 0, invalid},
        {-1, 0, invalid},
        {"-1", 0, invalid},
        {"12.", 0, invalid},
        {".5", 0, invalid},
        {"1e3", 0, invalid},
        {"", 0, invalid},
        {" 12", 0, invalid},
        {"１２", 0, invalid},
        {nullptr, 0, invalid},
        {true, 0, invalid},
        {"1000000000000000", 0, beyond},
        {"123456789012345678901234567890123456789012345678901234567890", 0, beyond},
        {18446744073709551615u, 0, beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // -1 is no possible area, so a call that returned without a usable result could not match
        // an expected value by accident.
        core::Int128 area = -1;
        EXPECT_EQ(refusalOrEmpty([&] { area = etax::reliefArea(c.value); }), c.message);
        if (c.message.empty()) {
            // The 128-bit values are compared as decimal text, so a mismatch is shown as readable
            // digits.
            EXPECT_EQ(core::toDecimalString(area), core::toDecimalString(c.area));
        }
    }
}

// An exact division needs no certificate. Otherwise the facts must supply a whole number less than
// one yen from the true quotient, plus a reference. The key passed in is joined to the prefix
// "certified_", so "k" is looked up as certified_k.
TEST(CertifiedQuotient, ExactOrCertifiedWithinOneYen) {
    const Json certified3 = {{"certified_k", 3}, {"fractional_assessment_reference", "ref"}};
    const auto quotient = [](core::Int128 n, core::Int128 d, const Json& row) {
        return etax::certifiedQuotient(n, d, row, "k", "missing", "mismatch");
    };
    EXPECT_EQ(quotient(12, 4, Json::object()), 3);
    // 10 / 4 is 2.5, so a certificate may say 2 or 3. The function does not choose between them,
    // and it returns the one certified.
    EXPECT_EQ(quotient(10, 4, certified3), 3);
    EXPECT_EQ(quotient(10, 4, changed(certified3, {{"certified_k", 2}})), 2);
    EXPECT_EQ(refusalOrEmpty([&] { quotient(10, 4, changed(certified3, {{"certified_k", 4}})); }), "mismatch");
    // A real number, a negative number or a blank reference makes the certificate count as absent,
    // which gives "missing". "mismatch" is kept for a well-formed certificate that is too far from
    // the quotient, such as 4.
    EXPECT_EQ(refusalOrEmpty([&] { quotient(10, 4, changed(certified3, {{"certified_k", 3.0}})); }), "missing");
    EXPECT_EQ(refusalOrEmpty([&] { quotient(10, 4, changed(certified3, {{"certified_k", -1}})); }), "missing");
    EXPECT_EQ(refusalOrEmpty([&] { quotient(10, 4, changed(certified3, {{"fractional_assessment_reference", " "}})); }),
              "missing");
    // A denominator of zero or below is refused even though a full certificate is present, so a
    // certificate cannot stand in for an invalid division.
    EXPECT_EQ(refusalOrEmpty([&] { quotient(10, 0, certified3); }), "Denominador fiscal inválido.");
    EXPECT_EQ(refusalOrEmpty([&] { quotient(10, -4, certified3); }), "Denominador fiscal inválido.");
    // 128-bit numerators divide exactly without wrapping.
    const core::Int128 big = static_cast<core::Int128>(999999999999999) * 999999999999999;
    // The numerator is about 10 to the 30th power, far beyond 64 bits, and is the square of the
    // largest fifteen-digit amount.
    EXPECT_EQ(quotient(big, 999999999999999, Json::object()), 999999999999999);
}

// Each item is calculated on its own and then added to the short or long totals according to when
// its holding started. In the two items used here, a start on 2020-12-31 is long term and one on
// 2021-01-01 is short term.
TEST(AssetReliefAnnual, TermsByHoldingStartAndRefusals) {
    // The earlier holding date takes precedence over the acquired date of 2012-05-01, as the
    // item's holding_acquired below confirms.
    const Json early = changed(exchangeFactsAssetRelief2026, {{"holding_acquired_before", "2020-12-31"}});
    const Json late = changed(airportFacts, {{"acquired", "2021-01-01"}});
    const Json result = etax::assetReliefAnnual2026(Json::array({early, late}));
    // The assertion ends the test here if the count is wrong, so the lookups by index below do not
    // run on a list that is too short.
    ASSERT_EQ(result.at("items").size(), 2u);
    const Json& first = result.at("items").at(0);
    EXPECT_EQ(first.at("long_term"), true);
    EXPECT_EQ(first.at("source_asset_id"), "bem-old");          // facts stay
    EXPECT_EQ(first.at("holding_acquired"), "2020-12-31");       // result keys set over them
    EXPECT_EQ(result.at("items").at(1).at("long_term"), false);
    // The airport replacement supplies the short figures and the exchange the long ones, because
    // the totals follow the holding and not the order or kind of relief. Income is their sum:
    // 7,800,000 + 580,000 = 8,380,000.
    EXPECT_EQ(result.at("short_gain"), 7800000);
    EXPECT_EQ(result.at("long_gain"), 580000);
    EXPECT_EQ(result.at("short_revenue"), 10000000);
    EXPECT_EQ(result.at("long_revenue"), 1000000);
    EXPECT_EQ(result.at("income"), 8380000);

    // An empty list is a valid answer meaning no reliefs, and it yields zero totals. A value that
    // is not a list is refused further down.
    EXPECT_EQ(core::compactJson(etax::assetReliefAnnual2026(Json::array())),
              R"({"items":[],"short_gain":0,"long_gain":0,"short_revenue":0,"long_revenue":0,"income":0})");

    const std::string repeated = "Bem de benefício repetido, origem ou destino ausente.";
    // Both identifiers differ from those in the first item, so each patched row below brings back
    // a single clash.
    const Json other = changed(late, {{"source_asset_id", "bem-c"}, {"replacement_asset_id", "bem-d"}});
    struct Case {
        const char* name;
        Json reliefs;
        std::string message;
    };
    // An identifier may appear once as a source and once as a replacement within the year, and one
    // item may not name the same asset as both. The vessel row passes the single calculation but
    // is refused here, as this total does not cover that class of asset. One refused item fails
    // the whole year, so no partial total is returned.
    const std::vector<Case> cases = {
        {"same source twice", Json::array({early, changed(other, {{"source_asset_id", "bem-old"}})}), repeated},
        {"same replacement twice", Json::array({early, changed(other, {{"replacement_asset_id", "bem-new"}})}),
         repeated},
        {"source is the replacement", Json::array({changed(other, {{"replacement_asset_id", "bem-c"}})}), repeated},
        {"no source", Json::array({without(other, {"source_asset_id"})}), repeated},
        {"vessel", Json::array({vesselFacts}),
         "Este enquadramento exige o demonstrativo específico da classe do bem; não tratar outro bem como imóvel."},
        {"a bad relief fails the year", Json::array({early, changed(other, {{"regime", "?"}})}),
         "Modalidade de diferimento desconhecida."},
        {"holding start unreadable", Json::array({changed(late, {{"acquired", "2021"}})}),
         "Data do benefício patrimonial inválida."},
        {"not a list", Json::object(), "Lista explícita obrigatória, mesmo vazia."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrEmpty([&] { etax::assetReliefAnnual2026(c.reliefs); }), c.message);
    }
    // A list entry that is not an object raises the exception type for malformed input, the same
    // as an array passed to the single calculation.
    EXPECT_THROW(etax::assetReliefAnnual2026(Json::array({1})), etax::FiscalInputException);
}

} // namespace
