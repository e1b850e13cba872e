// The e-Tax writers over a full household: the expanded document, then a
// return grown to 40 second-sheet rows with the capital loss pages and the
// transfer-income statement spliced in, or with the fourth sheet and the
// five-year loss annexes written from their loss schedule. The baseline is the expanded
// calculation alone, measured in the same run; compare the ratio.

#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/koc020_xml_writer.h"
#include "etax_lab/loss_xml_writer.h"
#include "etax_lab/round2_forms_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace {

using core::Json;

// Times the expanded calculation alone, the expanded writer, and that writer followed by two ways
// of enlarging its document. Each benchmark makes its own Return before its loop and reads it as a
// constant, and the identity, the forty rows and the loss schedule are also prepared outside the
// clock. The enlarging benchmarks write a new document in each pass, because the splices change
// the string in place and a reused one would keep growing. The rows go in first, then either the
// capital pages and form around the closing KOA020 tag or the loss annexes.
struct Return {
    Json identity = core::parseJson(R"({"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010",
        "procedure_version":"26.0.0","it_version":"1.5","office_code":"01234","office_name":"Kojimachi",
        "user_id":"0000000000000000","name":"Sato Hanako","address":"Chiyoda 1-1","creation_date":"2027-03-15",
        "software":"Tolvek LAB","creator":"Sato"})");
    Json business = core::parseJson(R"({"sales":8000000,"other_revenue":0,"household_consumption":0,
        "inventory_applicable":false,"expenses_excluding_depreciation":1900000,"depreciation":100000})");
    Json profile = core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,
        "shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,
        "other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,
        "loss_carryforward":0,"separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true})");
    // Filled in the constructor because its social and withholding lists are grown in loops.
    Json details;

    Return() {
        // The six expense headings add up to 1,900,000, the same figure as
        // expenses_excluding_depreciation in business; change both together. Depreciation of
        // 100,000 is held apart.
        details = core::parseJson(R"({"social":[],"spouse":null,"spouse_applicable":false,"dependents":[],
            "workers":[],"withholding":[],"prepayments":0,"prepayment_notified":true,
            "expenses":{"rent":600000,"utilities":250000,"travel":300000,"repairs":150000,"supplies":200000,
                        "misc":400000},"family_wages_excluded":true,"personal_deductions_excluded":true})");
        // Three payments of 100,000, alike except for the ids s0 to s2.
        for (int i = 0; i < 3; ++i) {
            Json row = core::parseJson(R"({"kind":"国民年金","year":2026,"actually_paid":true,"eligible":true,
                "in_business_expenses":false,"certificate_confirmed":true,"paid_via_gensen":false,
                "already_in_other_claim":false,"paid":100000})");
            row["id"] = "s" + std::to_string(i);
            details["social"].push_back(row);
        }
        // Four payers' rows, each with a tax of 10,210, which is 10.21 percent of 100,000. The
        // gross total of 400,000 is declared as already inside the sales of 8,000,000.
        for (int i = 0; i < 4; ++i) {
            Json row = core::parseJson(R"({"year":2026,"included_in_business_revenue":true,"payer":"Cliente K.K.",
                "address":"Tóquio","gross":100000,"tax":10210})");
            row["id"] = "r" + std::to_string(i);
            details["withholding"].push_back(row);
        }
    }
};

// Forty income, social and family rows as the complete writer's second
// sheet holds them.
std::string fortyRows() {
    std::string rows;
    for (int i = 0; i < 40; ++i) {
        // The index goes into the address and the amount, 100,000 to 100,039, so no two rows are
        // equal. The ampersand gives each row a character that XML text can't hold unescaped.
        rows += "<ABD00010>" + etax::field("ABD00020", "営業等") + etax::field("ABD00030", "Tóquio " + std::to_string(i)) +
                etax::field("ABD00040", "Cliente & Cia") + etax::field("ABD00050", 100000 + i) +
                etax::field("ABD00060", 10210) + "</ABD00010>";
    }
    // All forty rows share one enclosing element, so the result is spliced in as a single block.
    return "<ABD00000>" + rows + "</ABD00000>";
}

// The figures agree with one another: the short loss of 300,000 takes the long gain of 800,000
// down to 500,000, and the deduction of 500,000 leaves an income of 0.
const Json assessment = {{"short_gain", -300000}, {"long_gain", 800000}, {"short_net", 0}, {"long_net", 500000},
                         {"short_deduction", 0}, {"long_deduction", 500000}, {"short_income", 0}, {"long_income", 0}};
// Set by hand to fill the loss pages, not calculated from Return, whose sales less expenses and
// depreciation leave a profit of 6,000,000.
const Json values = {{"ordinary_before_capital_offset", -900000}, {"ordinary_after_capital_offset", -900000},
                     {"capital_short_after_offset", 0}, {"capital_long_after_offset", 7}, {"total_income", -900000}};

// Takes the same three inputs and the same last argument as the writer benchmarks, which is what
// makes the ratio between them meaningful.
void BM_ExpandedCalculation(benchmark::State& state) {
    const Return r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::ExpandedAnnualEngine().evaluate(r.business, r.profile, r.details, false));
    }
}
BENCHMARK(BM_ExpandedCalculation)->Unit(benchmark::kMicrosecond);

