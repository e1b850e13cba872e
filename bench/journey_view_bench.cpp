// The heavy steps of the way to a 2026 return on big books, each set against
// `ledger -f J bal` over the same transactions (bench/support/ledger_journal.h),
// measured in the same case just before the step: opening the books (the
// home's worker reading them and handing them to the UI thread), opening the
// declaration page until it shows its figures, the review with its form
// pages ("Conferir declaração", then "Visualizar formulários" until the
// viewer is drawn), and "Salvar declaração em PDF" until the file is written.
// Realistic books (bench/support/realistic_books.h) of 20,000 and 100,000
// entries with a stored declaration draft. Counters: ledger_ms (the
// baseline's median), x_ledger (the step over it) and stall_ms, the longest
// the UI thread went without turning its event loop during the step.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/ui/etax_declaration_page.h"
#include "app/home/home_books.h"
#include "app/store/ledger.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/let_go.h"
#include "bench/support/heartbeat.h"
#include "bench/support/ledger_journal.h"
#include "bench/support/realistic_books.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

app::LocalBackendProgram backend() {
    app::LocalBackendProgram program;
    program.program = ETAX_BACKEND_PROGRAM;
    program.arguments = {"--one-request"};
    program.workingFolder = fs::path(ETAX_BACKEND_PROGRAM).parent_path();
    return program;
}

// The questionnaire answered for a business with stock counted at 0.
core::Json draft() {
    app::FiscalAnswers answers{{"name", "山本 太郎"}, {"address", "愛知県名古屋市中区栄1-1-1"}, {"birth", "1980-05-05"},
                               {"filing_date", "2027-02-20"}, {"opening_inventory", "0"}, {"closing_inventory", "0"},
                               {"household_consumption", "0"}};
    core::Json state = core::Json::object();
    state["input"] = app::newFiscalInput(answers, "Oficina Benchmark", true);
    state["scope_confirmed"] = true;
    return state;
}

// One data folder per size under a memory-backed folder, with its journal,
// written once per run; the tax backend's state folder is the run's own.
struct Books {
    fs::path folder;
    fs::path journal;
    std::shared_ptr<app::FiscalServices> fiscal;
};

struct Folders {
    std::map<int, std::unique_ptr<Books>> held;
    fs::path state;
    ~Folders() {
        std::error_code ignored;
        for (auto& [size, books] : held) {
            fs::remove_all(books->folder, ignored);
            fs::remove(books->journal, ignored);
        }
        if (!state.empty()) fs::remove_all(state, ignored);
    }
};

Books& booksOf(int size) {
    static Folders folders;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(size);
    if (folders.state.empty()) {
        folders.state = base / ("tolvek-journey-state-" + std::to_string(::getpid()));
        fs::create_directories(folders.state);
        setenv("XDG_STATE_HOME", folders.state.c_str(), 1);
    }
    std::unique_ptr<Books>& slot = folders.held[size];
    if (!slot) {
        slot = std::make_unique<Books>();
        slot->folder = base / ("tolvek-journey-" + tag);
        slot->journal = base / ("tolvek-journey-" + tag + ".ledger");
        bench::writeRealisticBooks(slot->folder, size);
        app::Ledger ledger(slot->folder);
        bench::writeLedgerJournal(slot->journal, app::readBooks(ledger).finance);
        slot->fiscal = std::make_shared<app::FiscalServices>(backend());
        app::DeclarationDrafts drafts(ledger, 2026, slot->fiscal->access);
        drafts.open();
        drafts.persist(draft());
    }
    return *slot;
}

