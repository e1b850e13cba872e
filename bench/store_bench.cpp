// Reading the books and backing them up, each beside the bare cost of reading
// the same files (list the folder, open and read every file).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "app/store/finance.h"
#include "app/store/backup_archive.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

std::string hexOf(std::uint64_t n) {
    char digits[33];
    std::snprintf(digits, sizeof digits, "%032llx", static_cast<unsigned long long>(n));
    return digits;
}

// A data folder of `count` entries (a tenth of them on credit with due dates,
// some with contacts and accounts) plus a few accounts and movements; built
// once per size and kept for the whole run.
std::map<int, fs::path> folders;

const fs::path& booksOf(int count) {
    auto found = folders.find(count);
    if (found != folders.end()) return found->second;
    const fs::path root = fs::temp_directory_path() / ("store-bench-" + std::to_string(count) + "-" + core::newRandomId());
    fs::create_directories(root);
    const auto put = [&](const std::string& name, const core::Json& record) {
        std::ofstream(root / name, std::ios::binary) << core::compactJson(record);
    };
    for (int a = 0; a < 8; ++a) {
        app::MoneyAccount account;
        account.id = "conta-" + hexOf(a) + ".json";
        account.name = "Conta " + std::to_string(a);
        account.openingDate = core::DateTime::local(2025, 1, 1);
        core::Json record = account.toJson();
        record["wifiRevision"] = 1;
        put(account.id, record);
    }
    for (int i = 0; i < count; ++i) {
        core::Json entry = {{"description", "Venda de mercadoria número " + std::to_string(i)},
                            {"usage", "commercial"},
                            {"contact", "Cliente " + std::to_string(i % 300)},
                            {"category", "売上"},
                            {"amount", 1000 + i},
                            {"isIncome", i % 3 != 0},
                            {"date", core::DateTime::utc(2025, 1, 1 + i % 700, 3).toIso8601String()},
                            {"accountId", "conta-" + hexOf(i % 8) + ".json"},
                            {"cashMovement", i % 10 != 0},
                            {"dueDates", i % 10 == 0 ? core::Json{"2026-02-10T00:00:00.000", "2026-03-10T00:00:00.000"}
                                                     : core::Json::array()},
                            {"reconciled", false},
                            {"wifiRevision", 1767225600000000 + i}};
        put("lancamento-" + hexOf(0x100000 + i) + ".json", entry);
        if (i % 10 == 0 && i % 20 == 0) {
            app::MoneyMovement movement;
            movement.id = "movimento-" + hexOf(i) + ".json";
            movement.accountId = "conta-" + hexOf(i % 8) + ".json";
            movement.entryId = "lancamento-" + hexOf(0x100000 + i) + ".json";
            movement.amount = 500;
            movement.date = core::DateTime::local(2026, 1, 15);
            core::Json record = movement.toJson();
            record["wifiRevision"] = 1;
            put(movement.id, record);
        }
    }
    return folders.emplace(count, root).first->second;
}

// The floor: list the folder and read every file whole.
void BM_RawRead(benchmark::State& state) {
    const fs::path& root = booksOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& item : fs::directory_iterator(root)) {
            std::FILE* file = std::fopen(item.path().string().c_str(), "rb");
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes += got;
            std::fclose(file);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReadEntries(benchmark::State& state) {
    app::Ledger ledger(booksOf(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(ledger.readEntries());
}

void BM_ReadFinance(benchmark::State& state) {
    app::Ledger ledger(booksOf(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(ledger.readFinance());
}

// What the home screen derives from a book it has read: the cash view and
// what is still open on every entry.
void BM_CashViewAndOpenAmounts(benchmark::State& state) {
    app::Ledger ledger(booksOf(static_cast<int>(state.range(0))));
    const app::FinanceBook book = ledger.readFinance();
    for (auto _ : state) {
        std::int64_t open = 0;
        for (const app::Entry& entry : book.entries()) open += book.remaining(entry);
        benchmark::DoNotOptimize(book.cashEntries().size());
        benchmark::DoNotOptimize(open);
    }
}

// What the backup page does before it saves the file (the plain form: the
// password's key derivation is a fixed cost of its own).
void BM_PlainBackup(benchmark::State& state) {
    app::Ledger ledger(booksOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const app::Ledger::RecordSet records = ledger.backupRecords();
        benchmark::DoNotOptimize(app::BackupArchive(core::DateTime::nowUtc(), records).encrypt(""));
    }
}

void BM_BackupRecords(benchmark::State& state) {
    app::Ledger ledger(booksOf(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(ledger.backupRecords());
}

void BM_VerifyBackupRecords(benchmark::State& state) {
    app::Ledger ledger(booksOf(static_cast<int>(state.range(0))));
    const app::Ledger::RecordSet records = ledger.backupRecords();
    for (auto _ : state) app::Ledger::verifyBackupRecords(records);
}

} // namespace

BENCHMARK(BM_RawRead)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntries)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFinance)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CashViewAndOpenAmounts)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBackup)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupRecords)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyBackupRecords)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    for (const auto& [count, root] : folders) fs::remove_all(root, ignored);
    return 0;
}
