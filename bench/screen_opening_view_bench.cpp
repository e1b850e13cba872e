// Every screen opened after the home, on realistic books (commercial and
// personal entries, settlements, transfers, 300 vehicles, 200 assets, five
// years; bench/support/realistic_books.h) of 20,000 and 100,000 entries.
// Home_Opening is the baseline of the same run: the home's own opening of
// the books (the worker's part, from the folder to the books and their
// derived lists). Each screen case opens its screen the way the home does,
// shown in a window of the program's width, and runs the event loop until
// it shows its figures and has painted them: the time column is until then,
// the counter stall_ms the longest the UI thread went without turning its
// event loop (a 1 ms heartbeat, as a user feels it), stall_cpu_ms the UI
// thread's CPU time within that stall, busiest_cpu_ms the most CPU time it
// spent between two turns (the figure that reads on a loaded machine, where
// a stall's wall time holds waits for a core), and the counter rss_mb
// the resident memory after the case. Every_Screen visits every screen in
// turn as the home's navigation does (one page at a time) and gives the
// resident memory, after the freed heap is handed back, at the home, after
// each screen is left (<screen>_mb) and after the walk (run it alone, for
// one size, so that no other case's books are held). Prepare_Keystroke is
// one key typed into the open Prepare screen. TOLVEK_STALL_TRACE=MS prints
// every stall longer than MS on the monotonic clock, to match a profile
// (perf record -k CLOCK_MONOTONIC) of the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include "app/assets/ui/assets_page.h"
#include "app/books/activities.h"
#include "app/books/ui/finance_page.h"
#include "app/declaration/declaration_books.h"
#include "app/declaration/ui/etax_declaration_page.h"
#include "app/home/home_books.h"
#include "app/home/ui/history_model.h"
#include "app/home/ui/history_view.h"
#include "app/home/ui/home_context.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/reports/ui/tax_preparation.h"
#include "app/store/ledger.h"
#include "app/store/ui/backup_page.h"
#include "app/store/ui/let_go.h"
#include "app/store/ui/page_context.h"
#include "app/sync/ui/sync_history_page.h"
#include "app/sync/ui/unified_sync.h"
#include "app/sync/ui/wifi_pairing_page.h"
#include "app/vehicles/ui/vehicles_page.h"
#include "bench/support/declaration_draft.h"
#include "bench/support/heartbeat.h"
#include "bench/support/realistic_books.h"

