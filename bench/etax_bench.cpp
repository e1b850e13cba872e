// The business-income engine and the two annual layers over one realistic
// year: 5,000 entries read from stored records, 20 assets, a family of five.

#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"
#include "etax_lab/annual_engine.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/tolvek_records_adapter.h"

namespace {

using core::Json;

// Times the records adapter, the business engine and the two annual layers over one synthetic
// year, one at a time and then adapter and second layer chained. buildYear writes the records and
// their review, runs them through the adapter once and keeps the business input that comes out, so
// the engine benchmarks start from a ledger already read. Both variants of the year are built on
// first use and then shared as constants, outside the timed loops. The categories benchmark stands
// apart and makes its own input from the same entry names. Where a benchmark probes its input
// first, a refusal ends it with an error instead of a misleading time.
constexpr int entryCount = 5000;
constexpr int assetCount = 20;

// The generators index this list with i % 10, so it must keep at least ten names; a shorter list
// would be read past its end.
const char* const categories[] = {"地代家賃", "修繕費", "消耗品費", "旅費交通費", "水道光熱費", "雑費",
                                  "外注工賃", "通信費", "広告宣伝費", "荷造運賃"};

// The number is padded with zeros to 32 digits, which makes 43 characters and fits the buffer. The
// same index gives the same name, and that is how allocations and assets refer back to a record.
std::string entryName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "lancamento-%032d", i);
    return name;
}

// Pads to the two places an ISO date needs: 3 gives "03" and 12 gives "12". Meant for values from
// 0 to 99.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// source and review are what the adapter reads, and business is what it returned for them. profile
// goes to both annual layers, details only to the expanded one.
struct Year {
    Json source;
    Json review;
    Json business;
    Json details;
    Json profile;
};

