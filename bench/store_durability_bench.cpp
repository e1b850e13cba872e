// What making every commit durable costs, on the disk that holds the system's
// temporary folder (run it on a real disk, not a memory file system):
// - one addEntry (flushed file, rename, flushed folder) beside the bare
//   replacement without the folder flush;
// - a restore of 20,000 records (written unflushed, one sync of the whole
//   generation before the switch) beside writing the same records with one
//   flush each, and beside writing them with no flush at all.
// - files replaced together (a statement line's three files, a burst of 32
//   received records): one replacement after another as the store did, beside
//   the ways of flushing them as one batch — fsync of each temporary and one
//   folder flush, fdatasync of each, one syncfs of the file system, and the
//   store's DurableBatch (writeback of all started, then fdatasync of each).
// Read the ratios of each group against its first line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/store/file_lock.h"
#include "app/store/ledger.h"
#include "app/store/record_folder_batch.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRestoreSize = 20000;

fs::path freshFolder(const std::string& label) {
    const fs::path folder = fs::temp_directory_path() / ("durability-bench-" + label + "-" + core::newRandomId());
    fs::create_directories(folder);
    return folder;
}

app::Entry sampleEntry(int i) {
    app::Entry entry;
    entry.description = "Venda de mercadoria número " + std::to_string(i);
    entry.amount = 1000 + i;
    entry.isIncome = true;
    entry.date = core::DateTime::utc(2026, 3, 1, 3);
    return entry;
}

std::string entryText(int i) {
    return core::compactJson(core::Json{{"description", "Venda de mercadoria número " + std::to_string(i)},
                                        {"usage", "commercial"},
                                        {"amount", 1000 + i},
                                        {"isIncome", true},
                                        {"date", "2026-03-01T03:00:00.000Z"},
                                        {"accountId", nullptr},
                                        {"cashMovement", true},
                                        {"dueDates", core::Json::array()},
                                        {"reconciled", false},
                                        {"wifiRevision", 1}});
}

const app::RecordSet& restoreSet() {
    static const app::RecordSet records = [] {
        app::RecordSet set;
        for (int i = 0; i < kRestoreSize; ++i) {
            char digits[33];
            std::snprintf(digits, sizeof digits, "%032x", i);
            set.emplace_back("lancamento-" + std::string(digits) + ".json", entryText(i));
        }
        return set;
    }();
    return records;
}

// Baseline: the replacement as it was, flushed file and rename, no folder flush.
void BM_ReplaceWithoutFolderFlush(benchmark::State& state) {
    const fs::path folder = freshFolder("replace");
    const std::string text = entryText(1);
    for (auto _ : state) {
        const fs::path target = folder / ("lancamento-" + core::newRandomId() + ".json");
        fs::path temporary = target;
        temporary += "." + core::newRandomId() + ".tmp";
        app::writeFileDurably(temporary, text);
        fs::rename(temporary, target);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ReplaceWithoutFolderFlush)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_AddEntry(benchmark::State& state) {
    const fs::path folder = freshFolder("add");
    app::Ledger ledger(folder);
    int i = 0;
    for (auto _ : state) ledger.addEntry(sampleEntry(i++));
    fs::remove_all(folder);
}
BENCHMARK(BM_AddEntry)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Baseline: the generation written as it was, one flush per record.
void BM_WriteSetFlushingEachFile(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path folder = freshFolder("each");
        for (const auto& [name, text] : restoreSet()) app::writeFileDurably(folder / name, text);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WriteSetFlushingEachFile)->Unit(benchmark::kMillisecond)->Iterations(1);

// Floor: the same files with no flush at all (not durable).
void BM_WriteSetUnflushed(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path folder = freshFolder("none");
        for (const auto& [name, text] : restoreSet()) app::writeFileUnsynced(folder / name, text);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WriteSetUnflushed)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Restore20000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = freshFolder("restore");
        app::Ledger ledger(folder);
        const app::RecordSet expected = ledger.backupRecords();
        state.ResumeTiming();
        ledger.restoreRecords(restoreSet(), expected);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Files replaced together ---------------------------------------------

enum class Flush { eachFile, fsyncEach, fdatasyncEach, syncfs };

void writeTemporary(const fs::path& path, const std::string& text, Flush flush) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    if (flush == Flush::eachFile || flush == Flush::fsyncEach) ::fsync(fd);
    if (flush == Flush::fdatasyncEach) ::fdatasync(fd);
    ::close(fd);
}

void syncFolderOf(const fs::path& folder, bool wholeFileSystem) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (wholeFileSystem) ::syncfs(fd);
    ::fsync(fd);
    ::close(fd);
}

// Temporaries written (and flushed as `flush` says), renamed, folder flushed.
void replaceTogether(const fs::path& folder, const std::vector<std::string>& names, const std::string& text,
                     Flush flush) {
    for (const std::string& name : names) {
        writeTemporary(folder / (name + ".tmp"), text, flush);
        if (flush == Flush::eachFile) {
            fs::rename(folder / (name + ".tmp"), folder / name);
            syncFolderOf(folder, false);
        }
    }
    if (flush == Flush::eachFile) return;
    if (flush == Flush::syncfs) syncFolderOf(folder, true);
    for (const std::string& name : names) fs::rename(folder / (name + ".tmp"), folder / name);
    syncFolderOf(folder, false);
}

std::vector<std::string> recordNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("lancamento-" + core::newRandomId() + ".json");
    return names;
}

template <Flush flush>
void BM_ReplaceTogether(benchmark::State& state) {
    const fs::path folder = freshFolder("together");
    const std::vector<std::string> names = recordNames(static_cast<int>(state.range(0)));
    const std::string text = entryText(1);
    for (auto _ : state) replaceTogether(folder, names, text, flush);
    fs::remove_all(folder);
}

void BM_DurableBatch(benchmark::State& state) {
    const fs::path folder = freshFolder("batch");
    const std::vector<std::string> names = recordNames(static_cast<int>(state.range(0)));
    const std::string text = entryText(1);
    for (auto _ : state) {
        app::DurableBatch batch;
        for (const std::string& name : names) batch.put(folder / name, text);
        batch.commit();
    }
    fs::remove_all(folder);
}

// Baseline: one durable replacement after another.
BENCHMARK(BM_ReplaceTogether<Flush::eachFile>)->Arg(3)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTogether<Flush::fsyncEach>)->Arg(3)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTogether<Flush::fdatasyncEach>)->Arg(3)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTogether<Flush::syncfs>)->Arg(3)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableBatch)->Arg(3)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
