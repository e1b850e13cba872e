/*
 * These tests pin two calculations on plain JSON facts: whether a property exchange qualifies for
 * deferral, and how much of an asset's cost is left when it moves from private to business use.
 * Two registrations also expose those calculations by name to the case registry. Each calculation
 * has one valid set of facts. The refusal tables mostly change or remove a field or two of that
 * set and compare the exact Portuguese message, and an empty expected message means the facts are
 * accepted. Because the texts are compared whole, rewording a message in the library breaks these
 * tests.
 */
#include "etax_lab/asset_history_2026.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/etax_lab/asset_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;
using etax::testing::changed;
using etax::testing::refusalOrEmpty;
using etax::testing::without;

TOLVEK_REGISTER_CASE("assessExchange58_2026", [](const Json& input) { return etax::assessExchange58_2026(input); });
// A registered case passes a single JSON value, so the two arguments are packed as "facts" and an
// optional "through_year". When the year is absent, the one-argument call is made, which keeps the
// library's own default in force instead of repeating it here.
TOLVEK_REGISTER_CASE("privateToBusiness2026", [](const Json& input) {
    const Json* through = core::find(input, "through_year");
    return through ? etax::privateToBusiness2026(input.at("facts"), through->get<int>())
                   : etax::privateToBusiness2026(input.at("facts"));
});

// Lives from 2 to 100 have a rate in thousandths, and the neighbours 1 and 101 have none. No
// single rounding of 1000 / life gives these rates: life 6 yields 166, which is 166.67 cut down,
// while life 22 yields 46, which is 45.45 rounded up. The pairs therefore sit where the rate
// changes, such as 62 to 63 (17 to 16) and 90 to 91 (12 to 11).
TEST(OldStraightLineRate, ByLifeAndAtTheEdgesOfEachRun) {
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {1, std::nullopt}, {2, 500}, {3, 333}, {6, 166}, {10, 100}, {22, 46}, {33, 31}, {36, 28},
        {37, 27},          {38, 27}, {39, 26}, {40, 25}, {41, 25},  {42, 24}, {52, 20}, {53, 19},
        {62, 17},          {63, 16}, {70, 15}, {71, 14}, {90, 12},  {91, 11}, {99, 11}, {100, 10},
        {101, std::nullopt}};
    for (const auto& [life, rate] : cases) {
        SCOPED_TRACE(life);
        EXPECT_EQ(etax::oldStraightLineRate(life), rate);
    }
}

// These values sit exactly on two limits, so a change of one day or one yen is enough to cross
// them. The amounts also reconcile: 8,000,000 received in property plus 2,000,000 in cash equals
// the 10,000,000 given.
const Json exchangeFacts = {
    {"kind", "land"},          {"received_kind", "land"},         {"fixed_asset", true},
    {"received_fixed_asset", true}, {"same_use", true},           {"acquired_for_exchange", false},
    {"documents_confirmed", true},  {"exchange_date", "2026-03-01"}, {"acquired", "2025-03-01"},
    {"counterparty_acquired", "2024-07-10"}, {"outgoing_value", 10000000}, {"incoming_value", 8000000},
    {"cash_received", 2000000},     {"cash_paid", 0}};

// One full year of ownership is enough, counted to the same calendar day. The gap is measured
// against the larger value: 2,000,000 is exactly 20 % of 10,000,000 and passes, although it would
// be 25 % of the smaller 8,000,000.
TEST(AssessExchange58, PassesOnTheFirstAnniversaryWithATwentyPercentGap) {
    const Json result = etax::assessExchange58_2026(exchangeFacts);
    // Comparing the compact text fixes the order of the keys as well as their values.
    EXPECT_EQ(core::compactJson(result),
              R"({"eligible":true,"taxable_cash_received":2000000,"deferred":true,)"
              R"("replacement_basis_requires_calculation":true,"required_form":"KOC050","export_ready":false})");
}

