// The yearly statement and the annual table over a large book, against a
// baseline of one plain pass that reads each entry's local date and amount:
// the ratio shows what the classification and the vehicle stock add.
#include <benchmark/benchmark.h>

#include "app/books/classifications.h"
#include "app/reports/report_data.h"

namespace {

// Every field is derived from the index alone, so each run measures the same entries. Dates are
// not in order.
std::vector<app::Entry> bigBook(std::size_t count) {
    const app::CategoryMap expenseKeys = app::categoriesFor(false);
    const app::CategoryMap incomeKeys = app::categoriesFor(true);
    std::vector<app::Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        app::Entry entry;
        entry.id = "lancamento-" + std::to_string(100000 + i) + ".json";
        entry.description = "Lançamento " + std::to_string(i);
        entry.isIncome = i % 4 == 0;
        entry.amount = static_cast<std::int64_t>(100 + i % 9000);
        // Month and year are tied because 12 is a multiple of 3: the 2026 entries (i % 3 == 0)
        // fall only in months 1, 4, 7 and 10. Stopping at day 28 keeps every date valid.
        entry.date = core::DateTime::local(2026 - static_cast<int>(i % 3), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28));
        const app::CategoryMap& keys = entry.isIncome ? incomeKeys : expenseKeys;
        // Both category maps must be non-empty, or the modulo divides by zero. Every seventh entry
        // stays unclassified.
        if (i % 7 != 0) entry.category = keys[i % keys.size()].first;
        // The same i % 3 picks the year, so this covers exactly the 2026 expenses.
        if (i % 3 == 0 && !entry.isIncome) entry.businessPercent = 60;
        if (i % 50 == 0) {
            // With i a multiple of 50, i % 400 gives eight vehicle ids, each shared by many
            // entries.
            entry.vehicleId = "veiculo-" + std::to_string(10000000 + i % 400);
            entry.vehicleKind = i % 200 == 0 ? "sale" : "purchase";
            entry.vehicleStockCost = !entry.isIncome;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

const std::vector<app::Entry>& book() {
    // Built on the first call and kept until exit, so all three cases read the same entries.
    static const std::vector<app::Entry> entries = bigBook(50000);
    return entries;
}

void Baseline_LocalDatePass(benchmark::State& state) {
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& entry : book())
            if (entry.date.toLocal().year() == 2026) sum += entry.amount;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(Baseline_LocalDatePass)->Unit(benchmark::kMillisecond);

void DeclarationSummaryOfAYear(benchmark::State& state) {
    // Built outside the loop, so its cost is not timed.
    const app::ManualValues manual{{app::DeclarationLine::depreciation, 1000}};
    for (auto _ : state) {
        const app::DeclarationSummary summary(book(), 2026, manual);
        auto result = summary.value(app::DeclarationLine::incomeResult);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(DeclarationSummaryOfAYear)->Unit(benchmark::kMillisecond);

void AnnualTableOfAYear(benchmark::State& state) {
    for (auto _ : state) {
        // Entries without a category all get the same key.
        const app::AnnualTable table(book(), 2026, [](const app::Entry& e) { return e.category.value_or(""); });
        benchmark::DoNotOptimize(table.accumulatedBalance.data());
    }
}
BENCHMARK(AnnualTableOfAYear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
