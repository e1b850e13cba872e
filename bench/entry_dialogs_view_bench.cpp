// Opening the two dialogs that list a declaration line's entries, over a line
// of 100,000 purchases: the rubric dialog of the preparation screen and the
// value dialog of the on-screen form, each built, shown and painted once and
// closed. The baseline is the year's statement computed from the same books,
// which both dialogs stand on.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/reports/report_data.h"
#include "app/reports/ui/declaration_form.h"
#include "app/reports/ui/tax_preparation.h"

namespace {

const std::vector<app::Entry>& book() {
    static const std::vector<app::Entry> entries = [] {
        std::vector<app::Entry> held;
        constexpr int count = 100000;
        held.reserve(count + 1);
        for (int i = 0; i <= count; ++i) {
            app::Entry entry;
            entry.id = "lancamento-" + std::to_string(10000000 + i) + ".json";
            entry.isIncome = i == 0;
            entry.category = entry.isIncome ? "売上（収入）金額" : "仕入金額";
            entry.description = "Compra número " + std::to_string(i);
            entry.amount = 500 + i % 300000;
            entry.date = core::DateTime::local(2026, 1 + i % 12, 1 + i % 28, 10);
            held.push_back(std::move(entry));
        }
        return held;
    }();
    return entries;
}

// Paints the next modal dialog once it is shown, then closes it.
void closeNextDialogPainted(bool& closed) {
    auto* watch = new QTimer;
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, [watch, &closed] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        watch->stop();
        watch->deleteLater();
        const QPixmap painted = dialog->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        dialog->reject();
        closed = true;
    });
    watch->start();
}

void Baseline_StatementOfTheYear(benchmark::State& state) {
    book();
    for (auto _ : state) {
        const app::DeclarationSummary summary(book(), 2026, {});
        auto value = summary.value(app::DeclarationLine::purchases);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(Baseline_StatementOfTheYear)->Unit(benchmark::kMillisecond);

void OpenValueDialog(benchmark::State& state) {
    app::DeclarationForm form(app::DeclarationSummary(book(), 2026, {}));
    form.resize(1000, 900);
    form.show();
    for (auto _ : state) {
        bool closed = false;
        closeNextDialogPainted(closed);
        form.showValue(app::DeclarationLine::purchases);
        if (!closed) state.SkipWithError("the value dialog did not open");
    }
}
BENCHMARK(OpenValueDialog)->Unit(benchmark::kMillisecond);

void OpenRubricDialog(benchmark::State& state) {
    QDialog host;
    auto* screen = new app::TaxPreparation(host, book(), 2026, app::Business{"Oficina Sol"}, app::PageContext{}, {});
    (new QVBoxLayout(&host))->addWidget(screen);
    host.resize(1000, 900);
    host.show();
    QPushButton* purchases = nullptr;
    for (auto* row : screen->findChildren<QPushButton*>("preparation-line"))
        for (auto* label : row->findChildren<QLabel*>())
            if (label->text().endsWith(QString::fromUtf8("仕入金額"))) purchases = row;
    if (!purchases) {
        state.SkipWithError("no purchases line");
        return;
    }
    for (auto _ : state) {
        bool closed = false;
        purchases->click(); // the dialog opens on the next turn of the event loop
        closeNextDialogPainted(closed);
        while (!closed) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(OpenRubricDialog)->Unit(benchmark::kMillisecond);

} // namespace