// storedText changes only the form in which the even-numbered records are held, not their content,
// so both variants describe the same year.
Year buildYear(bool storedText) {
    Year year;
    Json records = Json::object();
    records["empresa.json"] = R"({"name":"Oficina Sato","address":"Nagoya"})";
    records["fiscal-2026.json"] = Json{{"year", 2026}};
    Json allocations = Json::object();
    for (int i = 0; i < entryCount; ++i) {
        const int month = 1 + i % 12;
        // Days stop at 28 so that each date exists in February too. Entry 27, for example, falls
        // on 28 April.
        const int day = 1 + i % 28;
        Json entry = Json::object();
        // A tenth of the entries carry a UTC time, as records synced from phones do.
        entry["date"] = "2026-" + twoDigits(month) + "-" + twoDigits(day) + (i % 10 == 0 ? "T03:15:00.000Z" : "");
        entry["usage"] = i % 17 == 0 ? "personal" : "commercial";
        const bool income = i % 3 == 0;
        entry["isIncome"] = income;
        // Income runs from 12,000 to 16,900 and expenses from 1,000 to 4,900, both in steps of
        // 100.
        entry["amount"] = income ? 12000 + (i % 50) * 100 : 1000 + (i % 40) * 100;
        // Among the expenses, multiples of 7 become purchases and the others take a category by
        // their last digit: entry 7 is a purchase, entry 11 gets categories[1].
        entry["category"] = income ? "売上" : (i % 7 == 0 ? "仕入金額" : categories[i % 10]);
        entry["description"] = "Lançamento " + std::to_string(i);
        const std::string name = entryName(i);
        // Keyed by the same name as the record below, since the name is the only link between the
        // two.
        allocations[name] = i % 5 == 0 ? 50 : 100;
        // With storedText every other record arrives as the text of its file.
        records[name] = storedText && i % 2 == 0 ? Json(core::compactJson(entry)) : entry;
    }
    // The indexes run 1, 4, 7 up to 58, so each asset is paid by a different entry. The cost of
    // 500 stays below the smallest expense, 1,000, and is allocated whole to that one entry.
    for (int a = 0; a < assetCount; ++a) {
        const std::string paidBy = entryName(1 + a * 3); // expense entries (i % 3 != 0)
        records["bem-" + std::to_string(a)] =
            Json{{"id", "bem-" + std::to_string(a)}, {"cost", 500},
                 {"purchaseAllocations", {{paidBy, 500}}}, {"purchaseEntryIds", {paidBy}}};
    }
    year.source = {{"synthetic", true}, {"records", records}};
    year.review = {{"ledger_complete", true},       {"recognition_reviewed", true},
                   {"allocations", allocations},    {"inventory", {{"applicable", true}, {"opening", 400000}, {"closing", 350000}}},
                   {"assets_reconciled", true},     {"other_revenue", 0},
                   {"household_consumption", 0},    {"depreciation", 180000}};

    // The business input is taken from the adapter and not written by hand, so the engines are
    // measured on the shape they get from real reading.
    const Json ledger = etax::TolvekRecordsAdapter().read(year.source, year.review);
    year.business = ledger["business_input"];

    year.profile = core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,
        "shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,
        "other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,
        "loss_carryforward":0,"separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true})");

    // Taxpayer, spouse and three children; the other five headings are folded into misc.
    auto person = [](const char* id, const char* name, const char* relation, const char* birth) {
        // Only id, name, relation and birth differ between people; a flag changed here changes for
        // the spouse and all three children at once.
        return Json{{"id", id},           {"name", name},        {"birth", birth},  {"income", 0},
                    {"relation", relation}, {"resident", true},  {"same_household", true},
                    {"eligibility_confirmed", true}, {"claimed_elsewhere", false}, {"disabled", false},
                    {"relationship_confirmed", true}, {"family_worker", false}, {"legal_marriage", true}};
    };
    Json expenses = ledger["expenses"];
    // The extra headings are summed in 64 bits and added to misc, so the total of the expenses is
    // kept: extras of 100 and 250 over a misc of 400 give 750. Without this step the details would
    // lack those amounts.
    std::int64_t folded = 0;
    for (const auto& item : ledger["extra_expenses"].items()) {
        folded += item.value().get<std::int64_t>();
    }
    expenses["misc"] = expenses["misc"].get<std::int64_t>() + folded;
    Json social = Json::array();
    // The second character of the id chooses the kind: "s1" is the health insurance row and "s2"
    // the pension row.
    for (const char* id : {"s1", "s2"}) {
        social.push_back(Json{{"id", id}, {"kind", id[1] == '1' ? "国民健康保険" : "国民年金"}, {"year", 2026},
                              {"actually_paid", true}, {"eligible", true}, {"in_business_expenses", false},
                              {"certificate_confirmed", true}, {"paid", 240000}, {"paid_via_gensen", false},
                              {"already_in_other_claim", false}});
    }
    // Assembled last because it takes the expenses after the folding. The withheld tax of 30,630
    // is 10.21 percent of the gross 300,000.
    year.details = {{"social", social},
                    {"spouse", person("sp", "Hanako", "配偶者", "1985-04-04")},
                    {"spouse_applicable", true},
                    {"dependents", Json::array({person("c1", "Ken", "子", "2006-05-05"),
                                                person("c2", "Yui", "子", "2008-07-07"),
                                                person("c3", "Sora", "子", "2009-09-09")})},
                    {"workers", Json::array()},
                    {"withholding", Json::array({Json{{"id", "w1"}, {"year", 2026},
                                                      {"included_in_business_revenue", true},
                                                      {"payer", "Cliente K.K."}, {"address", "Tóquio"},
                                                      {"gross", 300000}, {"tax", 30630}}})},
                    {"prepayments", 0},
                    {"prepayment_notified", true},
                    {"expenses", expenses},
                    {"family_wages_excluded", true},
                    {"personal_deductions_excluded", true}};
    return year;
}