TEST(AssessExchange58, Refusals) {
    const std::string kinds = "A modalidade3502 é específica para terrenos e edifícios.";
    const std::string requirements = "Troca não atende aos requisitos comprovados daNTA3502.";
    // The same message covers an exchange dated outside 2026, so the 2027 row expects it although
    // both holdings are then well over a year old.
    const std::string held = "Ambas as partes devem ter mantido seus bens por pelo menos um ano.";
    // Three different faults share this text: cash moving in both directions even when the net sum
    // balances (9,000,000 + 2,000,000 - 1,000,000 = 10,000,000), a sum that is one yen out, and an
    // exchange in which every amount is zero.
    const std::string values = "Valores e torna da troca não conciliam.";
    const std::string gap = "Diferença de valores superior a20%; o benefício não se aplica.";
    const std::string date = "Data patrimonial inválida.";
    struct Case {
        const char* name;
        Json facts;
        std::string message;
    };
    // Conditions must be real JSON booleans given explicitly: the text "true" is refused, and a
    // missing acquired_for_exchange is not read as false. Dates must be full and exist in the
    // calendar, so 2025-02-29 fails. In the last row the values are swapped and the gap of
    // 2,000,001 is compared with 20 % of 10,000,001, which is 2,000,000.2, so it is just too wide.
    const std::vector<Case> cases = {
        {"building exchange", changed(exchangeFacts, {{"kind", "building"}, {"received_kind", "building"}}), ""},
        {"structure", changed(exchangeFacts, {{"kind", "structure"}, {"received_kind", "structure"}}), kinds},
        {"received kind differs", changed(exchangeFacts, {{"received_kind", "building"}}), requirements},
        {"absent acquired_for_exchange", without(exchangeFacts, {"acquired_for_exchange"}), requirements},
        {"acquired for the exchange", changed(exchangeFacts, {{"acquired_for_exchange", true}}), requirements},
        {"received not a fixed asset", changed(exchangeFacts, {{"received_fixed_asset", "true"}}), requirements},
        {"other use", changed(exchangeFacts, {{"same_use", false}}), requirements},
        {"undocumented", without(exchangeFacts, {"documents_confirmed"}), requirements},
        {"exchange date without day", changed(exchangeFacts, {{"exchange_date", "2026-03"}}), date},
        {"acquired on a missing day", changed(exchangeFacts, {{"acquired", "2025-02-29"}}), date},
        {"counterparty date absent", without(exchangeFacts, {"counterparty_acquired"}), date},
        {"one day before the anniversary", changed(exchangeFacts, {{"exchange_date", "2026-02-28"}}), held},
        {"counterparty held under a year", changed(exchangeFacts, {{"counterparty_acquired", "2025-03-02"}}), held},
        {"exchange in 2027", changed(exchangeFacts, {{"exchange_date", "2027-03-01"}}), held},
        {"value given not yen", changed(exchangeFacts, {{"outgoing_value", 10000000.0}}),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"cash both ways", changed(exchangeFacts, {{"incoming_value", 9000000}, {"cash_received", 2000000},
                                                   {"cash_paid", 1000000}}), values},
        {"values off by one", changed(exchangeFacts, {{"cash_received", 1999999}}), values},
        {"nothing given", changed(exchangeFacts, {{"outgoing_value", 0}, {"incoming_value", 0},
                                                  {"cash_received", 0}}), values},
        {"gap just over twenty percent", changed(exchangeFacts, {{"incoming_value", 7999999},
                                                                 {"cash_received", 2000001}}), gap},
        {"gap the other way", changed(exchangeFacts, {{"outgoing_value", 8000000}, {"incoming_value", 10000001},
                                                      {"cash_received", 0}, {"cash_paid", 2000001}}), gap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrEmpty([&] { etax::assessExchange58_2026(c.facts); }), c.message);
    }
}

// Two years and exactly six months lie between the two dates, the shortest remainder that still
// counts as a whole year.
const Json privateFacts = {{"confirmed", true}, {"cost", 1000000}, {"statutory_life", 4},
                           {"acquired", "2020-04-01"}, {"business_from", "2022-10-01"}};

