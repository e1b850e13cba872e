// Every vehicle operation the vehicle page offers, on realistic books
// (bench/support/realistic_books.h: commercial and personal entries,
// settlements, transfers, 300 vehicles, 200 assets) of 20,000 and 100,000
// entries, in a data folder on the disk (every flush is paid). The baselines
// of the same run: Record_ReadOne reads one record, Record_WriteOne writes
// one durably, Home_Opening opens the home on the same books. An operation
// is timed until it answers, from the work folder that the vehicle page
// prepares when it opens; where an operation is undone to be repeated, the
// undo is outside the timing (Vehicle_Undo times one undo alone). The
// counter per_op_ms is one operation's time in milliseconds (the library
// prints an inverted rate with an "s" after it: read it as ms), to be the
// same at both sizes; the CPU column is the benchmark thread's own time.
// held_over_book is what the process holds after the operations beyond what
// it held before the first one was prepared, over the size of the book's
// record files: near 0 when no copy of the book is kept (the work folder's
// links and the record index only), 1 or more when the records' texts are.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include <benchmark/benchmark.h>

#include "app/home/home_books.h"
#include "app/store/fixed_asset.h"
#include "app/store/ledger.h"
#include "app/store/transaction_ahead.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "bench/support/realistic_books.h"
#include "core/civil_time.h"
#include "core/crypto.h"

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

// A vehicle record as stored now.
app::Vehicle reread(const app::Ledger& ledger, const std::string& id) {
    return app::Vehicle::fromJson(app::RecordFolder::readRecord(ledger.file(id)));
}

