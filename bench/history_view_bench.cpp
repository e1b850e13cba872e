// The history section over a book of a thousand and of fifty thousand
// entries: switching to it and its first paint, a change of the year shown,
// and the laying out of all its rows that follows in the background. Flat
// between the two books means the list pays only for the rows it shows.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "app/books/activities.h"
#include "app/books/classifications.h"
#include "app/home/ui/history_model.h"
#include "app/home/ui/history_view.h"
#include "app/home/ui/home_context.h"

namespace {

app::HomeBooks bigBook(std::size_t count) {
    const app::CategoryMap expenseKeys = app::categoriesFor(false);
    const app::CategoryMap incomeKeys = app::categoriesFor(true);
    const std::vector<app::Activity> activities = app::defaultActivities();
    std::vector<app::Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        app::Entry entry;
        entry.id = "lancamento-" + std::to_string(100000 + i) + ".json";
        entry.description = "Lançamento " + std::to_string(i);
        entry.isIncome = i % 4 == 0;
        entry.amount = static_cast<std::int64_t>(100 + i % 9000);
        // Newest first, over three years.
        entry.date = core::DateTime::local(2026 - static_cast<int>(3 * i / count), 12 - static_cast<int>(i % 12), 1);
        const app::CategoryMap& keys = entry.isIncome ? incomeKeys : expenseKeys;
        if (i % 7 != 0) entry.category = keys[i % keys.size()].first;
        if (i % 5 != 0) entry.activityId = activities[i % activities.size()].id;
        entry.cashMovement = i % 6 != 0;
        entries.push_back(std::move(entry));
    }
    app::HomeBooks books;
    books.entries = std::move(entries);
    return books;
}

// The home's sections in a stack, the history one of them, over the books.
struct Home {
    std::optional<app::Ledger> ledger;
    app::HomeBooks books;
    std::vector<app::Activity> activities = app::defaultActivities();
    app::HomeSelection selection;
    app::HomeContext context;
    QStackedWidget stack;
    QWidget dashboard;
    app::HistoryView* history;

    explicit Home(std::size_t count)
        : books(bigBook(count)),
          context(app::PageContext{&ledger, nullptr, {}}, books, activities, selection,
                  app::HomeContext::Hooks{[this](const app::HomeSelection& chosen) {
                                              selection = chosen;
                                              emit context.selectionChanged();
                                          },
                                          [this] { return selection.selectedYear.value_or(2026); },
                                          [] { return false; }, {}, {}, {}}) {
        selection.selectedYear = 2026;
        history = new app::HistoryView(context);
        stack.addWidget(&dashboard);
        stack.addWidget(history);
        stack.resize(900, 900);
        stack.show();
        if (!QTest::qWaitForWindowExposed(&stack)) std::abort();
    }
    ~Home() { stack.removeWidget(&dashboard); }

    // Until the scroll bar has stopped growing for pause milliseconds.
    int waitUntilStill(int pause) {
        QListView* list = history->list();
        int maximum = -1;
        while (list->verticalScrollBar()->maximum() != maximum) {
            maximum = list->verticalScrollBar()->maximum();
            QTest::qWait(pause);
        }
        return maximum;
    }
    void waitUntilHeight(int laidOut) {
        while (history->list()->verticalScrollBar()->maximum() != laidOut) QTest::qWait(1);
    }
};

void SwitchToHistoryAndPaint(benchmark::State& state) {
    Home home(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        home.stack.setCurrentIndex(0);
        QApplication::processEvents();
        state.ResumeTiming();
        app::HomeSelection selection = home.selection;
        selection.section = 1;
        home.context.setSelection(selection);
        home.stack.setCurrentWidget(home.history);
        benchmark::DoNotOptimize(home.history->list()->viewport()->grab().cacheKey());
    }
}
BENCHMARK(SwitchToHistoryAndPaint)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

void ChooseYearAndPaint(benchmark::State& state) {
    Home home(static_cast<std::size_t>(state.range(0)));
    home.stack.setCurrentWidget(home.history);
    int year = 2026;
    for (auto _ : state) {
        year = year == 2026 ? 2025 : 2026;
        app::HomeSelection selection = home.selection;
        selection.selectedYear = year;
        home.context.setSelection(selection);
        benchmark::DoNotOptimize(home.history->list()->viewport()->grab().cacheKey());
    }
}
BENCHMARK(ChooseYearAndPaint)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The UI-thread work after the first paint: every row measured for the
// scroll bar, in batches between events.
void LayOutAllRows(benchmark::State& state) {
    Home home(static_cast<std::size_t>(state.range(0)));
    home.stack.setCurrentWidget(home.history);
    app::HomeSelection selection = home.selection;
    selection.allYears = true;
    home.context.setSelection(selection);
    // The height of all rows, laid out once without a clock.
    const int laidOut = home.waitUntilStill(1000);
    for (auto _ : state) {
        emit home.context.booksChanged();
        home.waitUntilHeight(laidOut);
    }
    state.counters["rows"] = home.history->model()->rowCount();
    state.counters["height"] = home.history->list()->verticalScrollBar()->maximum();
}
BENCHMARK(LayOutAllRows)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The measuring as it was done before rows were measured by their shape:
// each row's texts made and laid out, for every row.
void Baseline_MeasureEveryRowByItsTexts(benchmark::State& state) {
    Home home(static_cast<std::size_t>(state.range(0)));
    app::HomeSelection selection = home.selection;
    selection.allYears = true;
    home.context.setSelection(selection);
    app::HistoryModel* model = home.history->model();
    app::HistoryDelegate delegate;
    const QRect rect(0, 0, home.history->list()->viewport()->width(), 0);
    const QFont font = home.history->list()->font();
    for (auto _ : state) {
        long long height = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            height += delegate.geometry(rect, model->rowText(row), font).height;
        }
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(Baseline_MeasureEveryRowByItsTexts)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