// The first call builds both variants, whichever is asked for. Callers take the reference before
// their loop, so that cost stays out of the timing.
const Year& year(bool storedText = true) {
    static const Year withText = buildYear(true);
    static const Year decoded = buildYear(false);
    return storedText ? withText : decoded;
}

// Called before the timed loop: once an error is set, the range-for over the state runs no
// iterations, so callers need no return of their own.
void checkAllowed(benchmark::State& state, bool allowed) {
    if (!allowed) {
        state.SkipWithError("the benchmark input was refused");
    }
}

// Argument 1: half of the records given as file text; 0: all already decoded.
void BM_RecordsReader(benchmark::State& state) {
    const Year& y = year(state.range(0) == 1);
    for (auto _ : state) {
        // The adapter is constructed in each pass, so its construction is part of the time.
        benchmark::DoNotOptimize(etax::TolvekRecordsAdapter().read(y.source, y.review));
    }
}
BENCHMARK(BM_RecordsReader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BusinessEngine(benchmark::State& state) {
    const Year& y = year();
    // One evaluation outside the clock confirms that the input is really calculated; a refusal
    // could return early and look fast.
    checkAllowed(state, etax::FiscalEngine().evaluate(y.business).status() == "calculated");
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::FiscalEngine().evaluate(y.business).toJson());
    }
}
BENCHMARK(BM_BusinessEngine)->Unit(benchmark::kMicrosecond);

// The categories way over the same 5,000 entries as individual records.
void BM_BusinessEngineCategories(benchmark::State& state) {
    // Built once before the loop and not taken from the shared year. The ten categories get 500
    // entries each, with amounts from 1,000 to 1,039.
    Json input = {{"sales", 0}, {"entries", Json::array()}};
    for (int i = 0; i < entryCount; ++i) {
        input["entries"].push_back(Json{{"id", entryName(i)}, {"amount", 1000 + i % 40},
                                        {"category", categories[i % 10]},
                                        {"date", "2026-" + twoDigits(1 + i % 12) + "-" + twoDigits(1 + i % 28)}});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::FiscalEngine().evaluate(input).toJson());
    }
}
BENCHMARK(BM_BusinessEngineCategories)->Unit(benchmark::kMillisecond);

void BM_AnnualLayer(benchmark::State& state) {
    const Year& y = year();
    // The same probe as for the business engine, but this layer reports a refusal through
    // blocked().
    checkAllowed(state, !etax::AnnualEngine().evaluate(y.business, y.profile, false).blocked());
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::AnnualEngine().evaluate(y.business, y.profile, false));
    }
}
BENCHMARK(BM_AnnualLayer)->Unit(benchmark::kMicrosecond);

void BM_ExpandedLayer(benchmark::State& state) {
    const Year& y = year();
    const auto probe = etax::ExpandedAnnualEngine().evaluate(y.business, y.profile, y.details, false);
    if (!probe.allowed()) {
        // front() relies on a refused result carrying at least one issue. The probe lives until
        // the function ends, so the text stays valid while it is passed on.
        state.SkipWithError(probe.issues().front().c_str());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::ExpandedAnnualEngine().evaluate(y.business, y.profile, y.details, false));
    }
}
BENCHMARK(BM_ExpandedLayer)->Unit(benchmark::kMicrosecond);

// Reading the records and running the second layer, as one evaluation does.
void BM_RecordsToExpandedLayer(benchmark::State& state) {
    // Uses the default variant, in which half of the records are file text, so decoding them is
    // part of each pass. The stored business input is left aside in favour of the one just read.
    const Year& y = year();
    for (auto _ : state) {
        const Json ledger = etax::TolvekRecordsAdapter().read(y.source, y.review);
        benchmark::DoNotOptimize(
            etax::ExpandedAnnualEngine().evaluate(ledger["business_input"], y.profile, y.details, false));
    }
}
BENCHMARK(BM_RecordsToExpandedLayer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
