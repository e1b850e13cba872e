// The declaration's pending items and the history's review reasons over a
// projection of 100,000 entries, against the cost of the projection itself
// (the baseline): both run on every refresh of the page and of a review, and
// the checks should add little to the projection they read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/etax_profile_input.h"
#include "app/i18n/app_language.h"

namespace {

constexpr std::size_t kEntries = 100'000;

std::string hexId(std::size_t n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032zx", n);
    return std::string("lancamento-") + hex + ".json";
}

// A year of a busy shop: sales, purchases, rent and wages, with every
// twentieth entry left without classification (so every rule has work).
app::DeclarationBooks books() {
    app::DeclarationBooks books;
    books.business = app::Business{"Oficina Sol", std::nullopt, app::Usage::commercial};
    const char* const keys[] = {"売上（収入）金額", "仕入金額", "地代家賃", "給料賃金", "消耗品費", "賃貸料"};
    std::vector<app::Entry> entries;
    entries.reserve(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i) {
        app::Entry e;
        e.id = hexId(i);
        e.description = "Lançamento " + std::to_string(i);
        const std::size_t kind = i % 6;
        e.isIncome = kind == 0 || kind == 5;
        e.amount = 1'000 + std::int64_t(i % 97) * 10;
        if (i % 20 != 7) e.category = keys[kind];
        e.date = core::DateTime::local(2026, 1 + int(i % 12), 1 + int(i % 28), 12);
        entries.push_back(std::move(e));
    }
    books.entries = app::EntryList(std::move(entries));
    return books;
}

const app::DeclarationBooks& sharedBooks() {
    static const app::DeclarationBooks shared = books();
    return shared;
}

core::Json draft() {
    core::Json input = app::newFiscalInput({}, "Oficina Sol", true);
    input["profile"]["rents"] = {{{"payee", "Imobiliária"}, {"payments", core::Json::array()}}};
    return {{"input", std::move(input)}, {"scope_confirmed", true}};
}

app::EtaxLedgerProjection loaded() {
    app::EtaxLedgerProjection projection(app::Ledger("/nonexistent-pending-bench"), 2026, draft());
    projection.load(sharedBooks());
    return projection;
}

void Baseline_ProjectionLoad(benchmark::State& state) {
    app::AppLanguage::select("pt");
    sharedBooks();
    for (auto _ : state) {
        auto projection = loaded();
        benchmark::DoNotOptimize(projection.issues().size());
    }
}
BENCHMARK(Baseline_ProjectionLoad)->Unit(benchmark::kMillisecond);

void PendingItemsAndReviewReasons(benchmark::State& state) {
    app::AppLanguage::select("pt");
    const auto projection = loaded();
    const core::Json page = draft();
    for (auto _ : state) {
        auto items = app::pendingItems(app::pendingFactsOf(projection, true, false), page);
        auto reasons = app::reviewReasons(projection);
        auto urgent = app::urgentReviewIds(projection);
        benchmark::DoNotOptimize(items.size() + reasons.size() + urgent.size());
    }
}
BENCHMARK(PendingItemsAndReviewReasons)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
