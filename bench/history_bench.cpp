// The history's filtering and grouping over a large book: what the screen
// recomputes at every refresh and at every choice of a filter.
#include <benchmark/benchmark.h>

#include "app/books/activities.h"
#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "app/home/history_rules.h"

namespace {

// Builds a synthetic book and times the list, the two sets of filter options and the summary
// together, as one refresh. The entries vary by remainders of their index: one in four is income,
// one in seven has no category and one in five has no activity. The book and the activity map are
// made once, before the loop, and only read inside it.
std::vector<app::Entry> bigBook(std::size_t count) {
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
        // Years run from 2026 back to 2024. As 3 divides 12, the month fixes the year: 2026 holds
        // only January, April, July and October.
        entry.date = core::DateTime::local(2026 - static_cast<int>(i % 3), 1 + static_cast<int>(i % 12), 1);
        const app::CategoryMap& keys = entry.isIncome ? incomeKeys : expenseKeys;
        // The remainder needs a category list that isn't empty.
        if (i % 7 != 0) entry.category = keys[i % keys.size()].first;
        if (i % 5 != 0) entry.activityId = activities[i % activities.size()].id;
        entry.cashMovement = i % 6 != 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void HistoryListAndFilters(benchmark::State& state) {
    // Chosen before the book is built, so all that follows runs under one language.
    app::AppLanguage::select("pt");
    const std::vector<app::Entry> entries = bigBook(static_cast<std::size_t>(state.range(0)));
    const app::ActivityMap activities = [] {
        app::ActivityMap map;
        for (const app::Activity& a : app::defaultActivities()) map.emplace(a.id, a);
        return map;
    }();
    app::HomeSelection selection;
    // Matches the entries left without a category above, 7,143 of 50,000 before the year narrows
    // them.
    selection.categoryFilter = app::kUnclassified;
    for (auto _ : state) {
        const auto listed = app::listedEntries(entries, activities, selection, 2026, {});
        const auto activityOptions = app::activityFilterOptions(entries, activities);
        const auto keyOptions = app::categoryFilterOptions(entries);
        // Takes the list made in this same pass, so it has to come after listedEntries.
        const auto summary = app::historySummary(entries, listed, activities, selection, {});
        benchmark::DoNotOptimize(listed.data());
        benchmark::DoNotOptimize(activityOptions.data());
        benchmark::DoNotOptimize(keyOptions.data());
        benchmark::DoNotOptimize(summary.expenseTotal.data());
    }
}
BENCHMARK(HistoryListAndFilters)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
