/*
 * Runs assetIssue over one table of assets and compares the message it returns, or its absence,
 * with the expected one. Each row lists only its differences from the shared test asset, which
 * assetWith lays over the base map before building the record. Most rows come in neighbouring
 * pairs, one on each side of a date or amount limit, so a limit moved by one day or one yen fails
 * here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/assets/depreciation.h"
#include "asset_test_support.h"

namespace app {
namespace {

// A key in the changes replaces the whole base value; nothing is merged inside it.
FixedAsset assetWith(const core::Json& changes) {
    core::Json map = test::assetMap();
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

// The case for this text also sets method none, which passes for land, so an unconfirmed record is
// reported even where nothing is depreciated.
const std::string kIncomplete = "Cadastro incompleto. Complete os campos para incluí-lo no cálculo.";
// For an asset bought in 2020 whose calculation starts in 2024, the years 2020 and 2023 give this
// message and 2024 passes.
const std::string kHistory = "Informe os dados do histórico desse ano ou ajuste o início do cálculo.";
// Land that keeps the base asset's method is refused; with method none it passes.
const std::string kLand = "Terrenos não sofrem depreciação. Selecione Bem sem depreciação.";
// A building under oldDeclining passes when bought on 1998-03-31 and is refused one day later.
const std::string kOldBuilding = "Edifícios adquiridos desde01/04/1998 exigem o método linear antigo.";
// Returned for declining250 bought on 2007-03-31, whereas the base asset's own method passes with
// that same date.
const std::string kBefore2007 =
    "Aquisição anterior a abril de 2007: use o cálculo anual confirmado para o método antigo.";
// Returned for declining200 bought on 2012-03-31, the last day on which declining250 still passes.
const std::string k200 = "Confira o método aplicável à aquisição anterior a abril de 2012.";
// The first refused day after the period is 2012-04-01.
const std::string k250 = "O método de 250% corresponde às aquisições de abril de 2007 a março de 2012.";
// A fixture under declining200 passes when bought on 2016-03-31 and fails on 2016-04-01. A
// building fails under declining250 even in 2010.
const std::string kLinearBuilding = "Confira o método linear aplicável a esta edificação ou instalação predial.";
// Lives of 1 and 51 years are the two declining200 cases that end here.
const std::string kRate = "Confira a taxa oficial para esta vida útil e use o cálculo anual confirmado.";
// The base cost is 300,000: three units cost 100,000 each and fail, four cost 75,000 each and
// pass. A confirmed short life lets the three units through.
const std::string kImmediate =
    "A despesa imediata exige custo unitário inferior a ¥100.000 ou vida útil inferior a um ano confirmada.";
// 199,999 passes and 200,000 does not, as the limit itself is excluded.
const std::string kPooled = "O agrupamento em três anos exige custo unitário inferior a ¥200.000.";
// The restriction starts with purchases of 2022-04-01; an asset bought the day before passes, and
// so does one of a main rental business.
const std::string kRental = "Confira as restrições para bens destinados à locação fora da atividade principal.";
// The filing status counts in 2026, the year of purchase; the same asset passes in 2027 without
// it.
const std::string kBlue = "A regra especial de despesa integral exige 青色申告.";
// Given when specialEligible is absent, even though cost, date and filing status are all
// acceptable.
const std::string kEligible = "Confirme os requisitos da regra especial do 青色申告.";
// The limit is per unit: two units for 799,998 cost 399,999 each and pass in April 2026. Purchases
// on 2006-03-31 and 2029-04-01 fail even at 1,000, because they lie outside the period.
const std::string kLimit =
    "Confira valor unitário e data para a regra especial: limite inferior a ¥300.000 até março de 2026 ou "
    "¥400.000 desde abril de 2026, no período verificado.";

// The changes are relative to the shared test asset, and an empty issue means that the calculation
// may go ahead.
struct IssueCase {
    core::Json changes;
    std::int64_t year;
    bool blueReturn;
    std::optional<std::string> issue;
};

// Purchase and use fall on the same day, so a row tests one date limit and not the gap between two
// dates. Dates already in the second argument are overwritten.
core::Json bought(const char* date, core::Json more = core::Json::object()) {
    more["purchaseDate"] = date;
    more["useDate"] = date;
    return more;
}

TEST(AssetIssueTest, ChecksInOrder) {
    const bool blue = true;
    const std::vector<IssueCase> cases = {
        {{{"confirmed", false}, {"method", "none"}}, 2025, blue, kIncomplete},
        {bought("2020-05-01", {{"firstCalculationYear", 2024}, {"priorDepreciation", 1}}), 2020, blue, kHistory},
        {bought("2020-05-01", {{"firstCalculationYear", 2024}, {"priorDepreciation", 1}}), 2023, blue, kHistory},
        {bought("2020-05-01", {{"firstCalculationYear", 2024}, {"priorDepreciation", 1}}), 2024, blue, std::nullopt},
        {{{"kind", "land"}, {"method", "none"}}, 2025, blue, std::nullopt},
        {{{"kind", "land"}}, 2025, blue, kLand},
        {bought("2007-03-31"), 2008, blue, std::nullopt},
        {bought("1998-03-31", {{"kind", "building"}, {"method", "oldDeclining"}, {"life", 20}}), 2000, blue,
         std::nullopt},
        {bought("1998-04-01", {{"kind", "building"}, {"method", "oldDeclining"}, {"life", 20}}), 2000, blue,
         kOldBuilding},
        {bought("2007-04-01", {{"method", "oldLinear"}}), 2008, blue,
         "Os métodos antigos exigem aquisição até31/03/2007."},
        {bought("2006-04-01", {{"method", "oldLinear"}, {"life", 1}}), 2008, blue,
         "Confira a vida útil na tabela oficial antiga."},
        {bought("2012-03-31", {{"method", "declining250"}}), 2013, blue, std::nullopt},
        {bought("2012-04-01", {{"method", "declining250"}}), 2013, blue, k250},
        {bought("2007-03-31", {{"method", "declining250"}}), 2013, blue, kBefore2007},
        {bought("2012-03-31", {{"method", "declining200"}}), 2013, blue, k200},
        {bought("2016-03-31", {{"method", "declining200"}, {"kind", "fixture"}, {"life", 15}}), 2017, blue,
         std::nullopt},
        {bought("2016-04-01", {{"method", "declining200"}, {"kind", "fixture"}, {"life", 15}}), 2017, blue,
         kLinearBuilding},
        {bought("2010-04-01", {{"method", "declining250"}, {"kind", "building"}, {"life", 15}}), 2017, blue,
         kLinearBuilding},
        {{{"method", "declining200"}, {"life", 51}}, 2025, blue, kRate},
        {{{"method", "declining200"}, {"life", 1}}, 2025, blue, kRate},
        {{{"method", "immediate"}, {"quantity", 3}}, 2025, blue, kImmediate},
        {{{"method", "immediate"}, {"quantity", 3}, {"shortLife", true}}, 2025, blue, std::nullopt},
        {{{"method", "immediate"}, {"quantity", 4}}, 2025, blue, std::nullopt},
        {{{"method", "pooled"}, {"cost", 199'999}}, 2025, blue, std::nullopt},
        {{{"method", "pooled"}, {"cost", 200'000}}, 2025, blue, kPooled},
        {bought("2022-04-01", {{"method", "pooled"}, {"cost", 100'000}, {"rental", true}}), 2022, blue, kRental},
        {bought("2022-04-01", {{"method", "pooled"}, {"cost", 100'000}, {"rental", true},
                               {"mainRentalBusiness", true}}),
         2022, blue, std::nullopt},
        {bought("2022-03-31", {{"method", "pooled"}, {"cost", 100'000}, {"rental", true}}), 2022, blue,
         std::nullopt},
        // The special rule and its unit-cost limits before and from 2026-04-01.
        {bought("2026-03-31", {{"method", "blueImmediate"}, {"cost", 299'999}, {"specialEligible", true}}), 2026,
         blue, std::nullopt},
        {bought("2026-03-31", {{"method", "blueImmediate"}, {"cost", 300'000}, {"specialEligible", true}}), 2026,
         blue, kLimit},
        {bought("2026-04-01", {{"method", "blueImmediate"}, {"cost", 399'999}, {"specialEligible", true}}), 2026,
         blue, std::nullopt},
        {bought("2026-04-01", {{"method", "blueImmediate"}, {"cost", 400'000}, {"specialEligible", true}}), 2026,
         blue, kLimit},
        {bought("2026-04-01", {{"method", "blueImmediate"}, {"cost", 799'998}, {"quantity", 2},
                               {"specialEligible", true}}),
         2026, blue, std::nullopt},
        {bought("2029-04-01", {{"method", "blueImmediate"}, {"cost", 1'000}, {"specialEligible", true}}), 2029,
         blue, kLimit},
        {bought("2006-03-31", {{"method", "blueImmediate"}, {"cost", 1'000}, {"specialEligible", true}}), 2006,
         blue, kLimit},
        {bought("2026-03-31", {{"method", "blueImmediate"}, {"cost", 1'000}, {"specialEligible", true}}), 2026,
         false, kBlue},
        {bought("2026-03-31", {{"method", "blueImmediate"}, {"cost", 1'000}, {"specialEligible", true}}), 2027,
         false, std::nullopt},
        {bought("2026-03-31", {{"method", "blueImmediate"}, {"cost", 1'000}}), 2026, blue, kEligible},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The rows have no names, so the index, counted from 0, is what identifies a failing one.
        SCOPED_TRACE(i);
        EXPECT_EQ(assetIssue(assetWith(cases[i].changes), cases[i].year, cases[i].blueReturn), cases[i].issue);
    }
}

} // namespace
} // namespace app
