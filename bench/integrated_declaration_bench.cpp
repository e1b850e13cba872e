// The whole engine entry over one rich year: 5,000 entries of stored records
// given as decoded maps, a family of four with insurance and medical
// expenses, against the parts it is made of, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/json.h"
#include "etax_lab/combined_annual.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/integrated_declaration.h"
#include "etax_lab/tolvek_records_adapter.h"

namespace {

using core::Json;

constexpr int entryCount = 5000;

// buildYear picks from these with i % 10, so the array must keep at least ten names.
const char* const categories[] = {"地代家賃", "修繕費", "消耗品費", "旅費交通費", "水道光熱費", "雑費",
                                  "外注工賃", "通信費", "広告宣伝費", "荷造運賃"};

// Pads for the ISO dates: 7 gives "07" and 12 gives "12". Negative values are not handled, and the
// callers pass only 1 to 28.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The name is 11 characters of prefix and 32 zero-padded digits, 43 in all, which fits the buffer
// with its terminator. The fixed width makes the order of the names as text the same as the order
// of their numbers.
std::string entryName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "lancamento-%032d", i);
    return name;
}

// The flags are fixed to one plain case, resident, confirmed and not claimed elsewhere, so callers
// vary only identity, relation, birth date and income.
Json person(const char* id, const char* relation, const char* birth, std::int64_t income = 0) {
    return {{"id", id},
            {"name", std::string("Familiar ") + id},
            {"birth", birth},
            {"income", income},
            {"relation", relation},
            {"resident", true},
            {"same_household", true},
            {"eligibility_confirmed", true},
            {"claimed_elsewhere", false},
            {"disabled", false},
            {"relationship_confirmed", true},
            {"family_worker", false},
            {"legal_marriage", true}};
}

// Holds only what life and earthquake items share. buildYear adds the fields that differ
// afterwards: kind and contract_regime for life, old_long_term for earthquake.
Json insurance(const char* id, std::int64_t paid) {
    return {{"id", id}, {"year", 2026}, {"eligible", true}, {"actually_paid", true}, {"certificate_confirmed", true},
            {"in_business_expenses", false}, {"net_after_refunds_confirmed", true}, {"already_in_other_claim", false},
            {"paid", paid}};
}

// The full request for the entry, beside the adapter's own result for the same records. The ledger
// is kept because prepared() takes the business map from it.
struct Year {
    Json input;
    Json ledger;
};

