// Device sync between two real processes of the headless engine
// (tolvek_sync_node), each over its own data folder, linked through a relay
// on 127.0.0.1; nothing else is ever a target. Every case is bounded in time
// and spawns two processes.
// - BM_StoreWrites: the same records written one by one through the store's
//   durable replace in this process.
// - BM_StoreBursts: the receiving side's floor, the same records written in
//   durable batches of a received burst's size; read the one-way figures
//   against it.
// - BM_OneWay: records on one device only, until the other holds them all;
//   "records_per_s" counts records received from the start of both
//   processes (their start and the meeting included), "crossing_records_per_s"
//   from the first record received to the last.
// - BM_IdleLinkedPair: a linked pair, settled, with nothing to send, for 10 s
//   once its link rests (the engine's own quiet period, 30 s, passed);
//   "cpu_percent" is the busier process's time over the wall time, and
//   "pair_cpu_percent" both processes'. The same 10 s measured before the
//   link rests, awake with its channel open, are the "awake_" figures, and
//   "rested_vs_awake" the pair's ratio of the two. Read 10,000 records
//   against 100. BM_IdleLinkedPairLocal: the same over the direct WebSocket
//   channel, without the WebRTC element's threads. Both also split the
//   pair's time by thread name ("threads_<name>_percent", both processes
//   together): the engine's main thread is the node's own name, the rest
//   are the store worker, Qt's and the WebRTC element's threads.
// - BM_RecordOnARestingPair: a record written on one side of a resting pair
//   (alternately each side), until the other holds it ("resting_ms"), and
//   the same on a pair whose links never rest ("awake_ms"), as the
//   baseline: the link meets again before the record crosses.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "app/store/record_folder.h"
#include "app/store/record_folder_batch.h"
#include "app/sync/link_session.h"
#include "app/sync/ui/signal_relay.h"
#include "bench/support/sync_bench_folders.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

using namespace sync_bench;


app::sync::SignalRelay& relay() {
    static app::sync::SignalRelay* relay = [] {
        auto* made = new app::sync::SignalRelay;
        made->listen(QHostAddress::LocalHost, 0);
        return made;
    }();
    return *relay;
}

// One engine process; its last status line.
class Node {
public:
    // `restMs`: the quiet period after which the node's links rest (0:
    // never), else the engine's own.
    Node(const fs::path& root, bool local, std::optional<int> restMs = std::nullopt) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (local) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TOLVEK_SYNC_TRANSPORT"), QStringLiteral("local"));
            process_.setProcessEnvironment(environment);
        }
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith("status ")) status_ = line.mid(7).toStdString();
                if (line.startsWith("resting ")) resting_ = line.mid(8).toInt();
            }
        });
        QStringList arguments{QString::fromStdString(root.string()),
                              QStringLiteral("http://127.0.0.1:%1").arg(relay().port())};
        if (restMs) arguments << QString::number(*restMs);
        process_.start(SYNC_NODE, arguments);
        process_.waitForStarted();
    }
    ~Node() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    bool upToDate() const { return status_ == "1 Todos os aparelhos conectados estão atualizados."; }
    bool resting() const { return resting_ == 1; }
    // User and system time of the process so far, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(process_.processId()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    }

    // The time each thread of the process ran so far, in seconds, summed by
    // thread name (the scheduler's count, finer than the process's ticks).
    std::map<std::string, double> threadSeconds() const {
        std::map<std::string, double> seconds;
        const fs::path tasks = "/proc/" + std::to_string(process_.processId()) + "/task";
        std::error_code error;
        for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
            std::ifstream commFile(task.path() / "comm");
            std::ifstream schedFile(task.path() / "schedstat");
            std::string name;
            double nanoseconds = 0;
            if (!std::getline(commFile, name) || !(schedFile >> nanoseconds)) continue;
            std::string key;
            for (const char c : name) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            seconds[key] += nanoseconds / 1e9;
        }
        return seconds;
    }

private:
    QProcess process_;
    std::string status_;
    int resting_ = 0;
};

struct Pair {
    Pair(int onA, int onB) {
        seedPair(a.root, b.root);
        for (int i = 0; i < onA; ++i) writeText(a.root / ("lancamento-" + core::newRandomId() + ".json"), entryText(i));
        for (int i = 0; i < onB; ++i) {
            writeText(b.root / ("lancamento-" + core::newRandomId() + ".json"), entryText(onA + i));
        }
        total = std::size_t(onA + onB);
    }
    bool settled() const {
        return nodeA && nodeB && nodeA->upToDate() && nodeB->upToDate() && entryCount(a.root) == total &&
               entryCount(b.root) == total;
    }
    void start(bool local = false, std::optional<int> restMs = std::nullopt) {
        nodeA = std::make_unique<Node>(a.root, local, restMs);
        nodeB = std::make_unique<Node>(b.root, local, restMs);
    }
    bool resting() const { return nodeA->resting() && nodeB->resting(); }
    Folder a;
    Folder b;
    std::size_t total = 0;
    std::unique_ptr<Node> nodeA;
    std::unique_ptr<Node> nodeB;
};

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

