// The year report over a large asset book: what the Assets screen, the
// declaration and the reports build at every refresh. Assets with
// business/private conversions recalculate every year period by period, so
// the report of a book with histories is measured against the same book
// without them (the ratio is what matters).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"

namespace {

// The buffer holds exactly 32 digits and the closing null. The number is zero-padded hex: 26 with
// "bem-" gives "bem-", thirty zeros, then "1a.json".
std::string hexId(const char* prefix, std::size_t n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032zx", n);
    return std::string(prefix) + hex + ".json";
}

// Plain assets take these in turn by index modulo 6, so the order decides which method falls on
// which index.
const char* const kMethods[] = {"linear", "declining200", "pooled", "immediate", "manual", "none"};

// Builds the same assets on every run, all from the index. With histories, each even index gets
// two usage events and takes linear or declining200 in turn in place of its method from the cycle;
// odd indexes are the same in both books.
std::vector<app::FixedAsset> assetBook(std::size_t count, bool withHistories) {
    std::vector<app::FixedAsset> assets;
    assets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int year = 2017 + int(i % 10);
        // Months run from 1 to 9, so one leading zero always makes two digits: index 13 gives
        // "2020-05-05".
        const std::string date = std::to_string(year) + "-" + (i % 9 < 9 ? "0" : "") + std::to_string(1 + i % 9) + "-05";
        std::string method = kMethods[i % 6];
        if (withHistories && i % 2 == 0) method = i % 4 == 0 ? "linear" : "declining200";
        core::Json map{{"id", hexId("bem-", i)},
                       {"name", "Bem " + std::to_string(i)},
                       {"kind", method == "none" ? "land" : "computer"},
                       {"cost", method == "immediate" ? 90'000 : method == "pooled" ? 150'000 : 1'200'000},
                       {"purchaseDate", date},
                       {"useDate", date},
                       {"life", 5},
                       {"method", method},
                       {"confirmed", true},
                       {"purchaseEntryIds", {hexId("lancamento-", i)}}};
        if (method == "manual") {
            core::Json charges = core::Json::object();
            // One charge for each year from purchase to 2026, the year the reports below are built
            // for: a purchase in 2024 gets three.
            for (int y = year; y <= 2026; ++y) charges[std::to_string(y)] = 100'000;
            map["manualCharges"] = charges;
        }
        if (withHistories && i % 2 == 0) {
            // Purchases fall in September at the latest, so the November event always follows the
            // first use. Even indexes give the years 2017, 2019 and so on to 2025, so the return
            // in March of the next year comes no later than 2026, the year reported.
            map["usageEvents"] = {
                {{"date", std::to_string(year) + "-11-10"}, {"usage", "private"}, {"reason", "uso particular"}},
                {{"date", std::to_string(year + 1) + "-03-20"},
                 {"usage", "business"},
                 {"reason", "volta ao negócio"},
                 {"confirmed_private_reduction", 10'000},
                 {"private_reduction_reference", "laudo"}}};
        }
        assets.push_back(app::FixedAsset::fromJson(map));
    }
    return assets;
}

// Entry i has the id that asset i names in purchaseEntryIds, and the same year. The book must
// therefore be at least as long as the asset book: with 2,000 assets, the other 18,000 entries
// belong to none.
std::vector<app::Entry> entryBook(std::size_t count) {
    std::vector<app::Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        app::Entry e;
        e.id = hexId("lancamento-", i);
        e.description = "Lançamento " + std::to_string(i);
        // More than the dearest asset costs (1,200,000), so each purchase entry covers its asset.
        e.amount = 1'500'000;
        e.date = core::DateTime::local(2017 + int(i % 10), 1 + int(i % 12), 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Both books are made before the loop, so the time is that of building the report and reading its
// depreciation.
void run(benchmark::State& state, bool withHistories) {
    app::AppLanguage::select("pt");
    const auto assets = assetBook(std::size_t(state.range(0)), withHistories);
    const auto entries = entryBook(20'000);
    for (auto _ : state) {
        const app::AssetInventoryReport report(assets, false, entries, 2026);
        benchmark::DoNotOptimize(report.depreciation());
    }
}

// The report as the Assets screen builds it: the baseline is the same book
// without conversion histories.
void AssetReportPlainBook(benchmark::State& state) { run(state, false); }
void AssetReportWithHistories(benchmark::State& state) { run(state, true); }

// The statements' view of the 20,000 entries, against copying them.
void FiscalEntriesCopyBaseline(benchmark::State& state) {
    const auto entries = entryBook(20'000);
    for (auto _ : state) {
        std::vector<app::Entry> copy = entries;
        // Handing over the data pointer keeps the compiler from dropping the unused copy.
        benchmark::DoNotOptimize(copy.data());
    }
}

// The report is built once outside the loop, so only fiscalEntries is timed, over a book with
// histories.
void FiscalEntries(benchmark::State& state) {
    app::AppLanguage::select("pt");
    const auto assets = assetBook(std::size_t(state.range(0)), true);
    const auto entries = entryBook(20'000);
    const app::AssetInventoryReport report(assets, false, entries, 2026);
    for (auto _ : state) {
        const auto fiscal = report.fiscalEntries(entries);
        benchmark::DoNotOptimize(fiscal.data());
    }
}

// The argument is the number of assets, read as state.range(0). The copy baseline reads none and
// so is given none.
BENCHMARK(AssetReportPlainBook)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(AssetReportWithHistories)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FiscalEntriesCopyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(FiscalEntries)->Arg(2'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
