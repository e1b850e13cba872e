// The vehicle book's all-or-nothing operations on a data folder of 20,000
// records, each beside the bare read of the whole record set (the ratio is
// what to watch), and beside the commit of a whole new set with one changed
// record: every record read, compared, checked and linked again. An
// operation is timed until it answers; the work it leaves for the background
// thread (pruning, the next work folder) runs untimed between iterations, and
// the same operation without that work ahead is measured beside it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "app/store/ledger.h"
#include "app/store/transaction_ahead.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 20'000;

// Gives `n` as 32 lowercase hex digits padded with zeros, so 255 becomes thirty zeros and then
// "ff". The buffer has a 33rd place for the terminating null. The names depend on the index alone,
// which lets commitOfTheWholeSet find record 0 again.
std::string hexOf(std::uint64_t n) {
    char digits[33];
    std::snprintf(digits, sizeof digits, "%032llx", static_cast<unsigned long long>(n));
    return digits;
}

// The first call writes the records and later calls return the same path. The benchmarks call it
// before their timing loops, so the writing isn't measured. The folder is shared: vehicles and
// purchases saved by one benchmark are still there for the next.
const fs::path& folder() {
    static const fs::path root = [] {
        const fs::path path = fs::temp_directory_path() / ("vehicle-bench-" + core::newRandomId());
        fs::create_directories(path);
        for (int i = 0; i < kRecords; ++i) {
            const core::Json entry = {{"description", "Venda de peças número " + std::to_string(i)},
                                      {"usage", "commercial"},
                                      {"category", "売上（収入）金額"},
                                      {"amount", 1000 + i},
                                      {"isIncome", true},
                                      {"date", core::DateTime::utc(2025, 1, 1 + i % 600, 3).toIso8601String()},
                                      {"cashMovement", true},
                                      {"wifiRevision", 1}};
            std::ofstream(path / ("lancamento-" + hexOf(i) + ".json"), std::ios::binary) << core::compactJson(entry);
        }
        return path;
    }();
    return root;
}

app::Vehicle newVehicle(app::VehiclePurpose purpose) {
    app::Vehicle vehicle;
    vehicle.id = app::VehicleLedger::newVehicleId();
    vehicle.name = "Corolla";
    vehicle.purpose = purpose;
    return vehicle;
}

void readRecordSet(benchmark::State& state) {
    app::Ledger ledger(folder());
    for (auto _ : state) benchmark::DoNotOptimize(ledger.backupRecords());
}
BENCHMARK(readRecordSet)->Unit(benchmark::kMillisecond);

// One iteration times the read, the copy, the search for the record and the commit together, so
// compare it with readRecordSet, which times the read alone.
void commitOfTheWholeSet(benchmark::State& state) {
    app::Ledger ledger(folder());
    const std::string changed = "lancamento-" + hexOf(0) + ".json";
    for (auto _ : state) {
        const app::RecordSet starting = ledger.backupRecords();
        app::RecordSet next = starting;
        for (auto& [name, text] : next) {
            if (name != changed) continue;
            core::Json record = core::parseObject(text);
            // The amount read back goes up by one at each pass (1000, 1001, 1002), so the new set
            // always differs from the starting one in this record.
            record["amount"] = record["amount"].get<std::int64_t>() + 1;
            text = core::compactJson(record);
        }
        app::RestoreOptions options;
        options.preserveSyncState = true;
        options.vehicleOperation = true;
        ledger.restoreRecords(next, starting, options);
    }
}
BENCHMARK(commitOfTheWholeSet)->Unit(benchmark::kMillisecond);

// The background work of the operation before, outside the timing.
void settle(benchmark::State& state) {
    state.PauseTiming();
    app::transaction_ahead::waitIdle();
    state.ResumeTiming();
}

// The work ahead on (the default) or off for one benchmark.
class WorkAhead {
public:
    // The threshold is saved before it is changed, and work still running is waited for first, so
    // it finishes under the setting it began with. `on` leaves the threshold as it was.
    explicit WorkAhead(bool on) : before_(app::transaction_ahead::threshold()) {
        app::transaction_ahead::waitIdle();
        if (!on) app::transaction_ahead::setThreshold(SIZE_MAX);
    }
    // Waits for the last iteration's work before the old threshold returns, since `settle` runs
    // only ahead of an operation.
    ~WorkAhead() {
        app::transaction_ahead::waitIdle();
        app::transaction_ahead::setThreshold(before_);
    }

private:
    std::size_t before_;
};

// Each iteration buys a new vehicle, so the operation id made from its id is new too, and the
// folder grows as the iterations go on.
void purchaseOfANewVehicle(benchmark::State& state) {
    const WorkAhead ahead(state.range(0) != 0);
    app::Ledger ledger(folder());
    const app::VehicleLedger book(ledger);
    for (auto _ : state) {
        settle(state);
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
    state.SetLabel(state.range(0) ? "work ahead" : "without work ahead");
}
BENCHMARK(purchaseOfANewVehicle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The undo is part of the iteration: `mine` is never updated, so the stored vehicle has to be
// personal again before the next change starts from it.
void purposeChangeAndUndo(benchmark::State& state) {
    const WorkAhead ahead(state.range(0) != 0);
    app::Ledger ledger(folder());
    const app::VehicleLifecycle life(ledger);
    const app::Vehicle mine = newVehicle(app::VehiclePurpose::personal);
    app::VehicleLedger(ledger).saveVehicle(mine);
    for (auto _ : state) {
        settle(state);
        life.changeVehiclePurpose(mine, app::VehiclePurpose::resale, core::DateTime::local(2026, 6, 1), 300'000, "");
        state.PauseTiming();
        // The undo needs the vehicle as the change stored it, and `mine` still holds the state
        // before. This read is not timed.
        const app::Vehicle changed = app::Vehicle::fromJson(app::RecordFolder::readRecord(ledger.file(mine.id)));
        state.ResumeTiming();
        // Without this second wait the undo would run alongside the work left by the change.
        settle(state);
        life.undoVehiclePurpose(changed);
    }
    state.SetLabel(state.range(0) ? "two transactions per iteration, work ahead"
                                  : "two transactions per iteration, without work ahead");
}
BENCHMARK(purposeChangeAndUndo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

// Unrecognized arguments end the run before `folder()` is first called, so no records are written.
// The removal comes after the last benchmark, and its failure doesn't alter the exit code.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
    return 0;
}