namespace {

namespace fs = std::filesystem;

// One folder per size under a memory-backed folder, written once per run,
// with a stored draft of the return for the declaration page.
struct Books {
    fs::path folder;
    std::optional<app::Ledger> ledger;
    app::HomeBooks books;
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
        folders.state = base / ("tolvek-screens-state-" + std::to_string(::getpid()));
        bench::useStateFolder(folders.state);
    }
    std::unique_ptr<Books>& slot = folders.held[size];
    if (!slot) {
        slot = std::make_unique<Books>();
        slot->folder = base / ("tolvek-screens-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        bench::writeRealisticBooks(slot->folder, size);
        slot->fiscal = std::make_shared<app::FiscalServices>(bench::localBackend());
        bench::storeDeclarationDraft(slot->folder, slot->fiscal);
        slot->ledger.emplace(slot->folder);
        slot->books = app::readBooks(*slot->ledger);
    }
    return *slot;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

using bench::Heartbeat;

template <class Done>
void turnUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The home's page area: a window of the program's width, shown, in which a
// screen is laid out, polished and painted as the user sees it.
class Window {
public:
    Window() {
        frame_.resize(1120, 900);
        layout_ = new QVBoxLayout(&frame_);
        layout_->setContentsMargins(0, 0, 0, 0);
        frame_.show();
    }
    template <class Page>
    Page& hold(Page& page) {
        layout_->addWidget(&page);
        return page;
    }
    // The turns that lay the screen out, then its first paint.
    void paint() {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(frame_.grab().cacheKey());
    }

private:
    QWidget frame_;
    QVBoxLayout* layout_ = nullptr;
};

// A dialog screen shown at the program's width, then painted.
void paintDialog(QDialog& dialog) {
    dialog.resize(1120, 900);
    dialog.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(dialog.grab().cacheKey());
}

struct Context {
    // The home reads its books again whenever the store changed (an opening
    // of the home saves the language, for one): so does the bench.
    explicit Context(Books& b) : books(b), runner(b.ledger, {}, {}) {
        if (b.ledger->changeMark() != b.books.mark) b.books = app::readBooks(*b.ledger);
    }
    // As the home hands it down: with the books it has read.
    app::PageContext page() {
        app::PageContext context{&books.ledger, &runner, {}, nullptr};
        context.knownFinance = [this] { return std::optional(app::MarkedFinance{books.books.mark, books.books.finance}); };
        return context;
    }
    // The runner's steps of the screen asked so far have run.
    void waitForRunner() {
        QCoreApplication::processEvents();
        turnUntil([this] { return !runner.busy(); });
    }
    Books& books;
    app::BackgroundRunner runner;
};

// The home's state as its own sections see it, over the books read.
struct HomeState {
    explicit HomeState(Context& context)
        : home(context.page(), context.books.books, activities, selection,
               app::HomeContext::Hooks{[this](const app::HomeSelection& chosen) {
                                           selection = chosen;
                                           emit home.selectionChanged();
                                       },
                                       [this] { return selection.selectedYear.value_or(2026); },
                                       [] { return false; }, {}, {}, {}}) {
        selection.selectedYear = 2026;
        selection.section = 1;
    }
    std::vector<app::Activity> activities = app::defaultActivities();
    app::HomeSelection selection;
    app::HomeContext home;
};

std::string activityOf(const app::Entry& e) { return e.activityId.value_or("Sem atividade ou item"); }
std::string categoryOf(const app::Entry& e) { return e.category.value_or("Sem classificação fiscal"); }

// The longest stall of a case's iterations: its wall time and the UI
// thread's CPU time within it, and the most CPU time the thread spent
// between two turns (under load, the figure that reads).
struct Stall {
    double wall = 0;
    double wallCpu = 0;
    double cpu = 0;
    void take(Heartbeat& heartbeat) {
        if (const double longest = heartbeat.longestMs(); longest > wall) {
            wall = longest;
            wallCpu = heartbeat.longestCpuMs();
        }
        cpu = std::max(cpu, heartbeat.busiestCpuMs());
    }
};

void report(benchmark::State& state, const Stall& stall) {
    state.counters["stall_ms"] = stall.wall;
    state.counters["stall_cpu_ms"] = stall.wallCpu;
    state.counters["busiest_cpu_ms"] = stall.cpu;
    state.counters["rss_mb"] = static_cast<double>(residentKb()) / 1024.0;
}

void Home_Opening(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app::OpeningResult opened =
            app::openData([&b] { return app::Ledger(b.folder); }, [] { return std::string("pt-BR"); });
        benchmark::DoNotOptimize(opened.books.entries.size());
    }
    report(state, {});
}

void Vehicles_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Window window;
        Heartbeat heartbeat;
        auto page = std::make_unique<app::VehiclesPage>(context.page(), std::function<void()>{});
        window.hold(*page);
        page->waitForReload();
        window.paint();
        benchmark::DoNotOptimize(page->vehicles().size());
        stall.take(heartbeat);
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, stall);
}

// A poll of the open page when nothing changed.
void Vehicles_Poll(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Window window;
    app::VehiclesPage page(context.page(), {});
    window.hold(page);
    page.waitForReload();
    window.paint();
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        page.reload();
        page.waitForReload();
        stall.take(heartbeat);
    }
    report(state, stall);
}

void Vehicles_Close(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    Window window;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<app::VehiclesPage>(context.page(), std::function<void()>{});
        window.hold(*page);
        page->waitForReload();
        window.paint();
        state.ResumeTiming();
        Heartbeat heartbeat;
        page.reset();
        QCoreApplication::processEvents();
        stall.take(heartbeat);
    }
    report(state, stall);
}

