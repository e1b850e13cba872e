// Vehicle operations on realistic books (bench/support/realistic_books.h:
// commercial and personal entries, settlements, transfers, 300 vehicles,
// 200 assets) of 20,000 and 100,000 entries, in a data folder on the disk
// (every flush is paid). Home_Opening is the baseline of the same run: the
// home's opening of the same books. An operation is timed until it answers,
// from the work folder that the vehicle page prepares when it opens; the
// counter per_op_ms is one operation's time in milliseconds (the library
// prints an inverted rate with an "s" after it: read it as ms), to be the
// same at both sizes. held_over_book is what the process holds after the
// operations beyond what it held before the first one was prepared, over
// the size of the book's record files: near 0 when no copy of the book is
// kept (the work folder's links and the record index only), 1 or more when
// the records' texts are.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include <benchmark/benchmark.h>

#include "app/home/home_books.h"
#include "app/store/ledger.h"
#include "app/store/transaction_ahead.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "bench/support/realistic_books.h"
#include "core/civil_time.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
    std::map<int, fs::path> held;
    ~Folders() {
        app::transaction_ahead::waitIdle();
        std::error_code ignored;
        for (auto& [size, folder] : held) fs::remove_all(folder, ignored);
    }
};

const fs::path& folderOf(int size) {
    static Folders folders;
    fs::path& slot = folders.held[size];
    if (slot.empty()) {
        slot = fs::temp_directory_path() / ("tolvek-vehicle-ops-" + std::to_string(::getpid()) + "-" + std::to_string(size));
        bench::writeRealisticBooks(slot, size);
    }
    return slot;
}

// Resident memory in bytes, after free memory went back to the system.
double residentBytes() {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    double size = 0;
    double resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double bookBytes(const fs::path& folder) {
    double bytes = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.is_regular_file()) bytes += static_cast<double>(item.file_size());
    }
    return bytes;
}

// As the vehicle page does when it opens: the work folder of the first
// operation is prepared in the background, outside the timing.
app::Ledger preparedLedger(int size) {
    app::Ledger ledger(folderOf(size));
    app::transaction_ahead::prepareAhead(ledger.root());
    app::transaction_ahead::waitIdle();
    return ledger;
}

app::Vehicle newVehicle(app::VehiclePurpose purpose) {
    app::Vehicle vehicle;
    vehicle.id = app::VehicleLedger::newVehicleId();
    vehicle.name = "Corolla";
    vehicle.purpose = purpose;
    return vehicle;
}

void Home_Opening(benchmark::State& state) {
    const fs::path folder = folderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app::OpeningResult opened = app::openData([&] { return app::Ledger(folder); }, [] { return std::string("pt-BR"); });
        benchmark::DoNotOptimize(opened.books.entries.size());
    }
}

void Vehicle_Purchase(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::VehicleLedger book(ledger);
    for (auto _ : state) {
        const app::Vehicle vehicle = newVehicle(app::VehiclePurpose::resale);
        app::Entry purchase;
        purchase.id = app::VehicleLedger::vehicleOperationId(vehicle.id, "purchase");
        purchase.description = "Compra • Corolla";
        purchase.amount = 900'000;
        purchase.date = core::DateTime::local(2026, 3, 1, 10);
        purchase.vehicleId = vehicle.id;
        purchase.vehicleKind = "purchase";
        purchase.vehicleStockCost = true;
        purchase.category = "仕入金額";
        book.saveVehicleOperations({purchase}, {}, {vehicle});
    }
    state.counters["held_over_book"] = (residentBytes() - before) / bookBytes(ledger.directory());
    state.counters["per_op_ms"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Two operations per iteration: the change, then its undo.
void Vehicle_PurposeChangeAndUndo(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::VehicleLifecycle life(ledger);
    const app::Vehicle mine = newVehicle(app::VehiclePurpose::personal);
    app::VehicleLedger(ledger).saveVehicle(mine);
    for (auto _ : state) {
        life.changeVehiclePurpose(mine, app::VehiclePurpose::resale, core::DateTime::local(2026, 6, 1), 300'000, "");
        state.PauseTiming();
        const app::Vehicle changed = app::Vehicle::fromJson(app::RecordFolder::readRecord(ledger.file(mine.id)));
        state.ResumeTiming();
        life.undoVehiclePurpose(changed);
    }
    state.counters["held_over_book"] = (residentBytes() - before) / bookBytes(ledger.directory());
    state.counters["per_op_ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2 / 1000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Home_Opening)->Apply(sizes);
BENCHMARK(Vehicle_Purchase)->Apply(sizes);
BENCHMARK(Vehicle_PurposeChangeAndUndo)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
