// Decoding a large bank statement and mapping its rows, as the import does
// for a file of the largest accepted number of movements.
#include <string>

#include <benchmark/benchmark.h>

#include "app/books/bank_csv.h"

namespace {

// Rows alternate by i % 3: row 0 leaves the withdrawal empty and deposits 5000, while row 1
// becomes 2026/2/2,"コンビニ, 店舗1","1,101",,T1,備考. The commas inside quotes make the decoder honour
// quoting in both the text and the amount, and days stop at 28 so that each month has a valid
// date.
std::string statement(int rows) {
    std::string text = "\xEF\xBB\xBF" "取引日,摘要,出金金額,入金金額,取引番号,メモ\r\n";
    for (int i = 0; i < rows; ++i) {
        const int day = 1 + i % 28;
        text += "2026/" + std::to_string(1 + i % 12) + "/" + std::to_string(day) + ",\"コンビニ, 店舗" +
                std::to_string(i % 97) + "\"," + (i % 3 == 0 ? "" : "\"1," + std::to_string(100 + i % 900) + "\"") +
                "," + (i % 3 == 0 ? std::to_string(5000 + i) : "") + ",T" + std::to_string(i) + ",備考\r\n";
    }
    return text;
}

void DecodeAndMapStatement(benchmark::State& state) {
    // Built before the loop, so generating the text is not timed.
    const std::string bytes = statement(static_cast<int>(state.range(0)));
    const app::CodePageTable table;
    for (auto _ : state) {
        const app::CsvTable decoded = app::decodeCsvWork(bytes, table);
        const auto rows = app::mapCsvWork(decoded, decoded.suggestions(), 2026);
        benchmark::DoNotOptimize(rows.data());
    }
    // Throughput counts the raw bytes, BOM and header included.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodeAndMapStatement)->Arg(30'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
