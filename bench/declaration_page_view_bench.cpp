// Opening the declaration page on realistic books of 5,000 and 100,000
// entries (bench/support/realistic_books.h), with a stored protected draft:
// the draft read and opened through the real local tax backend, the books
// projected and evaluated, and the page's first paint. The baseline of the
// same run is the projection alone (read, project, evaluate), without the
// draft files, the backend or the page. The time column is until the page
// shows its figures; the counter ui_thread_ms is the CPU time the UI thread
// spent meanwhile (everything else runs on workers), stall_ms the longest the
// UI thread went without turning its event loop.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/ui/etax_declaration_page.h"
#include "bench/support/declaration_draft.h"
#include "bench/support/heartbeat.h"
#include "bench/support/realistic_books.h"

namespace {

namespace fs = std::filesystem;

using bench::declarationDraft;

struct Books {
    fs::path folder;
    std::shared_ptr<app::FiscalServices> fiscal;
};

struct Folders {
    std::map<int, std::unique_ptr<Books>> held;
    fs::path state;
    ~Folders() {
        std::error_code ignored;
        for (auto& [size, books] : held) fs::remove_all(books->folder, ignored);
        if (!state.empty()) fs::remove_all(state, ignored);
    }
};

Books& booksOf(int size) {
    static Folders folders;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    if (folders.state.empty()) {
        folders.state = base / ("tolvek-page-state-" + std::to_string(::getpid()));
        bench::useStateFolder(folders.state);
    }
    std::unique_ptr<Books>& slot = folders.held[size];
    if (!slot) {
        slot = std::make_unique<Books>();
        slot->folder = base / ("tolvek-page-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        bench::writeRealisticBooks(slot->folder, size);
        slot->fiscal = std::make_shared<app::FiscalServices>(bench::localBackend());
        bench::storeDeclarationDraft(slot->folder, slot->fiscal);
    }
    return *slot;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

using bench::Heartbeat;

void Projection_Alone(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    const core::Json stored = declarationDraft();
    for (auto _ : state) {
        app::EtaxLedgerProjection projection(app::Ledger(b.folder), 2026, stored);
        projection.load();
        benchmark::DoNotOptimize(projection.result().has_value());
    }
}

// With beat 1 the heartbeat gives stall_ms; its 1 ms turns cost the UI
// thread time of their own, so ui_thread_ms is read from the run without it.
void Page_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    const bool beating = state.range(1) != 0;
    double ui = 0;
    double stall = 0;
    for (auto _ : state) {
        Heartbeat heartbeat;
        if (!beating) heartbeat.stop();
        const double start = threadCpuMs();
        QDialog dialog;
        dialog.resize(1000, 800);
        auto page = std::make_unique<app::EtaxDeclarationPage>(dialog, app::Ledger(b.folder), 2026, b.fiscal,
                                                               app::DeclarationEditors{}, false, &dialog);
        page->resize(1000, 800);
        dialog.show();
        while (!(page->idle() && page->state().body() == app::PageBody::ready))
            // Sleeps until the next event: a timed turn would spin and count
            // its own polling as the UI thread's work.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        page->grab(); // the first paint of the figures
        ui = std::max(ui, threadCpuMs() - start);
        stall = std::max(stall, heartbeat.longestMs());
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (beating) state.counters["stall_ms"] = stall;
    else state.counters["ui_thread_ms"] = ui;
}

// Closing the page once it shows its figures: the time column is the UI
// thread's own work of taking the page down (what it held freed, its
// workers let go), until the event loop turns again.
void Page_Close(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QDialog dialog;
        dialog.resize(1000, 800);
        auto page = std::make_unique<app::EtaxDeclarationPage>(dialog, app::Ledger(b.folder), 2026, b.fiscal,
                                                               app::DeclarationEditors{}, false, &dialog);
        dialog.show();
        while (!(page->idle() && page->state().body() == app::PageBody::ready))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        page->grab();
        state.ResumeTiming();
        page.reset();
        QCoreApplication::processEvents();
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Projection_Alone)->Apply(sizes);
BENCHMARK(Page_Close)->Apply(sizes);
BENCHMARK(Page_Open)
    ->ArgNames({"entries", "beat"})
    ->ArgsProduct({{5000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