// The order matters: the records and the review go through the adapter first, because the
// expenses, the extra expenses and the purchase and sales rows further down are copied from its
// result. The figures therefore follow from the generated entries and need no editing when
// entryCount or the amounts change.
Year buildYear() {
    Json records = Json::object();
    records["empresa.json"] = Json{{"name", "Oficina Sato"}, {"address", "Nagoya"}};
    records["fiscal-2026.json"] = Json{{"year", 2026}};
    Json allocations = Json::object();
    for (int i = 0; i < entryCount; ++i) {
        // Entries 0, 3, 6 and so on are income, 1,667 of the 5,000.
        const bool income = i % 3 == 0;
        const std::string name = entryName(i);
        // Income runs from 12,000 to 16,900 and expenses from 1,000 to 4,900. Entry 7, for
        // example, is a commercial expense of 1,700 dated 2026-08-08 under 仕入金額, since 7 % 7 is 0;
        // entry 17 is personal and takes categories[7]. The income test comes first, so entry 21
        // is a sale although it also divides by 7.
        records[name] = {{"date", "2026-" + twoDigits(1 + i % 12) + "-" + twoDigits(1 + i % 28)},
                         {"usage", i % 17 == 0 ? "personal" : "commercial"},
                         {"isIncome", income},
                         {"amount", income ? 12000 + (i % 50) * 100 : 1000 + (i % 40) * 100},
                         {"category", income ? "売上" : (i % 7 == 0 ? "仕入金額" : categories[i % 10])},
                         {"description", "Lançamento " + std::to_string(i)}};
        // Keyed by the record's own name, which ties the review to the records; entries 0, 5, 10
        // and so on get 50 and the others 100.
        allocations[name] = i % 5 == 0 ? 50 : 100;
    }
    const Json source = {{"synthetic", true}, {"records", records}};
    const Json review = {{"ledger_complete", true},    {"recognition_reviewed", true},
                         {"allocations", allocations}, {"inventory", {{"applicable", true}, {"opening", 400000}, {"closing", 350000}}},
                         {"assets_reconciled", true},  {"other_revenue", 0},
                         {"household_consumption", 0}, {"depreciation", 0}};
    Year year;
    year.ledger = etax::TolvekRecordsAdapter().read(source, review);
    // A reference into year.ledger, valid here because the ledger is not replaced before the
    // function ends.
    const Json& business = year.ledger["business_input"];
    // One row carries the whole amount it is given, so a single client and a single supplier add
    // up to the year's sales and purchases exactly.
    const auto row = [](const char* id, const Json& amount) {
        return Json{{"id", id}, {"year", 2026}, {"included_in_summary", true}, {"name", "Cliente"},
                    {"address", "Nagoya"}, {"amount", amount}};
    };
    Json extra = core::parseJson(R"({"special_spouse":null,"special_relatives":[],"under16":[],"disability":null,
        "medical_applicable":true,"special_spouse_applicable":false,"all_slips_complete":true,
        "all_personal_claims_complete":true,"extensions2026":{}})");
    extra["salaries"] = Json::array();
    extra["life"] = Json::array({insurance("vida-1", 100000), insurance("vida-2", 30000)});
    extra["life"][0]["kind"] = "general";
    extra["life"][1]["kind"] = "care";
    // The loop variable is a reference; a copy would leave the stored items without the field.
    for (Json& life : extra["life"]) life["contract_regime"] = "new";
    extra["earthquake"] = Json::array({insurance("terremoto-1", 30000)});
    extra["earthquake"][0]["old_long_term"] = false;
    // Twelve receipts of 25,000 make 300,000 paid with nothing compensated, spread over four
    // providers with three receipts each.
    Json receipts = Json::array();
    for (int i = 0; i < 12; ++i) {
        receipts.push_back({{"id", "med-" + std::to_string(i)}, {"year", 2026}, {"same_household", true},
                            {"actually_paid", true}, {"eligible", true}, {"in_business_expenses", false},
                            {"category", "treatment"}, {"patient", "Titular"},
                            {"provider", "Clínica " + std::to_string(i % 4)}, {"paid", 25000}, {"compensated", 0}});
    }
    extra["medical"] = {{"self_medication", false}, {"notification_used", false}, {"all_compensation_final", true},
                        {"receipts_retained", true}, {"detail_mode", "embedded"}, {"receipts", receipts}};
    extra["extra_expenses"] = year.ledger["extra_expenses"];
    extra["business_details"] = {{"revenue_rows", Json::array({row("cliente-1", business["sales"])})},
                                 {"purchase_rows", Json::array({row("fornecedor-1", business["purchases"])})},
                                 {"asset_rows", Json::array()}};
    Json social = Json::array();
    // The second character of the id selects the kind: "s1" becomes 国民健康保険 and "s2" 国民年金. Each
    // pays 240,000, so the two total 480,000.
    for (const char* id : {"s1", "s2"}) {
        social.push_back({{"id", id}, {"kind", id[1] == '1' ? "国民健康保険" : "国民年金"}, {"year", 2026},
                          {"actually_paid", true}, {"eligible", true}, {"in_business_expenses", false},
                          {"certificate_confirmed", true}, {"paid", 240000}, {"paid_via_gensen", false},
                          {"already_in_other_claim", false}});
    }
    // The expenses come from the adapter's result and not from literals, so this section agrees
    // with the records sent in the same request.
    const Json details = {{"social", social},
                          {"spouse", person("sp", "配偶者", "1985-04-04", 500000)},
                          {"spouse_applicable", true},
                          {"dependents", Json::array({person("c1", "子", "2006-05-05"), person("c2", "子", "2008-07-07")})},
                          {"workers", Json::array()},
                          {"withholding", Json::array()},
                          {"prepayments", 0},
                          {"prepayment_notified", true},
                          {"expenses", year.ledger["expenses"]},
                          {"family_wages_excluded", true},
                          {"personal_deductions_excluded", true}};
    // The business map stays empty here while records_source and review carry the same values the
    // adapter has just read. The synthetic flag and the year are repeated in several sections and
    // have to be changed together.
    year.input = {{"format", "TOLVEK_ETAX_INPUT_1"}, {"synthetic", true}, {"year", 2026}, {"export_ready", false},
                  {"profile_id", "LAB-bench"}, {"rules_revision", "18852"},
                  {"base", core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,
                      "regular_return":true,"shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16",
                      "other_income":0,"other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,
                      "family_deduction":0,"loss_carryforward":0,"separate_tax_income":0,
                      "special_tax_adjustments":0,"social_insurance_paid":0,"social_eligibility_confirmed":true,
                      "social_insurance_label":"国民健康保険","social_excluded_from_business_expenses":true})")},
                  {"details", details}, {"extra", extra}, {"business", Json::object()},
                  {"records_source", source}, {"review", review},
                  {"identity", core::parseJson(R"({"synthetic":true,"export_ready":false,"year":2026,
                      "procedure":"RKO0010","procedure_version":"26.0.0","it_version":"1.5","office_code":"01234",
                      "office_name":"Chikusa","user_id":"0000000000000000","name":"Sato Hanako",
                      "address":"Nagoya","creation_date":"2027-02-16","software":"Tolvek LAB","creator":"Sato"})")}};
    return year;
}

