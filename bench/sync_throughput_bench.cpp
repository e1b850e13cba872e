// Device sync on loopback: two engines in this process, each over its own
// data folder, linked through a relay on 127.0.0.1 over their direct
// channel (the engine's default transport; TOLVEK_SYNC_TRANSPORT=local for
// the local socket). Run it with TMPDIR on a real disk for the figures with
// durable writes, on a memory file system for the engine's own cost.
// - BM_StoreWrites: the receiving side's floor, every record written once
//   through the store's durable replace; read the exchange against it.
// - BM_ExchangeBothWays: small records written half on each device, until
//   both folders hold them all; "records_per_s" counts records received.
// - BM_IdleLinkedPair: a linked pair with nothing to send for 10 s;
//   "cpu_percent" is the process time of both engines over the wall time.
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "app/sync/ui/signal_relay.h"
#include "app/sync/ui/unified_sync.h"
#include "bench/support/sync_bench_folders.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

using namespace sync_bench;

// Two devices with one link between them, each with `each` records of its own.
struct Pair {
    explicit Pair(int each) {
        seedPair(a.root, b.root);
        for (int i = 0; i < each; ++i) {
            writeText(a.root / ("lancamento-" + core::newRandomId() + ".json"), entryText(i));
            writeText(b.root / ("lancamento-" + core::newRandomId() + ".json"), entryText(each + i));
        }
        endpoint = QStringLiteral("http://127.0.0.1:%1").arg(relay().port());
    }
    static app::sync::SignalRelay& relay() {
        static app::sync::SignalRelay* relay = [] {
            auto* made = new app::sync::SignalRelay;
            made->listen(QHostAddress::LocalHost, 0);
            return made;
        }();
        return *relay;
    }
    Folder a;
    Folder b;
    QString endpoint;
};

// Both devices say they are up to date and hold every record. The folders
// are only listed once the statuses say so: listing them while the records
// cross would hold up the engines' thread.
bool settled(const app::sync::RazEvudo& a, const app::sync::RazEvudo& b, const Pair& pair, int each) {
    const std::string done = "Todos os aparelhos conectados estão atualizados.";
    return a.status() == done && b.status() == done && entryCount(pair.a.root) == std::size_t(2 * each) &&
           entryCount(pair.b.root) == std::size_t(2 * each);
}

void BM_StoreWrites(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Folder folder;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            app::RecordFolder::replaceFile(folder.root, "lancamento-" + core::newRandomId() + ".json", entryText(i));
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["records_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ExchangeBothWays(benchmark::State& state) {
    const int each = static_cast<int>(state.range(0)) / 2;
    for (auto _ : state) {
        Pair pair(each);
        app::Ledger ledgerA(pair.a.root);
        app::Ledger ledgerB(pair.b.root);
        app::sync::RazEvudo a(ledgerA, true, pair.endpoint);
        app::sync::RazEvudo b(ledgerB, true, pair.endpoint);
        const auto start = std::chrono::steady_clock::now();
        a.enableAutomaticSync();
        b.enableAutomaticSync();
        const bool done = runUntil([&] { return settled(a, b, pair, each); }, 600000);
        state.SetIterationTime(secondsSince(start));
        if (!done) state.SkipWithError("the devices did not settle");
        a.dispose();
        b.dispose();
    }
    state.counters["records_per_s"] = benchmark::Counter(double(2 * each), benchmark::Counter::kIsIterationInvariantRate);
}

double cpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleLinkedPair(benchmark::State& state) {
    const int each = static_cast<int>(state.range(0)) / 2;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        Pair pair(each);
        app::Ledger ledgerA(pair.a.root);
        app::Ledger ledgerB(pair.b.root);
        app::sync::RazEvudo a(ledgerA, true, pair.endpoint);
        app::sync::RazEvudo b(ledgerB, true, pair.endpoint);
        a.enableAutomaticSync();
        b.enableAutomaticSync();
        if (!runUntil([&] { return settled(a, b, pair, each); }, 600000)) state.SkipWithError("the devices did not settle");
        const double before = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        runUntil([] { return false; }, 10000);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        wall += seconds;
        cpu += cpuSeconds() - before;
        a.dispose();
        b.dispose();
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

BENCHMARK(BM_StoreWrites)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_ExchangeBothWays)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_IdleLinkedPair)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