void BM_ExpandedWriter(benchmark::State& state) {
    const Return r;
    const auto identity = etax::SyntheticIdentity::parse(r.identity);
    for (auto _ : state) {
        // The writer is handed the raw inputs and not a result calculated beforehand, so nothing
        // from the baseline is reused here.
        benchmark::DoNotOptimize(etax::ExpandedXmlWriter().write(r.business, r.profile, r.details, identity, false));
    }
}
BENCHMARK(BM_ExpandedWriter)->Unit(benchmark::kMicrosecond);

void BM_ReturnWithFortyRowsAndLossPages(benchmark::State& state) {
    const Return r;
    const auto identity = etax::SyntheticIdentity::parse(r.identity);
    const std::string rows = fortyRows();
    for (auto _ : state) {
        std::string doc = etax::ExpandedXmlWriter().write(r.business, r.profile, r.details, identity, false);
        etax::spliceSecondSheet(doc, rows);
        // The pages are made from the document as it stands with the forty rows already in it, and
        // only then inserted inside KOA020. The splice order therefore matters.
        etax::insertBefore(doc, "</KOA020>", etax::writeCapitalFourthPages(assessment, values, doc));
        // The offset form goes behind the closing tag, as a sibling of KOA020 and not a part of
        // it.
        etax::insertAfter(doc, "</KOA020>", etax::writeCapitalOffsetForm(assessment, values, identity));
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ReturnWithFortyRowsAndLossPages)->Unit(benchmark::kMicrosecond);

// Losses of 2023 to 2025 (two of designated disasters), a designated stock
// disaster of the year and a five-year casualty: all five sheets.
Json lossSection() {
    // In both losses of the year 400,000 remains after insurance: ten units at 50,000 less 100,000
    // for the stock, and 500,000 less 100,000 for the home.
    Json section = core::parseJson(R"({"carryforward":[], "inventory_disasters":[{"id":"s1","date":"2026-09-01",
        "documents_confirmed":true,"kind":"trading_stock","description":"Peças","cause":"Incêndio","quantity":10,
        "unit_cost":50000,"recoverable_value":0,"insurance":100000,"insurance_right_fixed_2026":true,
        "loss_already_in_closing_inventory":false,"insurance_already_in_revenue":false,"specified_disaster":true,
        "specified_disaster_confirmed":true,"designation_reference":"Decreto 1"}],
        "personal_casualties":[{"asset_description":"Casa","id":"c1","date":"2026-08-01","cause":"disaster",
        "asset_kind":"home","not_business_or_stock":true,"ordinary_living_asset":true,"documents_confirmed":true,
        "owner":"self","value_before":500000,"recoverable_value":0,"related_expenses":0,"insurance":100000,
        "five_year":true,"specified_disaster_confirmed":true,"designation_reference":"Decreto 1"}],
        "asset_reliefs":[{"property_address":"Iwata"}]})");
    const char* kinds[] = {"business_disaster", "variable_income", "casualty"};
    // Three years by three kinds give nine rows, with ids such as "2023casualty" that stay unique
    // because year and kind are joined.
    for (int year = 2023; year <= 2025; ++year) {
        for (int k = 0; k < 3; ++k) {
            // Parsed anew for each row, so the disaster fields of one kind can't carry over into
            // the next.
            Json row = core::parseJson(R"({"original_return_filed":true,"continuous_returns_filed":true,
                "supporting_documents_confirmed":true,"white_return":true,"original_loss":100000,
                "previously_used":0})");
            row["id"] = std::to_string(year) + kinds[k];
            row["year"] = year;
            row["kind"] = kinds[k];
            // Index 1 is variable_income, which gets no disaster fields; the other two kinds get
            // the five-year extension with a date in their own year.
            if (k != 1) {
                row["five_year_extension"] = true;
                row["disaster_date"] = std::to_string(year) + "-05-01";
                row["specified_disaster_confirmed"] = true;
                row["designation_reference"] = "Decreto 1";
            }
            section["carryforward"].push_back(row);
        }
    }
    return section;
}

void BM_ReturnWithFortyRowsAndLossAnnexes(benchmark::State& state) {
    const Return r;
    const auto identity = etax::SyntheticIdentity::parse(r.identity);
    const std::string rows = fortyRows();
    const Json section = lossSection();
    // Fixed totals for the annexes, given by hand and not derived from the section above.
    const Json lossValues = {{"total_income", -300000}, {"casualty_deduction", 120000},
                             {"separate_short_revenue", 1000}, {"separate_short_before_offset", 0},
                             {"separate_short_gain", 0}};
    for (auto _ : state) {
        std::string doc = etax::ExpandedXmlWriter().write(r.business, r.profile, r.details, identity, false);
        etax::spliceSecondSheet(doc, rows);
        // The document is moved in and the finished one comes back as the result. doc isn't read
        // again, and the next pass declares a new one.
        benchmark::DoNotOptimize(etax::lossForms2026(std::move(doc), section, lossValues, true));
    }
}
BENCHMARK(BM_ReturnWithFortyRowsAndLossAnnexes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
