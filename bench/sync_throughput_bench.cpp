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
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

std::string entryText(int i) {
    return core::compactJson(core::Json{{"description", "Venda " + std::to_string(i)},
                                        {"amount", 1000 + i},
                                        {"isIncome", i % 2 == 0},
                                        {"date", "2026-03-01T03:00:00.000Z"},
                                        {"wifiRevision", 1}});
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("sync-bench-" + core::newRandomId())) {
        fs::create_directories(root);
        writeText(root / "empresa.json", R"({"name":"Loja","usage":"commercial"})");
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

void seedLink(const fs::path& root, const std::string& key, const char* side) {
    writeText(root / "vinculos-unificados.json",
              core::compactJson(core::Json::array(
                  {{{"link", key}, {"side", side}, {"usage", "commercial"}, {"profile", "Loja"}}})));
    writeText(root / ".sync-mesh.json",
              core::compactJson(core::Json{{"device", core::newRandomId()}, {"seed", core::newRandomId()}}));
}

std::size_t entryCount(const fs::path& root) {
    std::size_t count = 0;
    for (const auto& item : fs::directory_iterator(root)) {
        count += item.path().filename().string().starts_with("lancamento-") ? 1 : 0;
    }
    return count;
}

// Runs the event loop until done() holds (checked every 100 ms) or the time
// is up; true when it held.
bool runUntil(const std::function<bool()>& done, int milliseconds) {
    QEventLoop loop;
    bool held = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            held = true;
            loop.quit();
        }
    });
    check.start(100);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

// Two devices with one link between them, each with `each` records of its own.
struct Pair {
    explicit Pair(int each) {
        const std::string key = core::newRandomId();
        seedLink(a.root, key, "a");
        seedLink(b.root, key, "b");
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
