/*
 * Starts from business figures that agree with their supporting rows, changes them case by case
 * and checks which message validateBusinessDetail answers with. statement() supplies the
 * consistent pair, two families of helpers rewrite its depreciation sheet into a monthly
 * allocation or a use history, and runCases() applies a change to a fresh copy before validating
 * it. Expected messages are compared whole, so the tables also pin which check speaks first when
 * several figures disagree. Wrongly typed month lists are asserted as exceptions instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/combined_business.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using core::Json;
using testing::accepted;
using testing::refusalOf;

// Compared for equality with the validator's message, so even a changed accent or full stop fails
// the cases that expect it.
const std::string rowRefused = "Linha KOA110 duplicada, incompleta ou não conciliada.";
const std::string sheetRefused = "Depreciação exige ficha contábil revisada; vida útil/taxa não serão inventadas.";
const std::string unreconciled = "Ficha de depreciação não reconcilia ou exige arredondamento não implementado.";
const std::string overlapping = "Períodos profissionais sobrepostos ou saldo de reingresso inconsistente.";
const std::string conversions = "Conversões divergem dos saldos e totais apresentados.";
const std::string averageDiffers = "O percentual apresentado difere da média mensal documentada.";

struct Statement {
    Json business;
    Json details;
};

Json customer(const std::string& id, std::int64_t amount) {
    return Json{{"id", id},           {"year", 2026},  {"included_in_summary", true},
                {"name", "Cliente " + id}, {"address", "Tóquio"}, {"amount", amount}};
}

// The figures are tied together: opening book 400,000 less normal charge 100,000 and special
// charge 0 leaves closing book 300,000, and 70 % of the 100,000 is the deductible 70,000. A case
// that moves one of them must move its partners too, unless the mismatch is the point.
Json sheet() {
    return Json{{"id", "bem-1"},       {"year", 2026},         {"ledger_reviewed", true}, {"name", "Computador"},
                {"method", "定額法"},  {"rate", "0.200"},      {"useful_life", 5},        {"months", 12},
                {"business_percent", 70}, {"acquired", "2024-04-01"}, {"cost", 500000},   {"basis", 500000},
                {"opening_book", 400000}, {"normal", 100000},  {"special", 0},            {"closing_book", 300000},
                {"deductible", 70000}};
}

// Two customers, one supplier and one depreciation sheet that agree with the
// business figures.
Statement statement() {
    // 300,000 + 200,000 gives the sales, the purchase row equals the purchases, and the sheet's
    // deductible equals the depreciation. The ids differ across the lists because a shared one is
    // refused.
    return {Json{{"sales", 500000}, {"purchases", 100000}, {"depreciation", 70000}},
            Json{{"revenue_rows", {customer("c1", 300000), customer("c2", 200000)}},
                 {"purchase_rows", {customer("s1", 100000)}},
                 {"asset_rows", {sheet()}}}};
}

// Returns a reference into s.details, so writes through it edit the statement. It needs a sheet to
// be there; the cases that empty or null asset_rows do without it.
Json& firstSheet(Statement& s) { return s.details["asset_rows"][0]; }

// A sheet whose twelve monthly shares sum to 605 (average 50.4166...).
void monthlyAllocation(Statement& s, bool ceil) {
    Json& row = firstSheet(s);
    // 605 / 12 is stated to two decimals as 50.42, but the deductible comes from the unrounded
    // average: 100,000 × 605 / 1,200 = 50,416.67, raised to 50,417. Taking 50.42 % of the charge
    // would give 50,420.
    row["allocation_months"] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 55};
    row["business_percent"] = 50.42;
    row["deductible"] = 50417;
    // 50,416.67 is not a whole yen, so the sheet has to name its rounding rule. Without this key
    // the same figures are refused as unreconciled.
    if (ceil) {
        row["allocation_rounding"] = "ceil";
    }
    s.business["depreciation"] = 50417;
}

// Six business months at 100 % and then a private period.
void lifecycle(Statement& s) {
    Json& row = firstSheet(s);
    // The book runs 400,000 - 50,000 = 350,000 through the business months, then 350,000 - 10,000
    // = 340,000 through the private period, and that last balance must be the closing book. The
    // private period does not dilute the share, which stays at 100 %.
    row["normal"] = 50000;
    row["closing_book"] = 340000;
    row["business_percent"] = 100;
    row["deductible"] = 50000;
    row["lifecycle"] = {{"nonbusiness_reduction", 10000},
                        {"periods",
                         {{{"usage", "business"},
                           {"months", {1, 2, 3, 4, 5, 6}},
                           {"weights", {100, 100, 100, 100, 100, 100}},
                           {"opening", 400000},
                           {"normal", 50000},
                           {"balance", 350000}},
                          {{"usage", "private"}, {"reduction", 10000}, {"balance", 340000}}}}};
    s.business["depreciation"] = 50000;
}

// Two business thirds of 10,000 each: the share is 6,666.67 exactly and is
// rounded up once, to 6,667 (per period it would be 6,668 or 6,666).
void thirdsLifecycle(Statement& s, std::int64_t deductible) {
    Json& row = firstSheet(s);
    row["normal"] = 20000;
    row["closing_book"] = 380000;
    // 6,667 / 20,000 is 33.335 %, which is 33.34 when a half rounds up; the weights alone average
    // 33.33.
    row["business_percent"] = 33.34;
    row["deductible"] = deductible;
    // Weights of 100, 0 and 0 average one third, so one period contributes 3,333.33. The second
    // period is a copy that moves on to months 4 to 6 and opens at the 390,000 left here.
    const Json third = {{"usage", "business"}, {"months", {1, 2, 3}}, {"weights", {100, 0, 0}},
                        {"opening", 400000},   {"normal", 10000},     {"balance", 390000}};
    Json second = third;
    second["months"] = {4, 5, 6};
    second["opening"] = 390000;
    second["balance"] = 380000;
    row["lifecycle"] = {{"nonbusiness_reduction", 0}, {"periods", {third, second}}};
    // Moves together with the sheet's deductible, so a wrong value is caught by the rounding of
    // the share and not by the comparison of totals.
    s.business["depreciation"] = deductible;
}

struct Case {
    std::string name;
    std::function<void(Statement&)> change;
    std::string refusal;
};

// A new statement for each case keeps one change from leaking into the next. The trace carries the
// case name, since the failing line is the same for the whole table.
void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Statement s = statement();
        c.change(s);
        EXPECT_EQ(refusalOf([&] { validateBusinessDetail(s.business, s.details); }), c.refusal);
    }
}

TEST(BusinessDetailTest, ContractAndSummaryRows) {
    // A null list and a present one behave differently: with revenue_rows null the sales are not
    // checked, so even 1.5 passes, while a present list must add up to them. Ids must be unique
    // across customers and suppliers. The last amount, 1,000,000,000,000,000, is the first with 16
    // digits.
    runCases({
        {"consistent statement", [](Statement&) {}, accepted},
        {"optional keys", [](Statement& s) { s.details["wage_rows"] = Json::array(); s.details["asset_use_history"] = nullptr; },
         accepted},
        {"unknown key", [](Statement& s) { s.details["notes"] = "x"; }, "Contrato de detalhes KOA110 incompleto."},
        {"asset rows absent", [](Statement& s) { s.details.erase("asset_rows"); },
         "Contrato de detalhes KOA110 incompleto."},
        {"not a map", [](Statement& s) { s.details = Json::array(); }, "Contrato de detalhes KOA110 incompleto."},
        {"sales differ", [](Statement& s) { s.business["sales"] = 500001; },
         "Detalhe KOA110 difere do resumo: revenue_rows."},
        {"purchases differ", [](Statement& s) { s.business["purchases"] = 1; },
         "Detalhe KOA110 difere do resumo: purchase_rows."},
        {"customers not given", [](Statement& s) { s.details["revenue_rows"] = nullptr; s.business["sales"] = 1.5; },
         accepted},
        {"sales not whole yen", [](Statement& s) { s.business["sales"] = "500000"; }, testing::moneyRefused},
        {"rows not a list", [](Statement& s) { s.details["purchase_rows"] = Json::object(); }, testing::listRefused},
        {"row not a map", [](Statement& s) { s.details["purchase_rows"] = {1}; }, testing::objectRefused},
        {"duplicate customer", [](Statement& s) { s.details["revenue_rows"][1]["id"] = "c1"; }, rowRefused},
        {"customer id shared by a supplier", [](Statement& s) { s.details["purchase_rows"][0]["id"] = "c2"; },
         rowRefused},
        {"empty id", [](Statement& s) { s.details["revenue_rows"][0]["id"] = ""; }, rowRefused},
        {"year as text", [](Statement& s) { s.details["revenue_rows"][0]["year"] = "2026"; }, rowRefused},
        {"not in the summary", [](Statement& s) { s.details["revenue_rows"][0]["included_in_summary"] = false; },
         rowRefused},
        {"blank address", [](Statement& s) { s.details["revenue_rows"][0]["address"] = " "; }, rowRefused},
        {"negative amount", [](Statement& s) { s.details["revenue_rows"][0]["amount"] = -1; }, testing::moneyRefused},
        {"amount beyond 15 digits", [](Statement& s) { s.details["revenue_rows"][0]["amount"] = 1000000000000000; },
         testing::moneyLimit},
    });
}

TEST(BusinessDetailTest, DepreciationSheetFields) {
    // The rate is text with three decimals: "0.100" passes, "0.1" and the number 0.2 do not. The
    // accepted "0.100" also shows that the charge is not recomputed from it, as 10 % of the
    // 500,000 basis would be 50,000 and not 100,000. A five-year write-down must come without a
    // rate.
    runCases({
        {"asset id shared with a customer", [](Statement& s) { firstSheet(s)["id"] = "c1"; }, sheetRefused},
        {"empty asset id", [](Statement& s) { firstSheet(s)["id"] = ""; }, accepted},
        {"rate 0.1", [](Statement& s) { firstSheet(s)["rate"] = "0.1"; }, sheetRefused},
        {"rate 1.0", [](Statement& s) { firstSheet(s)["rate"] = "1.0"; }, sheetRefused},
        {"rate 0.100", [](Statement& s) { firstSheet(s)["rate"] = "0.100"; }, accepted},
        {"rate 1.000", [](Statement& s) { firstSheet(s)["rate"] = "1.000"; }, accepted},
        {"rate as number", [](Statement& s) { firstSheet(s)["rate"] = 0.2; }, sheetRefused},
        {"five-year write-down",
         [](Statement& s) { firstSheet(s)["five_year_amortization"] = true; firstSheet(s)["method"] = "均等償却"; firstSheet(s).erase("rate"); },
         accepted},
        {"five-year write-down with a rate",
         [](Statement& s) { firstSheet(s)["five_year_amortization"] = true; firstSheet(s)["method"] = "均等償却"; },
         sheetRefused},
        {"not reviewed", [](Statement& s) { firstSheet(s)["ledger_reviewed"] = false; }, sheetRefused},
        {"empty method", [](Statement& s) { firstSheet(s)["method"] = ""; }, sheetRefused},
        {"life 1", [](Statement& s) { firstSheet(s)["useful_life"] = 1; }, sheetRefused},
        {"13 months", [](Statement& s) { firstSheet(s)["months"] = 13; }, sheetRefused},
        {"share above 100", [](Statement& s) { firstSheet(s)["business_percent"] = 100.5; }, sheetRefused},
        {"share as text", [](Statement& s) { firstSheet(s)["business_percent"] = "70"; }, sheetRefused},
        {"acquired before the range", [](Statement& s) { firstSheet(s)["acquired"] = "1926-12-24"; },
         "Aquisição fora do recorte de datas."},
        {"acquired after the year", [](Statement& s) { firstSheet(s)["acquired"] = "2027-01-01"; },
         "Aquisição fora do recorte de datas."},
        {"acquired on a missing day",
         [](Statement& s) { firstSheet(s)["acquired"] = "2026-02-30"; },
         "invalid_date (acquired): Data civil inexistente."},
        {"basis missing", [](Statement& s) { firstSheet(s).erase("basis"); }, testing::moneyRefused},
        {"fractional share without history", [](Statement& s) { firstSheet(s)["business_percent"] = 33.5; },
         "Percentual fracionário exige o histórico mensal que fundamenta o rateio."},
        {"share 70.0 counts as 70", [](Statement& s) { firstSheet(s)["business_percent"] = 70.0; }, accepted},
    });
}

TEST(BusinessDetailTest, MonthlyAllocationAndReconciliation) {
    // Where one check is the target, the others are kept satisfied: for "deductible off" the
    // depreciation moves to 70,001 too, so the refusal comes from the sheet itself. An empty sheet
    // list still demands a depreciation of 0, while a null list skips the comparison.
    runCases({
        {"average 50.42 rounded up", [](Statement& s) { monthlyAllocation(s, true); }, accepted},
        {"average 50.42 without rounding rule", [](Statement& s) { monthlyAllocation(s, false); }, unreconciled},
        {"average stated as 50.41", [](Statement& s) { monthlyAllocation(s, true); firstSheet(s)["business_percent"] = 50.41; },
         averageDiffers},
        {"exact half rounds up",
         [](Statement& s) {
             monthlyAllocation(s, false);
             // 401 / 8 = 50.125 is a tie at two decimals and must be stated as 50.13. The divisor
             // is the length of the list, not twelve.
             firstSheet(s)["allocation_months"] = {51, 50, 50, 50, 50, 50, 50, 50};
             firstSheet(s)["business_percent"] = 50.13;
             // 100,000 × 401 / 800 is exactly 50,125, so no rounding rule is needed.
             firstSheet(s)["deductible"] = 50125;
             s.business["depreciation"] = 50125;
         },
         accepted},
        {"exact half not rounded down",
         [](Statement& s) {
             monthlyAllocation(s, false);
             firstSheet(s)["allocation_months"] = {51, 50, 50, 50, 50, 50, 50, 50};
             // The deductible stays at the 50,417 set by monthlyAllocation(), which does not fit
             // this average either. The expected message therefore shows that the percentage is
             // compared before the deductible.
             firstSheet(s)["business_percent"] = 50.12;
         },
         averageDiffers},
        {"thirteen months", [](Statement& s) { monthlyAllocation(s, true); firstSheet(s)["allocation_months"].push_back(50); },
         "Rateio mensal inválido."},
        {"empty allocation", [](Statement& s) { firstSheet(s)["allocation_months"] = Json::array(); },
         "Rateio mensal inválido."},
        {"month above 100", [](Statement& s) { monthlyAllocation(s, true); firstSheet(s)["allocation_months"][0] = 101; },
         "Rateio mensal inválido."},
        {"closing book off", [](Statement& s) { firstSheet(s)["closing_book"] = 300001; }, unreconciled},
        {"deductible off", [](Statement& s) { firstSheet(s)["deductible"] = 70001; s.business["depreciation"] = 70001; },
         unreconciled},
        {"cost below basis", [](Statement& s) { firstSheet(s)["basis"] = 500001; }, unreconciled},
        {"charge above opening book", [](Statement& s) { firstSheet(s)["special"] = 300001; firstSheet(s)["closing_book"] = 0; },
         unreconciled},
        {"inexact share", [](Statement& s) { firstSheet(s)["business_percent"] = 33; firstSheet(s)["normal"] = 100001;
                                              // The closing book follows the odd charge, 400,000 -
                                              // 100,001, which leaves just the share at fault: 33
                                              // % of 100,001 is 33,000.33 and no rounding rule is
                                              // given.
                                              firstSheet(s)["closing_book"] = 299999; firstSheet(s)["deductible"] = 33000; },
         unreconciled},
        {"depreciation differs", [](Statement& s) { s.business["depreciation"] = 70001; },
         "Depreciação detalhada difere do motor; não será deduzida novamente."},
        {"no sheets, no depreciation", [](Statement& s) { s.details["asset_rows"] = Json::array(); s.business["depreciation"] = 0; },
         accepted},
        {"no sheets, depreciation 1", [](Statement& s) { s.details["asset_rows"] = Json::array(); s.business["depreciation"] = 1; },
         "Depreciação detalhada difere do motor; não será deduzida novamente."},
        {"sheets not given", [](Statement& s) { s.details["asset_rows"] = nullptr; s.business["depreciation"] = 5; },
         accepted},
    });
}

TEST(BusinessDetailTest, UseHistory) {
    // Three kinds of mismatch have their own messages. Periods that clash, such as month 3 used
    // twice or an opening of 399,999 against a book of 400,000, are overlapping. A balance of
    // 340,001 where 350,000 - 10,000 is due breaks the chronology. A history that is sound in
    // itself but disagrees with the sheet's reduction, share or closing book fails the
    // conversions.
    runCases({
        {"business then private", lifecycle, accepted},
        {"exact share rounded once", [](Statement& s) { thirdsLifecycle(s, 6667); }, accepted},
        {"share rounded per period", [](Statement& s) { thirdsLifecycle(s, 6668); }, unreconciled},
        {"month used twice",
         [](Statement& s) { thirdsLifecycle(s, 6667); firstSheet(s)["lifecycle"]["periods"][1]["months"] = {3, 4, 5}; },
         overlapping},
        {"months and weights of different length",
         [](Statement& s) { lifecycle(s); firstSheet(s)["lifecycle"]["periods"][0]["weights"].erase(0); }, overlapping},
        {"weight above 100",
         [](Statement& s) { lifecycle(s); firstSheet(s)["lifecycle"]["periods"][0]["weights"][0] = 101; }, overlapping},
        {"re-entry at another balance",
         [](Statement& s) { lifecycle(s); firstSheet(s)["lifecycle"]["periods"][0]["opening"] = 399999; }, overlapping},
        {"balance off", [](Statement& s) { lifecycle(s); firstSheet(s)["lifecycle"]["periods"][1]["balance"] = 340001; },
         "Saldo cronológico não reconcilia."},
        {"reduction not reported", [](Statement& s) { lifecycle(s); firstSheet(s)["lifecycle"]["nonbusiness_reduction"] = 0; },
         conversions},
        {"effective share misstated", [](Statement& s) { lifecycle(s); firstSheet(s)["business_percent"] = 90; },
         conversions},
        {"closing off the history", [](Statement& s) { lifecycle(s); firstSheet(s)["closing_book"] = 350000; },
         conversions},
        {"periods not a list", [](Statement& s) { lifecycle(s); firstSheet(s)["lifecycle"]["periods"] = nullptr; },
         testing::listRefused},
    });
}

// Month lists of the wrong type end in core::TypeError and not in a refusal message, hence
// EXPECT_THROW in place of a case table.
TEST(BusinessDetailTest, MalformedMonthListsAreTypeFailures) {
    Statement s = statement();
    lifecycle(s);
    firstSheet(s)["lifecycle"]["periods"][0]["months"] = "1-6";
    EXPECT_THROW(validateBusinessDetail(s.business, s.details), core::TypeError);
    // A fresh statement drops the lifecycle, so this failure can come from allocation_months
    // alone.
    s = statement();
    firstSheet(s)["allocation_months"] = {"50"};
    EXPECT_THROW(validateBusinessDetail(s.business, s.details), core::TypeError);
}

// The validator returns no value, so true just records that it finished without throwing. The
// input key business_details holds what the tests above call details.
TOLVEK_REGISTER_CASE("etax.validateBusinessDetail", [](const Json& input) {
    validateBusinessDetail(input.at("business"), input.at("business_details"));
    return Json(true);
});

} // namespace
} // namespace etax
