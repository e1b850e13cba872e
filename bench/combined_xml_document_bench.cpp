// The complete return document on a return with shares (a listed loss
// against dividends), an inherited annuity and medical receipts beside a
// white-return business. The baseline is the complete calculation alone,
// which the writer runs once itself, measured in the same run; compare the
// ratio.

#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"
#include "etax_lab/combined_annual.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/etax_structure.h"
#include "tests/etax_lab/combined_return_fixture.h"

namespace {

using core::Json;
using etax::testing::CombinedReturn;

// Parsed on the first call and kept in a function-local static, so the document loop, which asks
// for it in every iteration, pays for the parsing once and afterwards only gets a reference.
const etax::SyntheticIdentity& identity() {
    static const etax::SyntheticIdentity parsed = etax::SyntheticIdentity::parse(core::parseJson(
        R"({"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010","procedure_version":"26.0.0",
        "it_version":"1.5","office_code":"01234","office_name":"Kojimachi","user_id":"0000000000000000",
        "name":"Sato Hanako","address":"Chiyoda 1-1","creation_date":"2027-03-15","software":"Tolvek LAB",
        "creator":"Sato"})"));
    return parsed;
}

// Starts from the shared fixture and adds sections to its extra input. Both benchmarks build their
// return here, outside the timed loop, so their times differ by the writer's work and not by the
// data.
CombinedReturn richReturn() {
    CombinedReturn r = etax::testing::combinedReturn(3000000, 400000);
    r.extra["medical"] = etax::testing::medicalSection(Json::array({etax::testing::medicalReceipt("m1", 250000, 0)}));
    r.extra["medical_applicable"] = true;
    // The listed sale loses 200,000 (1,000,000 less 1,200,000), while the dividend leaves 130,000
    // after its debt interest (150,000 less 20,000): the loss is the larger of the two.
    r.extra["extensions2026"]["investments"] = core::parseJson(R"({"confirmed":true,
        "accounts":[{"id":"a1","broker":"Corretora Alfa","address":"Tóquio","account_kind":"withholding",
                     "certificate_confirmed":true,"proceeds":1000000,"cost":1200000}],
        "dividends":[{"id":"d1","year":2026,"certificate_confirmed":true,"listed":true,"separate_taxation":true,
                      "payer":"Empresa Beta","address":"Osaka","gross":150000,"debt_interest":20000}]})");
    // The annuity's figures agree with one another and must change together: 240 months are 20
    // years, and 20 payments of 120,000 make the contract total of 2,400,000. The one payment of
    // 2026 covers 12 months and equals the gross.
    r.extra["extensions2026"]["pensions"] = Json::array({core::parseJson(R"({"id":"p1","kind":"inherited",
        "payer":"Seguradora","address":"Tóquio","year":2026,"included_elsewhere":false,
        "social_excluded_from_other_claims":true,"contract_reference":"C-1","tax":0,"social":0,
        "inherited_right_confirmed":true,"certificate_confirmed":true,"gross":120000,"start_date":"2024-04-01",
        "annuity_kind":"fixed","contract_total":2400000,"contract_premiums_total":2000000,
        "premium_payment_total":2400000,"premium_allocation_confirmed":true,"inherited_calculation":"contract",
        "contract_terms_confirmed":true,"term_months":240,"inheritance_law":"new","inheritance_valuation":1277040,
        "payments":[{"date":"2026-04-01","months":12,"amount":120000}]})")});
    r.extra["extensions2026"]["birth"] = "1970-05-05";
    return r;
}

void BM_CompleteCalculation(benchmark::State& state) {
    const CombinedReturn r = richReturn();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            etax::CombinedAnnualEngine().evaluate(r.business, r.base, r.details, r.extra, true, true, true, true));
    }
}
BENCHMARK(BM_CompleteCalculation);

void BM_CompleteDocument(benchmark::State& state) {
    const CombinedReturn r = richReturn();
    const bool paperOnly = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The four true flags match those given to the engine in BM_CompleteCalculation; changing
        // them in one place only would make the ratio compare two different calculations.
        const std::string doc = etax::CombinedXmlWriter::write(r.business, r.base, r.details, r.extra, identity(),
                                                               true, true, true, true, false, nullptr, paperOnly);
        bytes = doc.size();
        benchmark::DoNotOptimize(doc.data());
    }
    // A plain counter, neither a rate nor an average: the size of the last document written.
    state.counters["document_bytes"] = static_cast<double>(bytes);
}
// Argument 0 writes with paperOnly false, 1 with it true; each is read against
// BM_CompleteCalculation.
BENCHMARK(BM_CompleteDocument)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