// Built on the first call and shared by all the benchmarks. It is const, so a benchmark that needs
// other values must copy first; a const lookup with [] also requires the key to exist, as it
// cannot insert one.
const Year& year() {
    static const Year built = buildYear();
    return built;
}

// The business map and the working sections as the entry hands them on.
struct Prepared {
    Json business;
    Json details;
    Json extra;
};

// Made once from copies, so erasing the two keys leaves the ledger inside year() as the adapter
// returned it. The parts are thus measured on the same figures as the whole entry.
const Prepared& prepared() {
    static const Prepared p = [] {
        const Year& y = year();
        Prepared out{y.ledger["business_input"], y.input["details"], y.input["extra"]};
        out.business.erase("year");
        out.business.erase("inventory_applicable");
        return out;
    }();
    return p;
}

void BM_IntegratedDeclaration(benchmark::State& state) {
    const Json& input = year().input;
    // One evaluation before the timing checks that the input goes all the way through. A refused
    // input could return early and give a flattering time, so the benchmark is reported as an
    // error with the issues in its message.
    const Json probe = etax::IntegratedDeclaration().evaluate(input);
    if (probe["calculation_complete"] != true || !probe.contains("paper_document")) {
        state.SkipWithError(probe["issues"].dump().c_str());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::IntegratedDeclaration().evaluate(input));
    }
}
BENCHMARK(BM_IntegratedDeclaration)->Unit(benchmark::kMillisecond);

void BM_PartReader(benchmark::State& state) {
    const Json& input = year().input;
    for (auto _ : state) {
        // Takes both arguments out of the request, the same values buildYear passed to the
        // adapter, so this is the reading cost for all 5,000 entries.
        benchmark::DoNotOptimize(etax::TolvekRecordsAdapter().read(input["records_source"], input["review"]));
    }
}
BENCHMARK(BM_PartReader)->Unit(benchmark::kMillisecond);

// Works on its own copy of the details, with social and dependents emptied, and prepares
// everything but the base lookup before the loop.
void BM_PartSecondLayer(benchmark::State& state) {
    const Prepared& p = prepared();
    Json details = p.details;
    details["social"] = Json::array();
    details["dependents"] = Json::array();
    Json expenses = details["expenses"];
    // The extra expenses are folded into misc to keep the total unchanged: with misc at 1,000 and
    // extras of 200 and 300, misc becomes 1,500. Each value must be numeric, because get throws on
    // other types.
    std::int64_t folded = expenses["misc"].get<std::int64_t>();
    for (const auto& item : p.extra["extra_expenses"].items()) folded += item.value().get<std::int64_t>();
    expenses["misc"] = folded;
    details["expenses"] = expenses;
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::ExpandedAnnualEngine().evaluate(p.business, year().input["base"], details, true));
    }
}
BENCHMARK(BM_PartSecondLayer)->Unit(benchmark::kMicrosecond);

void BM_PartCalculation(benchmark::State& state) {
    const Prepared& p = prepared();
    const Json& base = year().input["base"];
    // The same call as in the loop, made once untimed so that a refusal is reported instead of
    // measured. Keep the arguments of the two calls alike, or the check no longer vouches for what
    // is timed.
    const auto probe = etax::CombinedAnnualEngine().evaluate(p.business, base, p.details, p.extra, true, true, true, true);
    if (!probe.allowed()) state.SkipWithError(probe.issues().front().c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            etax::CombinedAnnualEngine().evaluate(p.business, base, p.details, p.extra, true, true, true, true));
    }
}
BENCHMARK(BM_PartCalculation)->Unit(benchmark::kMicrosecond);

void BM_PartPaperDocument(benchmark::State& state) {
    const Prepared& p = prepared();
    const Json& base = year().input["base"];
    // Parsed once outside the loop, so the time covers the writer alone and not the reading of the
    // identity.
    const etax::SyntheticIdentity identity = etax::SyntheticIdentity::parse(year().input["identity"]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(etax::CombinedXmlWriter::write(p.business, base, p.details, p.extra, identity, true,
                                                                true, true, true, false, nullptr, true));
    }
}
BENCHMARK(BM_PartPaperDocument)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
