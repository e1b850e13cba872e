// The part of a statement import that runs on the UI thread between the
// workers, for a file of the largest accepted number of movements: taking
// the decoded file over, indexing its lines and building the progress
// record that every delayed save writes.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/books/bank_csv.h"
#include "app/books/csv_import_flow.h"
#include "app/books/csv_import_state.h"

namespace {

app::CsvTable statementTable(int rows) {
    app::CsvTable table;
    table.headers = {"取引日", "摘要", "出金金額", "入金金額", "取引番号"};
    for (int i = 0; i < rows; ++i) {
        table.rows.push_back({"2026/" + std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28),
                              "コンビニ 店舗" + std::to_string(i % 97), std::to_string(100 + i % 900), "",
                              "T" + std::to_string(i)});
    }
    return table;
}

void TakeOverChosenFile(benchmark::State& state) {
    const app::CsvTable table = statementTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app::CsvImportState import;
        app::applyChosenFile(import, app::ChosenStatement{table, std::string(64, 'a'), "extrato.csv"});
        benchmark::DoNotOptimize(import.columns.data());
    }
}
BENCHMARK(TakeOverChosenFile)->Arg(30'000)->Unit(benchmark::kMillisecond);

void IndexLinesAndBuildProgress(benchmark::State& state) {
    const app::CsvTable table = statementTable(static_cast<int>(state.range(0)));
    app::CsvImportState import;
    import.year = "2026";
    app::applyChosenFile(import, app::ChosenStatement{table, std::string(64, 'a'), "extrato.csv"});
    import.rows = app::mapCsvWork(table, import.columns, 2026);
    for (auto _ : state) {
        import.indexRows();
        const core::Json progress = import.progress();
        benchmark::DoNotOptimize(progress.size());
    }
}
BENCHMARK(IndexLinesAndBuildProgress)->Arg(30'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
