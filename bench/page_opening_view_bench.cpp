// Opening the assets page and the reports workspace over a large book, the
// way the home screen opens them: from the books it holds, to the page built
// (and, for the assets, its report shown). Beside each, the baseline: the
// same sums computed straight from the books, without any page. For the
// workspace, the CPU column is what ran on the UI thread (its sums are
// worked out on a worker), the time column until they are shown. The counter
// peak_mb is how far the peak resident memory rose above the books while the
// case ran (run one case per process for it to mean that case alone).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/assets/asset_report.h"
#include "app/assets/ui/assets_page.h"
#include "app/home/home_books.h"
#include "app/reports/report_data.h"
#include "app/reports/ui/reports_workspace.h"

namespace {

// 100,000 entries, a fifth of them on credit and settled, in four accounts.
const app::HomeBooks& books() {
    static const app::HomeBooks held = [] {
        std::vector<app::Entry> entries;
        std::vector<app::MoneyMovement> movements;
        constexpr int count = 100000;
        entries.reserve(count);
        for (int i = 0; i < count; ++i) {
            app::Entry entry;
            entry.id = "lancamento-" + std::to_string(10000000 + i) + std::string(24, 'a') + ".json";
            entry.description = (i % 2 ? "Venda número " : "Compra número ") + std::to_string(i);
            entry.amount = 500 + i % 300000;
            entry.isIncome = i % 2 == 1;
            entry.date = core::DateTime::local(2024 + i % 3, 1 + i % 12, 1 + i % 28, 10);
            entry.contact = "Cliente " + std::to_string(i % 500);
            entry.category = entry.isIncome ? "売上" : "仕入";
            const bool onCredit = i % 5 == 0;
            entry.cashMovement = !onCredit;
            if (onCredit) {
                entry.dueDates = {entry.date.addMicroseconds(30LL * 86400 * 1000000)};
                app::MoneyMovement paid;
                paid.id = "movimento-" + std::to_string(10000000 + i) + std::string(24, 'b') + ".json";
                paid.accountId = "conta-" + std::string(32, 'c') + ".json";
                paid.entryId = entry.id;
                paid.amount = entry.amount;
                paid.date = entry.date.addMicroseconds(20LL * 86400 * 1000000);
                paid.isIncome = entry.isIncome;
                movements.push_back(std::move(paid));
            } else {
                entry.accountId = "conta-" + std::string(32, 'c') + ".json";
            }
            entries.push_back(std::move(entry));
        }
        app::HomeBooks books;
        books.entries = app::EntryList(std::move(entries));
        books.finance = app::FinanceBook::sharing({}, std::move(movements), books.entries.shared());
        return books;
    }();
    return held;
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// Peak resident memory above the resident memory at the start, in MB.
class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
        start_ = statusKb("VmRSS:");
    }
    double mb() const { return static_cast<double>(statusKb("VmHWM:") - start_) / 1024.0; }

private:
    long start_ = 0;
};

std::string activityOf(const app::Entry& e) { return e.activityId.value_or("Sem atividade ou item"); }
std::string categoryOf(const app::Entry& e) { return e.category.value_or("Sem classificação fiscal"); }

void Baseline_AssetReport(benchmark::State& state) {
    books();
    const PeakMemory peak;
    for (auto _ : state) {
        const app::AssetInventoryReport report({}, false, books().entries, 2026);
        benchmark::DoNotOptimize(report.depreciation());
    }
    state.counters["peak_mb"] = peak.mb();
}
BENCHMARK(Baseline_AssetReport)->Unit(benchmark::kMillisecond);

void OpenAssetsPage(benchmark::State& state) {
    books();
    const PeakMemory peak;
    for (auto _ : state) {
        app::AssetsPage page(app::PageContext{});
        page.setData(books().assets, books().entries);
        page.waitForReport();
        benchmark::DoNotOptimize(page.report());
    }
    state.counters["peak_mb"] = peak.mb();
}
BENCHMARK(OpenAssetsPage)->Unit(benchmark::kMillisecond);

void Baseline_SumsOfTheYear(benchmark::State& state) {
    books();
    const PeakMemory peak;
    for (auto _ : state) {
        const app::AnnualTable table(books().entries, 2026, [](const app::Entry& e) {
            return e.isIncome ? activityOf(e) : categoryOf(e);
        });
        benchmark::DoNotOptimize(table.accumulatedBalance.data());
    }
    state.counters["peak_mb"] = peak.mb();
}
BENCHMARK(Baseline_SumsOfTheYear)->Unit(benchmark::kMillisecond);

// The workspace's sums arrive from its worker; the UI thread waits in its
// event loop meanwhile, so the CPU column is the UI thread's own work.
void showFigures(app::ReportsWorkspace& workspace) {
    while (workspace.working()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The first opening over books just read: the cash list built on a worker,
// then the page and its sums. Time is until the sums are shown, CPU the UI
// thread's part of it.
void OpenReportsWorkspace(benchmark::State& state) {
    books();
    const auto page = static_cast<app::WorkspacePage>(state.range(0));
    const PeakMemory peak;
    for (auto _ : state) {
        const app::HomeBooks& b = books();
        app::EntryList cash =
            std::async(std::launch::async, [&b] { return app::EntryList(app::commercialCashEntries(b.finance)); }).get();
        app::ReportsWorkspace workspace(page, app::commercialEntryList(b.entries), activityOf, categoryOf, {},
                                        std::move(cash), b.assets, b.vehicles);
        showFigures(workspace);
        benchmark::DoNotOptimize(workspace.year());
    }
    state.counters["peak_mb"] = peak.mb();
}
BENCHMARK(OpenReportsWorkspace)->Arg(0)->Arg(1)->Arg(2)->ArgName("page")->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening it again over the same books: the cash list is the one kept.
void OpenReportsWorkspaceAgain(benchmark::State& state) {
    const app::HomeBooks& b = books();
    const app::EntryList cash(app::commercialCashEntries(b.finance));
    const auto page = static_cast<app::WorkspacePage>(state.range(0));
    for (auto _ : state) {
        app::ReportsWorkspace workspace(page, app::commercialEntryList(b.entries), activityOf, categoryOf, {}, cash,
                                        b.assets, b.vehicles);
        showFigures(workspace);
        benchmark::DoNotOptimize(workspace.year());
    }
}
// A year's cash-flow report on the reports page (about 40,000 rows).
void GenerateYearReport(benchmark::State& state) {
    const app::HomeBooks& b = books();
    app::ReportsWorkspace workspace(app::WorkspacePage::reports, app::commercialEntryList(b.entries), activityOf,
                                    categoryOf, {}, app::EntryList(app::commercialCashEntries(b.finance)), b.assets,
                                    b.vehicles);
    showFigures(workspace);
    for (auto _ : state) {
        workspace.generate(app::ReportFilter{2025});
        showFigures(workspace);
        benchmark::DoNotOptimize(workspace.report()->size());
    }
}
BENCHMARK(GenerateYearReport)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(OpenReportsWorkspaceAgain)->Arg(0)->Arg(1)->Arg(2)->ArgName("page")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
