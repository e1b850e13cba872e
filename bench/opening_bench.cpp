// The staged opening of a data folder of entries, and the reading of its
// entries alone, beside the bare cost of listing and reading the same files.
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
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

std::map<int, fs::path> folders;

const fs::path& folderOf(int count) {
    if (auto found = folders.find(count); found != folders.end()) return found->second;
    fs::path& root = folders[count];
    root = fs::temp_directory_path() / ("opening-bench-" + core::newRandomId());
    fs::create_directories(root);
    for (int i = 0; i < count; ++i) {
        app::Entry entry;
        entry.id = "lancamento-" + core::newRandomId() + ".json";
        entry.description = "Venda de peça número " + std::to_string(i);
        entry.amount = 1000 + i;
        entry.isIncome = i % 3 != 0;
        entry.date = core::DateTime::utc(2026, 1, 1 + i % 360, 3);
        entry.contact = "Cliente " + std::to_string(i % 250);
        entry.category = i % 3 != 0 ? "売上" : "仕入";
        core::Json record = app::newEntryRecord(entry);
        record["wifiRevision"] = 1;
        std::ofstream(root / entry.id, std::ios::binary) << core::compactJson(record);
    }
    return root;
}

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
void rawReadC(benchmark::State& state) {
    const fs::path& root = folderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::string text;
        for (const auto& item : fs::directory_iterator(root)) {
            const int fd = ::open(item.path().c_str(), O_RDONLY);
            struct stat info {};
            ::fstat(fd, &info);
            text.resize(static_cast<std::size_t>(info.st_size));
            bytes += static_cast<std::size_t>(::read(fd, text.data(), text.size()));
            ::close(fd);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void readEntries(benchmark::State& state) {
    const fs::path& root = folderOf(static_cast<int>(state.range(0)));
    const app::Ledger ledger(root);
    for (auto _ : state) benchmark::DoNotOptimize(ledger.readEntries().size());
}

void stagedOpening(benchmark::State& state) {
    const fs::path& root = folderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = app::openData([&] { return app::Ledger(root); }, [] { return std::string("pt-BR"); });
        if (!result.ledger) state.SkipWithError(result.diagnosticCode.c_str());
        benchmark::DoNotOptimize(result.books.entries.size());
    }
}

} // namespace

BENCHMARK(rawRead)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(rawReadC)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(readEntries)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(stagedOpening)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
