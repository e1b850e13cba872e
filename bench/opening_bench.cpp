// The staged opening of a data folder of entries, and the reading of its
// entries alone, beside the bare cost of listing and reading the same files;
// likewise the money records (accounts and settlements) of a folder of them.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/home/home_books.h"
#include "app/store/entry.h"
#include "app/store/finance.h"
#include "core/crypto.h"
#include "core/json.h"
#include "host/heap_policy.h"

namespace {

namespace fs = std::filesystem;

// The generated folders, removed when the run ends.
struct Folders : std::map<int, fs::path> {
    // Uses the error_code form because an exception leaving a destructor would end the program; a
    // folder that cannot be deleted is simply left behind. The map's entries are still alive in
    // this body, since the base class is destroyed after it.
    ~Folders() {
        std::error_code ignored;
        for (const auto& [count, root] : *this) fs::remove_all(root, ignored);
    }
};

// Keyed by entry count. A std::map keeps its elements in place when others are added, so the
// references folderOf hands out stay valid for the whole run.
Folders folders;

// Writes the folder on the first call for a count and returns the same one afterwards. The
// benchmarks call it before their loops, so the writing is not timed and they all read identical
// files.
const fs::path& folderOf(int count) {
    if (auto found = folders.find(count); found != folders.end()) return found->second;
    fs::path& root = folders[count];
    // The random part keeps runs at the same time from sharing a folder.
    root = fs::temp_directory_path() / ("opening-bench-" + core::newRandomId());
    fs::create_directories(root);
    for (int i = 0; i < count; ++i) {
        app::Entry entry;
        entry.id = "lancamento-" + core::newRandomId() + ".json";
        entry.description = "Venda de peça número " + std::to_string(i);
        entry.amount = 1000 + i;
        // Two entries in three are income: entry 0 is a purchase, 1 and 2 are sales. The category
        // below repeats the test so that both fields agree.
        entry.isIncome = i % 3 != 0;
        entry.date = core::DateTime::utc(2026, 1, 1 + i % 360, 3);
        entry.contact = "Cliente " + std::to_string(i % 250);
        entry.category = i % 3 != 0 ? "売上" : "仕入";
        core::Json record = app::newEntryRecord(entry);
        record["wifiRevision"] = 1;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the next one is opened.
        std::ofstream(root / entry.id, std::ios::binary) << core::compactJson(record);
    }
    return root;
}

// Held apart from the other map because both kinds are asked for with the same counts; in one map,
// 20,000 money records would find the folder of 20,000 entries.
Folders moneyFolders;

// Four accounts and count settlements of entries, as the store writes them.
const fs::path& moneyFolderOf(int count) {
    if (auto found = moneyFolders.find(count); found != moneyFolders.end()) return found->second;
    fs::path& root = moneyFolders[count];
    root = fs::temp_directory_path() / ("opening-bench-money-" + core::newRandomId());
    fs::create_directories(root);
    std::vector<std::string> accounts;
    // The accounts come first because each movement below needs an existing account id.
    for (int i = 0; i < 4; ++i) {
        app::MoneyAccount account;
        account.id = "conta-" + core::newRandomId() + ".json";
        account.name = "Conta " + std::to_string(i);
        account.openingDate = core::DateTime::local(2025, 12, 31);
        account.opening = 500000;
        account.csvColumns = {{"date", "Data"}, {"amount", "Valor"}};
        core::Json record = account.toJson();
        record["wifiRevision"] = 1;
        std::ofstream(root / account.id, std::ios::binary) << core::compactJson(record);
        accounts.push_back(account.id);
    }
    for (int i = 0; i < count; ++i) {
        app::MoneyMovement movement;
        movement.id = "movimento-" + core::newRandomId() + ".json";
        // Deals the movements out in turn: movement 5 goes to account 1, and each account gets a
        // quarter of a count that divides by four.
        movement.accountId = accounts[static_cast<std::size_t>(i % 4)];
        // A fresh random id, so it matches no entry file in this folder.
        movement.entryId = "lancamento-" + core::newRandomId() + ".json";
        movement.amount = 1000 + i;
        movement.date = core::DateTime::utc(2026, 1, 1 + i % 360, 3);
        movement.isIncome = i % 3 != 0;
        core::Json record = movement.toJson();
        record["wifiRevision"] = 1;
        std::ofstream(root / movement.id, std::ios::binary) << core::compactJson(record);
    }
    return root;
}

// Reads each file through stream iterators, one character at a time, so it includes the cost of
// the C++ streams that readFolderC avoids.
void rawRead(benchmark::State& state) {
    const fs::path& root = folderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& item : fs::directory_iterator(root)) {
            std::ifstream in(item.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += text.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// The floor in plain system calls: list, then open, fstat, read, close.
void readFolderC(benchmark::State& state, const fs::path& root) {
    // The text buffer lives across the files of one pass, so it allocates again only when a file
    // exceeds its capacity. rawRead builds a new string for each file.
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::string text;
        for (const auto& item : fs::directory_iterator(root)) {
            const int fd = ::open(item.path().c_str(), O_RDONLY);
            struct stat info {};
            ::fstat(fd, &info);
            // The buffer must have its full size before the read, which writes straight into it
            // and cannot make it grow.
            text.resize(static_cast<std::size_t>(info.st_size));
            bytes += static_cast<std::size_t>(::read(fd, text.data(), text.size()));
            ::close(fd);
        }
        // Keeps the sum in use, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(bytes);
    }
}

void rawReadC(benchmark::State& state) { readFolderC(state, folderOf(static_cast<int>(state.range(0)))); }

void readEntries(benchmark::State& state) {
    const fs::path& root = folderOf(static_cast<int>(state.range(0)));
    // Made once outside the loop, unlike in stagedOpening, so only readEntries is timed, including
    // the release of the list it returns.
    const app::Ledger ledger(root);
    for (auto _ : state) benchmark::DoNotOptimize(ledger.readEntries().size());
}

void rawReadMoneyC(benchmark::State& state) { readFolderC(state, moneyFolderOf(static_cast<int>(state.range(0)))); }

// The accounts and movements alone: the entries are handed in.
void readMoneyRecords(benchmark::State& state) {
    const fs::path& root = moneyFolderOf(static_cast<int>(state.range(0)));
    app::Ledger ledger(root);
    // An empty list shared by all iterations, so no entries are loaded or copied during the
    // timing.
    const auto none = std::make_shared<const std::vector<app::Entry>>();
    for (auto _ : state) benchmark::DoNotOptimize(ledger.readFinanceSharing(none).movements().size());
}

// The same from the texts already read (as the opening reads them): the
// decoding alone.
void decodeMoneyRecords(benchmark::State& state) {
    const fs::path& root = moneyFolderOf(static_cast<int>(state.range(0)));
    // Taken once before the loop and reused by each iteration. The Ledger it comes from is a
    // temporary that is gone after this line.
    app::Ledger view = app::Ledger(root).readingView();
    const auto none = std::make_shared<const std::vector<app::Entry>>();
    for (auto _ : state) benchmark::DoNotOptimize(view.readFinanceSharing(none).movements().size());
}

void stagedOpening(benchmark::State& state) {
    const fs::path& root = folderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The Ledger is constructed inside the call, through the first callback, so its cost
        // counts in every iteration. The second callback supplies a fixed language, which keeps
        // the result independent of the machine's settings.
        auto result = app::openData([&] { return app::Ledger(root); }, [] { return std::string("pt-BR"); });
        if (!result.ledger) state.SkipWithError(result.diagnosticCode.c_str());
        benchmark::DoNotOptimize(result.books.entries.size());
    }
}

} // namespace

// The first benchmark to ask for a size also writes its folder, before its loop starts. Both sizes
// run for each reader, which shows whether the cost grows in step with the number of files.
BENCHMARK(rawRead)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(rawReadC)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(readEntries)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(rawReadMoneyC)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(readMoneyRecords)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeMoneyRecords)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(stagedOpening)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The opening runs with the program's own heap settings.
int main(int argc, char** argv) {
    // Comes before the library is initialized and before a benchmark allocates, so the whole run
    // is measured under the same heap settings. This is why main is written out here in place of
    // BENCHMARK_MAIN.
    host::returnFreedHeapTops();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; what is left over is an error, so a
    // mistyped flag stops the run before the folders are written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The generated folders are deleted after this return, when the two global maps are destroyed.
    return 0;
}