template <class Done>
void turnUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Runs act once on the first modal dialog of that name that is shown. The
// program's dialogs run their own event loops, so the steps inside them are
// driven from the loop, as a user's clicks are.
void onDialog(const char* name, std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

void click(QWidget& parent, const char* name) {
    auto* button = parent.findChild<QAbstractButton*>(name);
    if (!button) throw std::runtime_error(std::string("no button ") + name);
    button->click();
}

// Each step is timed by hand (UseManualTime) right after its baseline; the
// ratio given is the worst of the iterations.
struct Figures {
    double ratio = 0;
    double ledger = 0;
    double stall = 0;

    void add(benchmark::State& state, double stepMs, double ledgerMs, double stallMs) {
        state.SetIterationTime(stepMs / 1e3);
        ratio = std::max(ratio, stepMs / ledgerMs);
        ledger = ledgerMs;
        stall = std::max(stall, stallMs);
    }
    void report(benchmark::State& state) const {
        state.counters["ledger_ms"] = ledger;
        state.counters["x_ledger"] = ratio;
        state.counters["stall_ms"] = stall;
    }
};

// The page of the year over the stored draft, shown with its figures.
struct OpenPage {
    explicit OpenPage(Books& b, app::ReviewOutput output = {}) {
        dialog.resize(1000, 800);
        page = std::make_unique<app::EtaxDeclarationPage>(dialog, app::Ledger(b.folder), 2026, b.fiscal,
                                                          app::DeclarationEditors{}, false, &dialog,
                                                          std::move(output));
        page->resize(1000, 800);
        dialog.show();
        turnUntil([this] { return page->idle() && page->state().body() == app::PageBody::ready; });
        page->grab();
    }
    ~OpenPage() {
        page.reset();
        QCoreApplication::processEvents();
    }
    QDialog dialog;
    std::unique_ptr<app::EtaxDeclarationPage> page;
};

void Ledger_Bal(benchmark::State& state) {
    const Books& b = booksOf(static_cast<int>(state.range(0)));
    for (auto _ : state) state.SetIterationTime(bench::ledgerBalMs(b.journal) / 1e3);
}

// The home's opening: the books read on a worker, then moved to the UI
// thread and the books they replace let go of on a worker.
void Open_Books(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    app::HomeBooks held;
    Figures figures;
    for (auto _ : state) {
        const double ledger = bench::medianLedgerBalMs(b.journal);
        const auto start = Clock::now();
        bench::Heartbeat heartbeat;
        app::LatestWork work;
        bool opened = false;
        work.start([folder = b.folder] { return app::openData([folder] { return app::Ledger(folder); },
                                                              [] { return std::string("pt-BR"); }); },
                   [&](app::OpeningResult result) {
                       app::letGoOnWorker(std::exchange(held, std::move(result.books)));
                       opened = true;
                   });
        turnUntil([&] { return opened; });
        figures.add(state, msSince(start), ledger, heartbeat.longestMs());
        benchmark::DoNotOptimize(held.entries.size());
    }
    figures.report(state);
}

void Declaration_Page(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Figures figures;
    for (auto _ : state) {
        const double ledger = bench::medianLedgerBalMs(b.journal);
        const auto start = Clock::now();
        bench::Heartbeat heartbeat;
        auto page = std::make_unique<OpenPage>(b);
        figures.add(state, msSince(start), ledger, heartbeat.longestMs());
        page.reset();
    }
    figures.report(state);
}

// From the page's "Conferir" to the form viewer drawn over the review.
void Review_With_Forms(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    Figures figures;
    for (auto _ : state) {
        const double ledger = bench::medianLedgerBalMs(b.journal);
        auto open = std::make_unique<OpenPage>(b);
        const auto start = Clock::now();
        bench::Heartbeat heartbeat;
        std::optional<double> ms;
        double stall = 0;
        onDialog("fiscal-review", [&](QDialog& review) {
            onDialog("graphic-viewer", [&](QDialog& viewer) {
                viewer.grab();
                ms = msSince(start);
                stall = heartbeat.longestMs();
                viewer.reject();
                review.reject();
            });
            click(review, "review-forms");
        });
        open->page->review();
        turnUntil([&] { return ms && open->page->idle(); });
        figures.add(state, *ms, ledger, stall);
        open.reset();
    }
    figures.report(state);
}

// From "Salvar declaração em PDF" in the review to the file written.
void Save_Pdf(benchmark::State& state) {
    Books& b = booksOf(static_cast<int>(state.range(0)));
    const fs::path file = b.folder.parent_path() / (b.folder.filename().string() + ".pdf");
    std::optional<Clock::time_point> saved;
    std::size_t bytes = 0;
    app::ReviewOutput output;
    output.save = [&](const QByteArray& pdf, const std::string&) {
        std::ofstream(file, std::ios::binary).write(pdf.constData(), pdf.size());
        bytes = static_cast<std::size_t>(pdf.size());
        saved = Clock::now();
        return true;
    };
    Figures figures;
    for (auto _ : state) {
        const double ledger = bench::medianLedgerBalMs(b.journal);
        auto open = std::make_unique<OpenPage>(b, output);
        saved.reset();
        std::optional<double> ms;
        double stall = 0;
        onDialog("fiscal-review", [&](QDialog& review) {
            const auto start = Clock::now();
            bench::Heartbeat heartbeat;
            click(review, "review-save-pdf");
            turnUntil([&] { return saved.has_value(); });
            ms = std::chrono::duration<double, std::milli>(*saved - start).count();
            stall = heartbeat.longestMs();
            review.reject();
        });
        open->page->review();
        turnUntil([&] { return ms && open->page->idle(); });
        figures.add(state, *ms, ledger, stall);
        open.reset();
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    state.counters["pdf_kb"] = static_cast<double>(bytes) / 1024.0;
    figures.report(state);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(Ledger_Bal)->Apply(sizes);
BENCHMARK(Open_Books)->Apply(sizes);
BENCHMARK(Declaration_Page)->Apply(sizes);
BENCHMARK(Review_With_Forms)->Apply(sizes);
BENCHMARK(Save_Pdf)->Apply(sizes);

} // namespace
