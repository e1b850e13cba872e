// The home's books brought up to one vehicle operation, on realistic books
// of 20,000 and 100,000 entries (bench/support/realistic_books.h): what the
// operation's wait pays after the store's write, set against the whole
// re-read it replaces (Books_ReadWhole, same run). Books_Patch* time
// patchedBooks alone, from the books held before the write to the books
// shown after it (the write itself is outside the timing); the counter
// x_read is one patch over one whole re-read, to stay far below 1 and the
// same at both sizes when nothing in the patch is proportional to the book.
// Books_Views times the derived views worked out whole (what a patch must
// not do).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/home/books_patch.h"
#include "app/home/home_books.h"
#include "app/store/ledger.h"
#include "app/store/transaction_ahead.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "bench/support/realistic_books.h"
#include "core/civil_time.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
    std::map<int, fs::path> held;
    std::map<int, double> readMs;
    ~Folders() {
        app::transaction_ahead::waitIdle();
        std::error_code ignored;
        for (auto& [size, folder] : held) fs::remove_all(folder, ignored);
    }
};

Folders& folders() {
    static Folders all;
    return all;
}

const fs::path& folderOf(int size) {
    fs::path& slot = folders().held[size];
    if (slot.empty()) {
        slot = fs::temp_directory_path() / ("tolvek-books-patch-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        bench::writeRealisticBooks(slot, size, 500);
    }
    return slot;
}

double msOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One whole re-read of the books, timed once per size for the ratios.
double readMs(int size) {
    double& ms = folders().readMs[size];
    if (ms == 0) {
        app::Ledger ledger(folderOf(size));
        ms = msOf([&] { benchmark::DoNotOptimize(app::readBooks(ledger).entries.size()); });
    }
    return ms;
}

app::Vehicle newVehicle() {
    app::Vehicle vehicle;
    vehicle.id = app::VehicleLedger::newVehicleId();
    vehicle.name = "Corolla";
    vehicle.purpose = app::VehiclePurpose::resale;
    return vehicle;
}

app::Entry operationOf(const app::Vehicle& vehicle, const std::string& kind, std::int64_t amount) {
    app::Entry entry;
    entry.id = app::VehicleLedger::vehicleOperationId(vehicle.id, kind);
    entry.description = kind + " • " + vehicle.name;
    entry.amount = amount;
    entry.date = core::DateTime::local(2026, 3, 1, 10);
    entry.vehicleId = vehicle.id;
    entry.vehicleKind = kind;
    entry.vehicleStockCost = true;
    entry.category = "仕入金額";
    return entry;
}

// Each iteration writes (untimed) and patches the books held (timed); the
// patched books are held for the next one, as the home holds them.
void patchEach(benchmark::State& state, const std::function<std::optional<app::RecordSet>(app::Ledger&)>& write) {
    const int size = static_cast<int>(state.range(0));
    const double whole = readMs(size);
    app::Ledger ledger(folderOf(size));
    app::HomeBooks held = app::readBooks(ledger);
    double patchMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::optional<app::RecordSet> written = write(ledger);
        const std::string mark = ledger.changeMark();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::optional<app::HomeBooks> patched = app::patchedBooks(held, *written, ledger, mark);
        patchMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!patched) state.SkipWithError("the write was not patched");
        else held = std::move(*patched);
        state.ResumeTiming();
    }
    state.counters["x_read"] = patchMs / static_cast<double>(state.iterations()) / whole;
}

void Books_ReadWhole(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(app::readBooks(ledger).entries.size());
}

void Books_PatchPurchase(benchmark::State& state) {
    patchEach(state, [](app::Ledger& ledger) {
        const app::Vehicle car = newVehicle();
        return app::VehicleLedger(ledger).saveVehicleOperations({operationOf(car, "purchase", 900'000)}, {}, {car});
    });
}

void Books_PatchCost(benchmark::State& state) {
    const app::Vehicle car = newVehicle();
    {
        app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
        app::VehicleLedger(ledger).saveVehicleOperations({operationOf(car, "purchase", 900'000)}, {}, {car});
    }
    patchEach(state, [car](app::Ledger& ledger) {
        const app::Entry cost = operationOf(car, "cost", 30'000);
        return app::VehicleLedger(ledger).saveVehicleOperations({cost}, {}, {});
    });
}

void Books_Views(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
    app::HomeBooks books = app::readBooks(ledger);
    for (auto _ : state) {
        books.views.reset();
        benchmark::DoNotOptimize(app::homeViews(books));
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Books_ReadWhole)->Apply(sizes)->Iterations(2);
BENCHMARK(Books_Views)->Apply(sizes);
BENCHMARK(Books_PatchPurchase)->Apply(sizes);
BENCHMARK(Books_PatchCost)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