core::CivilDate civil(int y, unsigned m, unsigned d) {
    return core::CivilDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

app::FixedAsset assetOf(const app::Vehicle& vehicle, std::int64_t cost) {
    app::FixedAsset asset;
    asset.id = app::Ledger::newAssetId();
    asset.name = vehicle.name;
    asset.kind = "car";
    asset.cost = cost;
    asset.purchaseDate = civil(2026, 2, 1);
    asset.useDate = civil(2026, 2, 1);
    asset.life = 6;
    return asset;
}

app::Entry purchaseOf(const app::Vehicle& vehicle, std::int64_t amount, const core::DateTime& date) {
    app::Entry purchase;
    purchase.id = app::VehicleLedger::vehicleOperationId(vehicle.id, "purchase");
    purchase.description = "Compra • " + vehicle.name;
    purchase.amount = amount;
    purchase.date = date;
    purchase.vehicleId = vehicle.id;
    purchase.vehicleKind = "purchase";
    purchase.vehicleStockCost = true;
    purchase.category = "仕入金額";
    return purchase;
}

// The counters of a run of `perIteration` operations per iteration.
void report(benchmark::State& state, double before, const app::Ledger& ledger, int perIteration = 1) {
    state.counters["held_over_book"] = (residentBytes() - before) / bookBytes(ledger.directory());
    state.counters["per_op_ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * perIteration / 1000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Record_ReadOne(benchmark::State& state) {
    app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
    const app::Vehicle vehicle = newVehicle(app::VehiclePurpose::customer);
    app::VehicleLedger(ledger).saveVehicle(vehicle);
    for (auto _ : state) benchmark::DoNotOptimize(app::RecordFolder::readRecord(ledger.file(vehicle.id)));
}

void Record_WriteOne(benchmark::State& state) {
    const app::Ledger ledger(folderOf(static_cast<int>(state.range(0))));
    const app::RecordFolder folder(ledger.root());
    const app::Vehicle vehicle = newVehicle(app::VehiclePurpose::customer);
    for (auto _ : state) folder.write(vehicle.id, vehicle.toJson());
}

void Vehicle_Purchase(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::VehicleLedger book(ledger);
    for (auto _ : state) {
        const app::Vehicle vehicle = newVehicle(app::VehiclePurpose::resale);
        book.saveVehicleOperations({purchaseOf(vehicle, 900'000, core::DateTime::local(2026, 3, 1, 10))}, {}, {vehicle});
    }
    report(state, before, ledger);
}

// Each one sells the vehicle the one before took in, and takes in another.
void Vehicle_SaleWithTradeIn(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::VehicleLedger book(ledger);
    const core::DateTime day = core::DateTime::local(2026, 4, 1, 10);
    app::Vehicle sold = newVehicle(app::VehiclePurpose::resale);
    book.saveVehicleOperations({purchaseOf(sold, 1'000'000, day)}, {}, {sold});
    for (auto _ : state) {
        const app::Vehicle taken = newVehicle(app::VehiclePurpose::resale);
        app::Entry sale;
        sale.id = app::VehicleLedger::vehicleOperationId(sold.id, "sale");
        sale.description = "Venda • " + sold.name;
        sale.amount = 1'500'000;
        sale.isIncome = true;
        sale.date = day;
        sale.contact = "Tanaka";
        sale.category = "売上（収入）金額";
        sale.vehicleId = sold.id;
        sale.vehicleKind = "sale";
        sale.accountAmount = 1'100'000;
        sale.cashMovement = false;
        sale.dueDates = {core::DateTime::local(2026, 5, 31)};
        sale.tradeGroup = core::wifiFingerprint("trade:" + sale.id).substr(0, 32);
        app::Entry in = purchaseOf(taken, 400'000, day);
        in.contact = "Tanaka";
        in.accountAmount = 0;
        in.tradeGroup = sale.tradeGroup;
        book.saveVehicleOperations({sale, in}, {}, {taken});
        sold = taken;
    }
    report(state, before, ledger);
}

// A change of purpose timed, its undo not: the vehicle is the same at every
// iteration.
void timedChange(benchmark::State& state, app::Ledger& ledger, const std::string& vehicleId,
                 const std::function<void(const app::Vehicle&)>& change, bool timeUndoInstead = false) {
    const app::VehicleLifecycle life(ledger);
    for (auto _ : state) {
        state.PauseTiming();
        const app::Vehicle start = reread(ledger, vehicleId);
        if (!timeUndoInstead) state.ResumeTiming();
        change(start);
        if (!timeUndoInstead) state.PauseTiming();
        const app::Vehicle changed = reread(ledger, vehicleId);
        if (timeUndoInstead) state.ResumeTiming();
        life.undoVehiclePurpose(changed);
        if (!timeUndoInstead) state.ResumeTiming();
    }
}

void Vehicle_PersonalToStock(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::Vehicle mine = newVehicle(app::VehiclePurpose::personal);
    app::VehicleLedger(ledger).saveVehicle(mine);
    timedChange(state, ledger, mine.id, [&](const app::Vehicle& vehicle) {
        app::VehicleLifecycle(ledger).changeVehiclePurpose(vehicle, app::VehiclePurpose::resale,
                                                           core::DateTime::local(2026, 6, 1), 300'000, "");
    });
    report(state, before, ledger);
}

void Vehicle_StockToPersonal(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::Vehicle stock = newVehicle(app::VehiclePurpose::resale);
    app::VehicleLedger(ledger).saveVehicleOperations({purchaseOf(stock, 800'000, core::DateTime::local(2026, 3, 1, 10))},
                                                     {}, {stock});
    timedChange(state, ledger, stock.id, [&](const app::Vehicle& vehicle) {
        app::VehicleLifecycle(ledger).changeVehiclePurpose(vehicle, app::VehiclePurpose::personal,
                                                           core::DateTime::local(2026, 6, 1), 700'000, "");
    });
    report(state, before, ledger);
}

// Away from business use: the vehicle's asset is disposed of.
void Vehicle_BusinessToPersonal(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::Vehicle van = newVehicle(app::VehiclePurpose::personal);
    app::VehicleLedger(ledger).saveVehicle(van);
    app::VehicleLifecycle(ledger).saveVehicleAsset(van, assetOf(van, 2'000'000), false);
    timedChange(state, ledger, van.id, [&](const app::Vehicle& vehicle) {
        app::VehicleLifecycle(ledger).changeVehiclePurpose(vehicle, app::VehiclePurpose::personal,
                                                           core::DateTime::local(2026, 9, 30), 1'200'000, "");
    });
    report(state, before, ledger);
}

// A private car becomes a business asset (a new asset each time: an undone
// one stays as a tombstone).
void Vehicle_SaveVehicleAsset(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::Vehicle mine = newVehicle(app::VehiclePurpose::personal);
    app::VehicleLedger(ledger).saveVehicle(mine);
    timedChange(state, ledger, mine.id, [&](const app::Vehicle& vehicle) {
        app::VehicleLifecycle(ledger).saveVehicleAsset(vehicle, assetOf(vehicle, 1'500'000), false);
    });
    report(state, before, ledger);
}

void Vehicle_Undo(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::Vehicle mine = newVehicle(app::VehiclePurpose::personal);
    app::VehicleLedger(ledger).saveVehicle(mine);
    timedChange(
        state, ledger, mine.id,
        [&](const app::Vehicle& vehicle) {
            app::VehicleLifecycle(ledger).changeVehiclePurpose(vehicle, app::VehiclePurpose::resale,
                                                               core::DateTime::local(2026, 6, 1), 300'000, "");
        },
        true);
    report(state, before, ledger);
}

// A new purpose through the form: the vehicle's operations are looked for.
void Vehicle_SaveVehicle(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::VehicleLedger book(ledger);
    app::Vehicle vehicle = newVehicle(app::VehiclePurpose::customer);
    book.saveVehicle(vehicle);
    for (auto _ : state) {
        vehicle.purpose = vehicle.purpose == app::VehiclePurpose::customer ? app::VehiclePurpose::personal
                                                                           : app::VehiclePurpose::customer;
        book.saveVehicle(vehicle);
    }
    report(state, before, ledger);
}

void Vehicle_DeleteVehicle(benchmark::State& state) {
    const double before = residentBytes();
    app::Ledger ledger = preparedLedger(static_cast<int>(state.range(0)));
    const app::VehicleLedger book(ledger);
    for (auto _ : state) {
        state.PauseTiming();
        const app::Vehicle vehicle = newVehicle(app::VehiclePurpose::customer);
        book.saveVehicle(vehicle);
        state.ResumeTiming();
        book.deleteVehicle(vehicle.id);
    }
    report(state, before, ledger);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Record_ReadOne)->Apply(sizes);
BENCHMARK(Record_WriteOne)->Apply(sizes);
BENCHMARK(Home_Opening)->Apply(sizes);
BENCHMARK(Vehicle_Purchase)->Apply(sizes);
BENCHMARK(Vehicle_SaleWithTradeIn)->Apply(sizes);
BENCHMARK(Vehicle_PersonalToStock)->Apply(sizes);
BENCHMARK(Vehicle_StockToPersonal)->Apply(sizes);
BENCHMARK(Vehicle_BusinessToPersonal)->Apply(sizes);
BENCHMARK(Vehicle_SaveVehicleAsset)->Apply(sizes);
BENCHMARK(Vehicle_Undo)->Apply(sizes);
BENCHMARK(Vehicle_SaveVehicle)->Apply(sizes);
BENCHMARK(Vehicle_DeleteVehicle)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