void Finance_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Window window;
        Heartbeat heartbeat;
        app::FinancePage page(context.page(), app::Usage::commercial);
        window.hold(page);
        page.setBook(b.books.finance);
        turnUntil([&] { return !page.showing(); });
        window.paint();
        stall.take(heartbeat);
    }
    report(state, stall);
}

// The tables, the reports and the statement, opened as the home opens them
// once the commercial cash list is known.
void Workspace_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(1)));
    const app::EntryList cash(app::commercialCashEntries(b.books.finance));
    const auto kind = static_cast<app::WorkspacePage>(state.range(0));
    Stall stall;
    for (auto _ : state) {
        Window window;
        Heartbeat heartbeat;
        app::ReportsWorkspace workspace(kind, app::commercialEntryList(b.books), activityOf, categoryOf, {},
                                        cash, b.books.assets, b.books.vehicles);
        window.hold(workspace);
        turnUntil([&] { return !workspace.working(); });
        window.paint();
        benchmark::DoNotOptimize(workspace.year());
        stall.take(heartbeat);
    }
    report(state, stall);
}

// The Prepare screen in the white return (range 0 = 0) or the blue one.
void Prepare_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(1)));
    Context context(b);
    const app::EntryList entries = app::commercialEntryList(b.books);
    const bool blue = state.range(0) != 0;
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        QDialog dialog;
        const auto page = std::make_unique<app::TaxPreparation>(dialog, entries, 2026, *b.books.business,
                                                                 context.page(), b.books.assets);
        (new QVBoxLayout(&dialog))->addWidget(page.get());
        paintDialog(dialog);
        turnUntil([&] { return !page->loading() && !page->busy(); });
        if (blue) {
            page->changePeriod(2026, app::TaxRegime::blue);
            turnUntil([&] { return !page->loading() && !page->busy(); });
        }
        paintDialog(dialog);
        stall.take(heartbeat);
    }
    report(state, stall);
}

// One key typed into a field of the open Prepare screen (the white return's
// first adjustment, or the blue return's opening capital), until the screen
// shows the figures that follow it, laid out and painted.
void Prepare_Keystroke(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(1)));
    Context context(b);
    const bool blue = state.range(0) != 0;
    QDialog dialog;
    app::TaxPreparation page(dialog, app::commercialEntryList(b.books), 2026, *b.books.business, context.page(),
                             b.books.assets);
    (new QVBoxLayout(&dialog))->addWidget(&page);
    paintDialog(dialog);
    const auto settle = [&] { turnUntil([&] { return !page.loading() && !page.busy(); }); };
    settle();
    if (blue) {
        page.changePeriod(2026, app::TaxRegime::blue);
        settle();
    }
    QLineEdit* field = nullptr;
    for (QLineEdit* candidate : page.findChildren<QLineEdit*>())
        if (candidate->objectName().startsWith(QStringLiteral("amount:")) &&
            (!blue || candidate->objectName().contains(QStringLiteral("元入金"))))
            field = candidate;
    if (!field) {
        state.SkipWithError("no amount field");
        return;
    }
    field->setFocus();
    paintDialog(dialog);
    Stall stall;
    int typed = 0;
    for (auto _ : state) {
        if (++typed % 8 == 0) {
            state.PauseTiming();
            field->clear();
            settle();
            state.ResumeTiming();
        }
        Heartbeat heartbeat;
        QTest::keyClick(field, static_cast<Qt::Key>(Qt::Key_1 + typed % 9));
        settle();
        // The turns that lay out and paint what changed.
        QCoreApplication::processEvents();
        stall.take(heartbeat);
    }
    report(state, stall);
}

void Assets_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Window window;
        Heartbeat heartbeat;
        app::AssetsPage page(context.page());
        window.hold(page);
        page.setData(b.books.assets, b.books.entries);
        turnUntil([&] { return page.report() != nullptr; });
        window.paint();
        stall.take(heartbeat);
    }
    report(state, stall);
}

