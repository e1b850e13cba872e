// The direct channel's throughput on loopback: a burst of record-sized
// text messages (about the size of a small encrypted record frame) from
// one end to the other and all of them received, over the WebRTC data
// channel against the local WebSocket channel as the baseline. The ratio
// shows what DTLS and SCTP over ICE cost next to a plain TCP socket.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>

#include "app/sync/ui/direct_transport.h"

namespace {

using app::sync::DirectChannel;
using app::sync::DirectTransport;

constexpr int kBurst = 2000;

void spin(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Two ends of one transport, opened as two devices would open them.
struct Pair {
    std::unique_ptr<DirectChannel> a = nullptr;
    std::unique_ptr<DirectChannel> b = nullptr;
    int received = 0;

    explicit Pair(DirectTransport transport) : a(app::sync::makeDirectChannel(transport)), b(app::sync::makeDirectChannel(transport)) {
        auto answered = std::make_shared<bool>(false);
        auto early = std::make_shared<std::vector<std::pair<QString, int>>>();
        QObject::connect(a.get(), &DirectChannel::described, [this, answered, early](const QString&, const QString& sdp) {
            b->takeOffer(sdp);
            *answered = true;
            for (const auto& [c, i] : *early) b->addRemoteCandidate(c, {}, i);
        });
        QObject::connect(a.get(), &DirectChannel::candidateFound, [this, answered, early](const QString& c, const QString&, int i) {
            if (*answered) b->addRemoteCandidate(c, {}, i);
            else early->emplace_back(c, i);
        });
        QObject::connect(b.get(), &DirectChannel::described, [this](const QString&, const QString& sdp) { a->takeAnswer(sdp); });
        QObject::connect(b.get(), &DirectChannel::candidateFound,
                         [this](const QString& c, const QString& mid, int i) { a->addRemoteCandidate(c, mid, i); });
        QObject::connect(b.get(), &DirectChannel::message, [this](const QString&) { ++received; });
        a->offer();
        spin([this] { return a->isOpen() && b->isOpen(); });
    }
};

void burst(benchmark::State& state, DirectTransport transport) {
    Pair pair(transport);
    if (!pair.a->isOpen() || !pair.b->isOpen()) {
        state.SkipWithError("the channel did not open");
        return;
    }
    const QString message(1200, QChar('r'));
    for (auto _ : state) {
        const int target = pair.received + kBurst;
        for (int i = 0; i < kBurst; ++i) pair.a->send(message);
        spin([&] { return pair.received >= target; });
    }
    state.counters["messages/s"] = benchmark::Counter(double(kBurst), benchmark::Counter::kIsIterationInvariantRate);
}

void Baseline_LocalWebSocketBurst(benchmark::State& state) { burst(state, DirectTransport::LocalSocket); }
BENCHMARK(Baseline_LocalWebSocketBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

void WebRtcDataChannelBurst(benchmark::State& state) { burst(state, DirectTransport::WebRtc); }
BENCHMARK(WebRtcDataChannelBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