void BM_StoreBursts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Folder folder;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count;) {
            app::DurableBatch batch;
            for (int end = std::min(count, i + int(app::sync::SessionTimings{}.burst)); i < end; ++i) {
                batch.put(folder.root / ("lancamento-" + core::newRandomId() + ".json"), entryText(i));
            }
            batch.commit();
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["records_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OneWay(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double crossing = 0;
    for (auto _ : state) {
        Pair pair(count, 0);
        const auto start = std::chrono::steady_clock::now();
        pair.start();
        std::optional<std::chrono::steady_clock::time_point> first;
        const bool done = runUntil(
            [&] {
                const std::size_t held = entryCount(pair.b.root);
                if (!first && held > 0) first = std::chrono::steady_clock::now();
                return held == pair.total;
            },
            300000, 50);
        state.SetIterationTime(secondsSince(start));
        if (!done) state.SkipWithError("the records did not all cross");
        if (first) crossing += secondsSince(*first);
    }
    state.counters["records_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    if (crossing > 0) state.counters["crossing_records_per_s"] = double(count - 1) * double(state.iterations()) / crossing;
}

// The pair's time over a stretch of wall time, in all and by thread name.
struct IdleCost {
    double wall = 0;
    double busier = 0;
    double both = 0;
    std::map<std::string, double> threads;

    void measure(Pair& pair, int milliseconds) {
        const double beforeA = pair.nodeA->cpuSeconds();
        const double beforeB = pair.nodeB->cpuSeconds();
        std::map<std::string, double> threadsBefore = pair.nodeA->threadSeconds();
        for (const auto& [name, seconds] : pair.nodeB->threadSeconds()) threadsBefore[name] += seconds;
        const auto start = std::chrono::steady_clock::now();
        runUntil([] { return false; }, milliseconds);
        const double seconds = secondsSince(start);
        const double a = pair.nodeA->cpuSeconds() - beforeA;
        const double b = pair.nodeB->cpuSeconds() - beforeB;
        std::map<std::string, double> threadsAfter = pair.nodeA->threadSeconds();
        for (const auto& [name, spent] : pair.nodeB->threadSeconds()) threadsAfter[name] += spent;
        for (const auto& [name, spent] : threadsAfter) threads[name] += spent - threadsBefore[name];
        wall += seconds;
        busier += std::max(a, b);
        both += a + b;
    }
    void report(benchmark::State& state, const std::string& prefix) const {
        if (wall <= 0) return;
        state.counters[prefix + "cpu_percent"] = 100.0 * busier / wall;
        state.counters[prefix + "pair_cpu_percent"] = 100.0 * both / wall;
        for (const auto& [name, seconds] : threads) {
            if (seconds > 0) state.counters[prefix + "threads_" + name + "_percent"] = 100.0 * seconds / wall;
        }
    }
};

void idleLinkedPair(benchmark::State& state, bool local) {
    const int count = static_cast<int>(state.range(0));
    IdleCost awake;
    IdleCost rested;
    for (auto _ : state) {
        Pair pair(count / 2, count - count / 2);
        pair.start(local);
        if (!runUntil([&] { return pair.settled(); }, 300000)) {
            state.SkipWithError("the devices did not settle");
            break;
        }
        // Past the last pulses of the exchange.
        runUntil([] { return false; }, 3000);
        awake.measure(pair, 10000);
        if (!runUntil([&] { return pair.resting(); }, 90000)) {
            state.SkipWithError("the link did not rest");
            break;
        }
        // Past the closing of the connection.
        runUntil([] { return false; }, 2000);
        rested.measure(pair, 10000);
        state.SetIterationTime(rested.wall);
        if (!pair.settled()) state.SkipWithError("the pair no longer reads as up to date");
    }
    rested.report(state, "");
    awake.report(state, "awake_");
    if (awake.both > 0 && rested.wall > 0) {
        state.counters["rested_vs_awake"] = (rested.both / rested.wall) / (awake.both / awake.wall);
    }
}

void BM_RecordOnARestingPair(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int records = 4;
    double resting = 0;
    double awake = 0;
    // Alternately on each side: each one meets the other in its own way.
    auto cross = [&](Pair& pair, int i, bool waitForRest, double& total) {
        if (waitForRest && !runUntil([&] { return pair.resting(); }, 90000)) return false;
        const bool onA = i % 2 == 0;
        const std::string name = "lancamento-" + core::newRandomId() + ".json";
        const auto start = std::chrono::steady_clock::now();
        writeText((onA ? pair.a.root : pair.b.root) / name, entryText(count + i));
        const fs::path target = (onA ? pair.b.root : pair.a.root) / name;
        if (!runUntil([&] { return fs::exists(target); }, 60000, 10)) return false;
        total += secondsSince(start);
        // Past the pulses that follow.
        runUntil([] { return false; }, 3000);
        return true;
    };
    for (auto _ : state) {
        Pair restingPair(count / 2, count - count / 2);
        restingPair.start(false, 3000);
        Pair awakePair(count / 2, count - count / 2);
        awakePair.start(false, 0);
        if (!runUntil([&] { return restingPair.settled() && awakePair.settled(); }, 300000)) {
            state.SkipWithError("the devices did not settle");
            break;
        }
        for (int i = 0; i < records; ++i) {
            if (!cross(restingPair, i, true, resting) || !cross(awakePair, i, false, awake)) {
                state.SkipWithError("a record did not cross");
                break;
            }
        }
        state.SetIterationTime(resting);
    }
    if (resting > 0 && awake > 0) {
        state.counters["resting_ms"] = 1000.0 * resting / (records * double(state.iterations()));
        state.counters["awake_ms"] = 1000.0 * awake / (records * double(state.iterations()));
        state.counters["resting_vs_awake"] = resting / awake;
    }
}

void BM_IdleLinkedPair(benchmark::State& state) { idleLinkedPair(state, false); }
void BM_IdleLinkedPairLocal(benchmark::State& state) { idleLinkedPair(state, true); }

BENCHMARK(BM_StoreWrites)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_StoreBursts)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_OneWay)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_IdleLinkedPair)->Arg(100)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_IdleLinkedPairLocal)->Arg(100)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_RecordOnARestingPair)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