void FiscalData_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Window window;
        Heartbeat heartbeat;
        app::FiscalDetails page(context.page(), 2026, app::fiscalDetailsYears(b.books), std::nullopt, std::nullopt, 0);
        window.hold(page);
        turnUntil([&] { return page.loaded() && !page.busy(); });
        window.paint();
        stall.take(heartbeat);
    }
    report(state, stall);
}

// The declaration page with the year's stored draft, until it shows its
// figures (the draft opened by the local backend, the books projected).
void openDeclaration(Books& b) {
    QDialog dialog;
    // As the home opens it: on the books it holds, read again only once the store changed.
    const app::HomeBooks& opened = b.books;
    auto books = std::make_shared<app::DeclarationBooksSource>(
        app::Ledger(b.folder), 2026,
        app::OpenedBooks{opened.mark, opened.business, opened.entries, opened.assets, opened.storedActivities});
    auto page = std::make_unique<app::EtaxDeclarationPage>(dialog, app::Ledger(b.folder), 2026, b.fiscal,
                                                           app::DeclarationEditors{}, false, &dialog,
                                                           app::ReviewOutput{}, std::move(books));
    (new QVBoxLayout(&dialog))->addWidget(page.get());
    paintDialog(dialog);
    turnUntil([&] { return page->idle() && page->state().body() == app::PageBody::ready; });
    paintDialog(dialog);
    page.reset();
}

void Declaration_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        openDeclaration(b);
        stall.take(heartbeat);
    }
    report(state, stall);
}

void openBackup(Context& context) {
    Window window;
    app::BackupPage page(context.page(), false);
    window.hold(page);
    context.waitForRunner();
    window.paint();
}

void Backup_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        openBackup(context);
        stall.take(heartbeat);
    }
    report(state, stall);
}

// The engine is the home's, started before the menu offers the screen.
void openPairing(app::sync::RazEvudo& engine) {
    app::sync::WifiPairingPage page(engine, "Oficina Benchmark", "commercial");
    paintDialog(page);
}

void Pairing_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    app::sync::RazEvudo engine(*b.ledger, true, "http://127.0.0.1:9");
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        openPairing(engine);
        stall.take(heartbeat);
    }
    report(state, stall);
}

// The versions kept by the sync, read on the runner.
void openKeptVersions(Context& context) {
    app::sync::SyncHistoryPage page(context.page());
    paintDialog(page);
    context.waitForRunner();
    paintDialog(page);
}

void KeptVersions_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        openKeptVersions(context);
        stall.take(heartbeat);
    }
    report(state, stall);
}

// The history section of the home, built and shown with the year's rows.
void openHistory(Context& context) {
    HomeState home(context);
    Window window;
    app::HistoryView history(home.home);
    window.hold(history);
    turnUntil([&] { return history.model()->rowCount() > 0; });
    window.paint();
}

void History_Open(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Context context(b);
    Stall stall;
    for (auto _ : state) {
        Heartbeat heartbeat;
        openHistory(context);
        stall.take(heartbeat);
    }
    report(state, stall);
}

double trimmedResidentMb() {
    app::returnFreedMemory();
    return static_cast<double>(residentKb()) / 1024.0;
}