// The private life is one and a half times the statutory life, cut to a whole number, and it
// selects the old rate. Depreciation is cost x 9 x rate x years / 10,000, where the 9 carries the
// 90 % share of cost. For the base facts, life 4 becomes 6 with rate 166, and 1,000,000 x 9 x 166
// x 3 / 10,000 = 448,200, leaving 551,800.
TEST(PrivateToBusiness, PrivateYearsAndReduction) {
    struct Case {
        const char* name;
        Json facts;
        int throughYear;
        std::int64_t years, life, rate, depreciation, basis;
    };
    // A statutory life of 67 gives 100.5, cut to 100, the last life with a rate. The row for 2027
    // is accepted only because the through year is raised with it. In each row depreciation and
    // opening basis add up to the cost.
    const std::vector<Case> cases = {
        {"six remaining months make a year", privateFacts, 2026, 3, 6, 166, 448200, 551800},
        {"a shorter remainder is dropped", changed(privateFacts, {{"business_from", "2022-09-30"}}), 2026, 2, 6,
         166, 298800, 701200},
        {"same day", changed(privateFacts, {{"business_from", "2020-04-01"}}), 2026, 0, 6, 166, 0, 1000000},
        {"a life of 67 reaches the last rate", changed(privateFacts, {{"statutory_life", 67}}), 2026, 3, 100, 10,
         27000, 973000},
        // 1,000,010 x 9 x 250 x 40 / 10,000 is far above 95 %, which rounds down to 950,009.
        {"capped at 95 percent", changed(privateFacts, {{"cost", 1000010}, {"statutory_life", 3},
                                                        {"acquired", "1980-01-01"}, {"business_from", "2020-01-01"}}),
         2026, 40, 4, 250, 950009, 50001},
        {"a later year when allowed", changed(privateFacts, {{"statutory_life", 10}, {"business_from", "2027-04-01"}}),
         2027, 7, 15, 66, 415800, 584200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = etax::privateToBusiness2026(c.facts, c.throughYear);
        EXPECT_EQ(result.at("private_years"), c.years);
        EXPECT_EQ(result.at("private_useful_life"), c.life);
        EXPECT_EQ(result.at("old_rate_per_thousand"), c.rate);
        EXPECT_EQ(result.at("private_depreciation"), c.depreciation);
        EXPECT_EQ(result.at("business_opening_basis"), c.basis);
    }
}

TEST(PrivateToBusiness, Refusals) {
    const std::string unknown = "Custo/vida útil legal desconhecidos.";
    const std::string dates = "Datas de conversão invertidas ou fora do exercício.";
    struct Case {
        const char* name;
        Json facts;
        std::string message;
    };
    // A statutory life of 68 is within 2 to 100 itself but becomes 102 once extended, so it fails
    // later and with a different message than 101 does. The last row shows that an inexact amount
    // is refused, not rounded: 1,001 x 9 x 333 = 2,999,997 is not a multiple of 10,000.
    const std::vector<Case> cases = {
        {"unconfirmed", changed(privateFacts, {{"confirmed", 1}}), "Confirme o histórico de uso pessoal do bem."},
        {"cost as text", changed(privateFacts, {{"cost", "1000000"}}),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"no cost", changed(privateFacts, {{"cost", 0}}), unknown},
        {"life of one year", changed(privateFacts, {{"statutory_life", 1}}), unknown},
        {"life as real", changed(privateFacts, {{"statutory_life", 4.0}}), unknown},
        {"life beyond 100", changed(privateFacts, {{"statutory_life", 101}}), unknown},
        {"private life beyond the table", changed(privateFacts, {{"statutory_life", 68}}),
         "Vida útil ampliada fora da tabela oficial local de2–100 anos: informe o histórico anual confirmado; "
         "não substituir pela taxa moderna."},
        {"date with time", changed(privateFacts, {{"acquired", "2020-04-01T00:00:00"}}), "Data patrimonial inválida."},
        {"business before acquisition", changed(privateFacts, {{"business_from", "2020-03-31"}}), dates},
        {"business from 2027", changed(privateFacts, {{"business_from", "2027-01-01"}}), dates},
        // 1,001 x 9 x 333 x 1 leaves a remainder over 10,000.
        {"fraction of a yen", changed(privateFacts, {{"cost", 1001}, {"statutory_life", 2},
                                                     {"acquired", "2025-01-01"}, {"business_from", "2026-01-01"}}),
         "Histórico pessoal contém fração de iene: confirme o saldo fiscal em ienes antes de aplicá-lo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No through year is passed, so this call also checks the default: a business date of
        // 2027-01-01 has to be refused as outside the year.
        EXPECT_EQ(refusalOrEmpty([&] { etax::privateToBusiness2026(c.facts); }), c.message);
    }
}

} // namespace
