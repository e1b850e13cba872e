// The reports workspace's first paint over a large book: the page built and
// drawn once, against a baseline of the sums it shows (the annual table and
// the yearly statement) computed without any widget. The ratio shows what
// the screen adds to the arithmetic.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "app/assets/asset_report.h"
#include "app/books/classifications.h"
#include "app/reports/report_data.h"
#include "app/reports/ui/reports_workspace.h"

namespace {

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
        entry.date = core::DateTime::local(2026 - static_cast<int>(i % 3), 1 + static_cast<int>(i % 12),
                                           1 + static_cast<int>(i % 28));
        const app::CategoryMap& keys = entry.isIncome ? incomeKeys : expenseKeys;
        if (i % 7 != 0) entry.category = keys[i % keys.size()].first;
        if (i % 5 != 0) entry.activityId = "atividade-" + std::to_string(i % 9);
        entries.push_back(std::move(entry));
    }
    return entries;
}

const std::vector<app::Entry>& book() {
    static const std::vector<app::Entry> entries = bigBook(50000);
    return entries;
}

std::string activityOf(const app::Entry& e) { return e.activityId.value_or("Sem atividade ou item"); }
std::string categoryOf(const app::Entry& e) { return e.category.value_or("Sem classificação fiscal"); }

void Baseline_SumsOfTheYear(benchmark::State& state) {
    for (auto _ : state) {
        const app::AnnualTable table(book(), 2026, [](const app::Entry& e) {
            return e.isIncome ? activityOf(e) : categoryOf(e);
        });
        const app::AssetInventoryReport report({}, false, book(), 2026);
        const app::DeclarationSummary summary(report.fiscalEntries(book()), 2026, {});
        benchmark::DoNotOptimize(table.accumulatedBalance.data());
        auto result = summary.value(app::DeclarationLine::incomeResult);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(Baseline_SumsOfTheYear)->Unit(benchmark::kMillisecond);

void FirstPaint(benchmark::State& state) {
    const auto page = static_cast<app::WorkspacePage>(state.range(0));
    for (auto _ : state) {
        app::ReportsWorkspace workspace(page, book(), activityOf, categoryOf, {}, book());
        // The sums come from the page's worker; the UI thread waits in its event loop.
        while (workspace.working()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        workspace.resize(1280, 900);
        const QPixmap painted = workspace.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
    }
}
BENCHMARK(FirstPaint)->Arg(0)->Arg(1)->Arg(2)->ArgName("page")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