// Every screen once, each closed before the next opens, as the home's
// navigation does; the memory at the home is taken after the books are
// read, the other after the walk, both with the freed heap handed back.
void Every_Screen(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    // The engine runs beside the home from its opening.
    app::sync::RazEvudo engine(*b.ledger, true, "http://127.0.0.1:9");
    const double home = trimmedResidentMb();
    double after = home;
    // The memory held after each screen, once what it let go of is gone:
    // which screen keeps what.
    std::vector<std::pair<std::string, double>> held;
    const auto left = [&held](const char* screen) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        held.emplace_back(screen, trimmedResidentMb());
    };
    for (auto _ : state) {
        held.clear();
        Context context(b);
        left("books");
        openHistory(context);
        left("history");
        {
            Window window;
            app::FinancePage page(context.page(), app::Usage::commercial);
            window.hold(page);
            page.setBook(b.books.finance);
            turnUntil([&] { return !page.showing(); });
            window.paint();
        }
        left("finance");
        {
            Window window;
            auto page = std::make_unique<app::VehiclesPage>(context.page(), std::function<void()>{});
            window.hold(*page);
            page->waitForReload();
            window.paint();
        }
        left("vehicles");
        {
            Window window;
            app::AssetsPage page(context.page());
            window.hold(page);
            page.setData(b.books.assets, b.books.entries);
            turnUntil([&] { return page.report() != nullptr; });
            window.paint();
        }
        left("assets");
        {
            const app::EntryList cash(app::commercialCashEntries(b.books.finance));
            for (int kind = 0; kind < 3; ++kind) {
                Window window;
                app::ReportsWorkspace workspace(static_cast<app::WorkspacePage>(kind),
                                                app::commercialEntryList(b.books), activityOf, categoryOf, {}, cash,
                                                b.books.assets, b.books.vehicles);
                window.hold(workspace);
                turnUntil([&] { return !workspace.working(); });
                window.paint();
            }
        }
        left("workspace");
        for (const app::TaxRegime regime : {app::TaxRegime::white, app::TaxRegime::blue}) {
            QDialog dialog;
            app::TaxPreparation page(dialog, app::commercialEntryList(b.books), 2026, *b.books.business,
                                     context.page(), b.books.assets);
            (new QVBoxLayout(&dialog))->addWidget(&page);
            paintDialog(dialog);
            turnUntil([&] { return !page.loading() && !page.busy(); });
            if (regime == app::TaxRegime::blue) {
                page.changePeriod(2026, regime);
                turnUntil([&] { return !page.loading() && !page.busy(); });
            }
            paintDialog(dialog);
        }
        left("prepare");
        {
            Window window;
            app::FiscalDetails page(context.page(), 2026, app::fiscalDetailsYears(b.books), std::nullopt,
                                    std::nullopt, 0);
            window.hold(page);
            turnUntil([&] { return page.loaded() && !page.busy(); });
            window.paint();
        }
        left("fiscal");
        openDeclaration(b);
        left("declaration");
        openBackup(context);
        left("backup");
        openPairing(engine);
        left("pairing");
        openKeptVersions(context);
        left("versions");
        after = held.back().second;
    }
    for (const auto& [screen, mb] : held) state.counters[screen + "_mb"] = mb;
    state.counters["home_mb"] = home;
    state.counters["after_mb"] = after;
    state.counters["ratio"] = after / home;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void pagesAndSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"page", "entries"})->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int size : {20000, 100000})
        for (int page : {0, 1, 2}) b->Args({page, size});
}

BENCHMARK(Home_Opening)->Apply(sizes);
BENCHMARK(Vehicles_Open)->Apply(sizes);
BENCHMARK(Vehicles_Poll)->Apply(sizes);
BENCHMARK(Vehicles_Close)->Apply(sizes);
BENCHMARK(Finance_Open)->Apply(sizes);
BENCHMARK(Workspace_Open)->Apply(pagesAndSizes);
BENCHMARK(Prepare_Open)
    ->ArgNames({"blue", "entries"})
    ->ArgsProduct({{0, 1}, {20000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Prepare_Keystroke)
    ->ArgNames({"blue", "entries"})
    ->ArgsProduct({{0, 1}, {20000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Assets_Open)->Apply(sizes);
BENCHMARK(FiscalData_Open)->Apply(sizes);
BENCHMARK(Declaration_Open)->Apply(sizes);
BENCHMARK(Backup_Open)->Apply(sizes);
BENCHMARK(Pairing_Open)->Apply(sizes);
BENCHMARK(KeptVersions_Open)->Apply(sizes);
BENCHMARK(History_Open)->Apply(sizes);
BENCHMARK(Every_Screen)->Apply(sizes)->Iterations(1);

} // namespace
