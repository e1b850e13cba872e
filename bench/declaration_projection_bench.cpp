// The declaration's projection of opened books into the engine input and its
// evaluation, against reading those same books from their data folder (one
// JSON file per record) in the same run: books of 5,000 and 100,000 entries
// of 2026. The projection's work should stay a small share of the reading
// and grow linearly with the entries.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/books/classifications.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "app/store/entry.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

std::string entryName(std::size_t i) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032zx", i + 1);
    return std::string("lancamento-") + hex + ".json";
}

// A data folder of count entries of 2026 over the official keys, with a
// business record; removed when the program ends.
class BookFolder {
public:
    explicit BookFolder(std::size_t count) : root_(fs::temp_directory_path() / ("projection-bench-" + core::newRandomId())) {
        fs::create_directories(root_);
        std::ofstream(root_ / "empresa.json") << R"({"name":"Oficina Bench","wifiRevision":1})";
        const app::CategoryMap expenseKeys = app::categoriesFor(false);
        for (std::size_t i = 0; i < count; ++i) {
            app::Entry entry;
            entry.description = "Lançamento " + std::to_string(i);
            entry.isIncome = i % 4 == 0;
            entry.amount = static_cast<std::int64_t>(100 + i % 9000);
            entry.date = core::DateTime::local(2026, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28), 12);
            entry.category = entry.isIncome ? "売上（収入）金額" : expenseKeys[1 + i % (expenseKeys.size() - 1)].first;
            if (i % 3 == 0 && !entry.isIncome) entry.businessPercent = 60;
            core::Json record = app::newEntryRecord(entry);
            record["wifiRevision"] = 1;
            std::ofstream(root_ / entryName(i)) << core::compactJson(record);
        }
    }
    ~BookFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// "per_entry": the time per entry of the books (seconds, "n" for ns), by the
// main thread's processor time: the figure to compare between 5,000 and
// 100,000 entries, which the machine's load moves least.
void perEntry(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const BookFolder& folderOf(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<BookFolder>> folders;
    auto& folder = folders[count];
    if (!folder) folder = std::make_unique<BookFolder>(count);
    return *folder;
}

core::Json draft() {
    return {{"scope_confirmed", true},
            {"input", app::newFiscalInput({{"opening_inventory", "0"}, {"closing_inventory", "0"},
                                           {"household_consumption", "0"}},
                                          "Oficina Bench", true)}};
}

void ReadingTheBooks(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<std::size_t>(state.range(0))).root());
    for (auto _ : state) {
        const app::DeclarationBooks books = app::readDeclarationBooks(ledger, 2026);
        benchmark::DoNotOptimize(books.entries.size());
    }
    perEntry(state);
}
BENCHMARK(ReadingTheBooks)->Arg(5'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void ProjectionOfOpenedBooks(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<std::size_t>(state.range(0))).root());
    const app::DeclarationBooks books = app::readDeclarationBooks(ledger, 2026);
    const core::Json stored = draft();
    for (auto _ : state) {
        app::EtaxLedgerProjection projection(ledger, 2026, stored);
        projection.load(books);
        benchmark::DoNotOptimize(projection.result());
    }
    perEntry(state);
}
BENCHMARK(ProjectionOfOpenedBooks)->Arg(5'000)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
