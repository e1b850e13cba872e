// The declaration page's section dialogs opened as the page opens them (the
// editors over the page's projection of the year's books), on realistic
// books of 20,000 and 100,000 entries (bench/support/realistic_books.h) with
// the wages of twenty employees paid monthly: the rental section, the
// blue-return settings and the employees' wages. The time column is from the
// click until the dialog is laid out and painted; stall_ms is the longest the
// UI thread went without turning its event loop meanwhile. The baseline of
// the same run is a plain dialog of the same frame, opened and painted.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/section_editors.h"
#include "app/shell/ui/app_dialog.h"
#include "app/store/entry.h"
#include "bench/support/declaration_draft.h"
#include "bench/support/heartbeat.h"
#include "bench/support/realistic_books.h"

namespace {

namespace fs = std::filesystem;

// Twenty employees paid each month of 2026, booked as wages.
void writeWages(const fs::path& folder) {
    std::mt19937_64 rng(2026);
    for (int worker = 0; worker < 20; ++worker) {
        for (unsigned month = 1; month <= 12; ++month) {
            app::Entry wage;
            wage.id = "lancamento-" + bench::books_detail::hexId(rng) + ".json";
            wage.description = "Salário funcionário " + std::to_string(worker);
            wage.amount = 180000 + worker * 1000;
            wage.isIncome = false;
            wage.category = "給料賃金";
            wage.date = core::DateTime::utc(2026, month, 25, 3);
            wage.cashMovement = false;
            wage.dueDates = {wage.date};
            bench::books_detail::write(folder, wage.id, app::newEntryRecord(wage));
        }
    }
}

// The books' projection as the page holds it, with a blue draft.
struct Books {
    fs::path folder;
    core::Json draft;
    std::unique_ptr<app::EtaxLedgerProjection> projection;
};

struct Folders {
    std::map<int, std::unique_ptr<Books>> held;
    ~Folders() {
        std::error_code ignored;
        for (auto& [size, books] : held) fs::remove_all(books->folder, ignored);
    }
};

Books& booksOf(int size) {
    static Folders folders;
    std::unique_ptr<Books>& slot = folders.held[size];
    if (!slot) {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        slot = std::make_unique<Books>();
        slot->folder = base / ("tolvek-sections-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        bench::writeRealisticBooks(slot->folder, size);
        writeWages(slot->folder);
        slot->draft = bench::declarationDraft();
        slot->draft["input"]["extra"]["extensions2026"]["aoiro"] = core::Json::object();
        slot->projection = std::make_unique<app::EtaxLedgerProjection>(app::Ledger(slot->folder), 2026, slot->draft);
        slot->projection->load();
    }
    return *slot;
}

app::DeclarationEditorHost hostOf(Books& books, QWidget& parent) {
    app::DeclarationEditorHost host;
    host.parent = &parent;
    host.draft = [&books] { return books.draft; };
    host.projection = [&books] { return books.projection.get(); };
    host.save = [](core::Json, std::function<void(bool)> after) {
        if (after) after(true);
    };
    host.message = [](const std::string&, const std::string&) {};
    host.questionnaire = [](const std::vector<std::string>&) {};
    return host;
}

// Opens a dialog through open and measures until it is painted; the dialog
// is then cancelled, outside the time.
void measure(benchmark::State& state, const std::function<void(QWidget& parent)>& open) {
    QWidget parent;
    double stall = 0;
    bool shown = false;
    for (auto _ : state) {
        bench::Heartbeat heartbeat;
        QElapsedTimer clock;
        double painted = 0;
        auto* poll = new QTimer;
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, [poll, &painted, &clock, &shown] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            benchmark::DoNotOptimize(dialog->grab().cacheKey());
            painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            shown = true;
            dialog->reject();
        });
        poll->start();
        clock.start();
        open(parent);
        state.SetIterationTime(painted / 1e3);
        stall = std::max(stall, heartbeat.longestMs());
    }
    if (!shown) state.SkipWithError("the dialog never showed");
    state.counters["stall_ms"] = stall;
}

void Baseline_PlainDialog(benchmark::State& state) {
    measure(state, [](QWidget& parent) {
        app::showAppDialog(&parent, [](QDialog& dialog) -> QWidget* {
            auto* body = new QLabel("Imóveis alugados");
            return app::dialogContent(dialog, "Imóveis alugados", body, {});
        });
    });
}

void RentalSection(benchmark::State& state) {
    Books& books = booksOf(static_cast<int>(state.range(0)));
    measure(state, [&books](QWidget& parent) { app::editExtendedSection(hostOf(books, parent), "rental"); });
}

void BlueReturnSettings(benchmark::State& state) {
    Books& books = booksOf(static_cast<int>(state.range(0)));
    measure(state, [&books](QWidget& parent) { app::editAoiroRegime(hostOf(books, parent)); });
}

void EmployeeWages(benchmark::State& state) {
    Books& books = booksOf(static_cast<int>(state.range(0)));
    measure(state, [&books](QWidget& parent) { app::editWages(hostOf(books, parent)); });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

BENCHMARK(Baseline_PlainDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(RentalSection)->Apply(sizes);
BENCHMARK(BlueReturnSettings)->Apply(sizes);
BENCHMARK(EmployeeWages)->Apply(sizes);

} // namespace
