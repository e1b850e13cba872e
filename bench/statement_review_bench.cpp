// Confirming statement lines in the review of an import, over books of a
// thousand and of fifty thousand entries: a confirmation writes its records
// and follows them in the review's indexes, so it should cost the same in
// both. Beside it, what reading the books again after every line would cost.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/books/bank_csv.h"
#include "app/books/csv_import_review.h"
#include "app/books/csv_import_state.h"
#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

const std::string kBank = "conta-" + std::string(32, 'a') + ".json";

std::map<int, fs::path> folders;

// Entries of the bank account across 2025, a sixth of them sales on terms.
const fs::path& folderOf(int count) {
    if (auto found = folders.find(count); found != folders.end()) return found->second;
    fs::path& root = folders[count];
    root = fs::temp_directory_path() / ("statement-review-bench-" + core::newRandomId());
    fs::create_directories(root);
    app::Ledger ledger(root);
    ledger.saveAccount(app::MoneyAccount{kBank, "Banco", app::AccountKind::bank, app::Usage::commercial,
                                         core::DateTime::local(2024, 1, 1), 0, false, false, {}});
    for (int i = 0; i < count; ++i) {
        app::Entry entry;
        entry.id = "lancamento-" + core::newRandomId() + ".json";
        entry.description = "Compra número " + std::to_string(i);
        entry.amount = 1000 + i % 5000;
        entry.isIncome = i % 6 == 0;
        entry.cashMovement = i % 6 != 0;
        if (!entry.cashMovement) entry.dueDates = {core::DateTime::utc(2025, 12, 28, 3)};
        entry.accountId = kBank;
        entry.date = core::DateTime::utc(2025, 1 + i % 12, 1 + i % 28, 3);
        entry.category = entry.isIncome ? "売上（収入）金額" : "雑費";
        core::Json record = app::newEntryRecord(entry);
        record["wifiRevision"] = 1;
        std::ofstream(root / entry.id, std::ios::binary) << core::compactJson(record);
    }
    return root;
}

// Lines of 2026 that no entry matches, each confirmed as a new entry.
app::CsvImportState reviewOf(app::Ledger& ledger, int lines) {
    app::CsvImportState state;
    state.finance = ledger.readFinance();
    state.marks = ledger.readStatementMarks();
    state.accountId = kBank;
    state.fileHash = core::wifiFingerprint("extrato-" + core::newRandomId());
    state.table = app::CsvTable{{"Data", "Valor"}, {}};
    state.year = "2026";
    std::vector<app::StatementRow> rows;
    for (int i = 0; i < lines; ++i) {
        app::StatementRow row;
        row.line = i + 1;
        row.amount = 7 + i;
        row.date = core::DateTime::local(2026, 1 + i % 10, 1 + i % 28);
        row.description = "Loja " + std::to_string(i);
        row.transactionId = "T" + core::newRandomId();
        rows.push_back(std::move(row));
    }
    state.rows = std::move(rows);
    state.indexRows();
    state.sourceStored = true;
    ledger.saveImportSource(app::importSourceJson(state.fileHash, "extrato.csv", *state.table));
    state.advanceKnown();
    return state;
}

constexpr int kLinesPerRun = 200;

void ConfirmStatementLine(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
    app::CsvImportState review = reviewOf(ledger, kLinesPerRun);
    for (auto _ : state) {
        review.action = "new";
        app::confirmLine(review, ledger, {});
    }
    ledger.clearImportSession();
}
BENCHMARK(ConfirmStatementLine)->Arg(1000)->Arg(50000)->Iterations(kLinesPerRun)->Unit(benchmark::kMillisecond);

// What a confirmation cost when it read the books and the marks again.
void ReadBooksAndMarksAgain(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const app::FinanceBook book = ledger.readFinance();
        const std::vector<app::StatementMark> marks = ledger.readStatementMarks();
        benchmark::DoNotOptimize(book.entries().size() + marks.size());
    }
}
BENCHMARK(ReadBooksAndMarksAgain)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [count, root] : folders) fs::remove_all(root);
    return 0;
}
