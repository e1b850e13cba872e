// The blue-return dialog figures its preview (the rental and blue-return
// calculators over the working map) on every keystroke, on the UI thread.
// The baseline is the deep copy of the same map that every redraw makes
// anyway; the ratio says how much the preview adds to it, and the times say
// whether it stays well inside a 16 ms frame.
#include <benchmark/benchmark.h>

#include <string>

#include "app/sections/etax_aoiro_record.h"

namespace {

// A busy blue return: twelve family workers, individual assessments and
// five prior losses, with both balance sheets filled.
app::AoiroWorking working() {
    core::Json workers = core::Json::array();
    for (int i = 0; i < 12; ++i) {
        workers.push_back({{"id", "BLUE-" + std::to_string(i)}, {"name", "Pessoa " + std::to_string(i)},
                           {"birth", "1980-01-0" + std::to_string(1 + i % 9)}, {"relation", "子"}, {"months", 12},
                           {"salary", 1200000}, {"bonus", 100000}, {"notified_limit", 1300000}, {"withholding", 0},
                           {"same_household", true}, {"exclusive", true}, {"notification_filed", true},
                           {"reasonable_salary_confirmed", true}, {"already_in_expenses", false}});
    }
    core::Json assessments = core::Json::array();
    for (int i = 0; i < 20; ++i) {
        assessments.push_back({{"id", "DEBT-" + std::to_string(i)}, {"receivable", 100000},
                               {"secured_or_recoverable", 0}, {"statutory_limit", 50000}, {"requested", 50000},
                               {"reference", "Laudo"}, {"statutory_assessment_confirmed", true}});
    }
    core::Json losses = core::Json::array();
    for (int i = 0; i < 5; ++i) {
        losses.push_back({{"id", "BLUE-LOSS-" + std::to_string(i)}, {"year", 2023}, {"original_loss", 100000},
                          {"previously_used", 0}});
    }
    core::Json sheet{{"assets", {{"cash", 1000}}}, {"liabilities", {{"loans", 0}}}, {"capital", 1000}};
    const core::Json aoiro{{"deduction", 650000}, {"approval_confirmed", true}, {"business_activity", true},
                           {"rental_business_scale", false}, {"workers", workers},
                           {"provision", {{"mode", "individual"}, {"prior_reversal", 0}, {"assessments", assessments}}},
                           {"balance", {{"opening", sheet}, {"closing", sheet}}},
                           {"rental_balance", {{"opening", sheet}, {"closing", sheet}}}, {"prior_losses", losses}};
    return {core::Json::object(), aoiro, "650000"};
}

app::AoiroFigures figures() {
    app::AoiroFigures f;
    f.businessIncome = 30'000'000;
    f.hasBusiness = true;
    return f;
}

void BM_RedrawCopy(benchmark::State& state) {
    const app::AoiroWorking w = working();
    for (auto _ : state) benchmark::DoNotOptimize(core::Json::parse(w.aoiro.dump()));
}
BENCHMARK(BM_RedrawCopy);

void BM_Preview(benchmark::State& state) {
    const app::AoiroWorking w = working();
    const app::AoiroFigures f = figures();
    if (!app::aoiroPreview(w, f)) {
        state.SkipWithError("the preview refused the map");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(app::aoiroPreview(w, f));
}
BENCHMARK(BM_Preview);

} // namespace

BENCHMARK_MAIN();
