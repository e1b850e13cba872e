// Two sync engines, each over its own data folder, meet through the relay
// program on 127.0.0.1 and sync over WebRTC data channels: they pair with
// the same comparison code on both sides, exchange records both ways, and
// one side's end is noticed by the other at once. An answering device
// follows an offerer that uses the local channel. A peer that stops
// answering (its process frozen) is given up by the session's own limit,
// and the two meet again once it runs.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/sync/ui/unified_sync.h"
#include "core/crypto.h"
#include "core/json.h"
#include "support/qt_app.h"
#include "sync_test_support.h"

namespace {

namespace fs = std::filesystem;
using app::sync::DirectTransport;
using app::sync::RazEvudo;

using sync_test::waitFor;

using sync_test::writeText;

// The relay program on a free port of 127.0.0.1.
class RelayProgram {
public:
    RelayProgram() : process_(SYNC_RELAY, {"127.0.0.1", "0"}) {
        std::string line;
        waitFor([&] {
            line += process_.takeOutput();
            return line.find('\n') != std::string::npos || !process_.running();
        }, 10000);
        const std::size_t colon = line.rfind(':');
        if (colon != std::string::npos && colon > 0)
            endpoint_ = QStringLiteral("http://127.0.0.1:%1").arg(std::atoi(line.c_str() + colon + 1));
    }
    const QString& endpoint() const { return endpoint_; }

private:
    sync_test::ChildProgram process_;
    QString endpoint_;
};

struct ChannelDevice {
    ChannelDevice(const QString& endpoint, DirectTransport transport)
        : root(fs::temp_directory_path() / ("webrtc-sync-" + core::newRandomId())), ledger((fs::create_directories(root), root)),
          engine(ledger, true, endpoint) {
        writeText(root / "empresa.json", R"({"name":"Loja Azul","usage":"commercial"})");
        engine.setDirectTransport(transport);
    }
    ~ChannelDevice() {
        engine.dispose();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    bool logged(const std::string& text) const { return engine.diagnosticLog().find(text) != std::string::npos; }
    std::set<std::string> records() const {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(root)) {
            const std::string name = item.path().filename().string();
            if (app::Ledger::isBackupRecordName(name)) names.insert(name);
        }
        return names;
    }
    fs::path root;
    app::Ledger ledger;
    RazEvudo engine;
};

void pair(ChannelDevice& a, ChannelDevice& b) {
    a.engine.enableAutomaticSync();
    b.engine.enableAutomaticSync();
    a.engine.invitePhone("Loja Azul", "commercial");
    ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 10000)) << a.engine.diagnosticLog();
    b.engine.findPairing(*a.engine.pairingCode());
    ASSERT_TRUE(waitFor([&] { return a.engine.comparisonCode() && b.engine.comparisonCode(); }, 20000))
        << a.engine.diagnosticLog() << "\n" << b.engine.diagnosticLog();
    EXPECT_EQ(*a.engine.comparisonCode(), *b.engine.comparisonCode());
    a.engine.approvePairing();
    b.engine.approvePairing();
    ASSERT_TRUE(waitFor([&] { return a.engine.authenticatedCount() == 1 && b.engine.authenticatedCount() == 1; }, 20000))
        << b.engine.diagnosticLog();
}

TEST(WebRtcSync, TwoEnginesPairAndExchangeRecordsOverDataChannels) {
    qtApp();
    RelayProgram relay;
    ASSERT_FALSE(relay.endpoint().isEmpty());
    ChannelDevice a(relay.endpoint(), DirectTransport::WebRtc);
    ChannelDevice b(relay.endpoint(), DirectTransport::WebRtc);
    pair(a, b);
    // The channel was a WebRTC one: its connection states are in the logs.
    EXPECT_TRUE(a.logged("ICE connected.") || a.logged("ICE completed.")) << a.engine.diagnosticLog();
    EXPECT_TRUE(b.logged("ICE connected.") || b.logged("ICE completed.")) << b.engine.diagnosticLog();

    const int each = 150;
    for (int i = 0; i < each; ++i) {
        for (ChannelDevice* side : {&a, &b}) {
            writeText(side->root / ("lancamento-" + core::newRandomId() + ".json"),
                      core::compactJson(core::Json{{"description", "item " + std::to_string(i)}, {"amount", 100 + i},
                                                   {"isIncome", false}, {"date", "2026-04-01T00:00:00.000Z"},
                                                   {"wifiRevision", 1}}));
        }
    }
    a.engine.syncNow();
    b.engine.syncNow();
    ASSERT_TRUE(waitFor([&] { return a.records().size() == std::size_t(2 * each + 1) && a.records() == b.records(); },
                        120000))
        << a.records().size() << " / " << b.records().size() << "\n" << a.engine.diagnosticLog();

    // One side ends: the other notices at once, not after the transport's
    // own time-out.
    ASSERT_TRUE(waitFor([&] { return a.engine.authenticatedCount() == 1; }, 20000));
    const bool closedBefore = a.logged("Canal direto encerrado. Aguardando reconexão.");
    QElapsedTimer clock;
    clock.start();
    b.engine.dispose();
    // The engine goes on to wait for its devices soon after, and a send may
    // meet the closed channel before its closure is told: every status shown
    // meanwhile is kept, and the log tells what was noticed.
    std::set<std::string> shown;
    ASSERT_TRUE(waitFor([&] {
        shown.insert(a.engine.status());
        return a.engine.authenticatedCount() == 0;
    }, 15000)) << a.engine.diagnosticLog();
    EXPECT_LT(clock.elapsed(), 10000);
    shown.insert(a.engine.status());
    const bool noticed = shown.count("Canal direto encerrado. Aguardando reconexão.") > 0 ||
                         shown.count("Aguardando reconexão para transmitir.") > 0 ||
                         (!closedBefore && a.logged("Canal direto encerrado. Aguardando reconexão."));
    EXPECT_TRUE(noticed) << testing::PrintToString(shown) << "\n" << a.engine.diagnosticLog();
}

TEST(WebRtcSync, AnAnsweringDeviceFollowsAnOffererOnTheLocalChannel) {
    qtApp();
    RelayProgram relay;
    ChannelDevice a(relay.endpoint(), DirectTransport::LocalSocket);
    ChannelDevice b(relay.endpoint(), DirectTransport::WebRtc);
    pair(a, b);
    EXPECT_FALSE(b.logged("ICE ")) << b.engine.diagnosticLog();
}

// A headless engine as a process over its own folder, linked in advance.
class ChannelNode {
public:
    ChannelNode(const fs::path& root, const QString& endpoint) : process_(SYNC_NODE, {root.string(), endpoint.toStdString()}) {}
    ~ChannelNode() { process_.kill(); }
    void signal(int number) { process_.signal(number); }
    // Waits for a status line of the node that starts with the text.
    bool reports(const std::string& start, int milliseconds) {
        return waitFor([&] {
            output_ += process_.takeOutput();
            const bool found = output_.find("\nstatus " + start) != std::string::npos || output_.rfind("status " + start, 0) == 0;
            if (found) output_.clear();
            return found;
        }, milliseconds);
    }

private:
    sync_test::ChildProgram process_;
    std::string output_;
};

void seedChannelLink(const fs::path& root, const std::string& key, const char* side) {
    fs::create_directories(root);
    writeText(root / "empresa.json", R"({"name":"Loja","usage":"commercial"})");
    writeText(root / "vinculos-unificados.json",
              core::compactJson(core::Json::array({{{"link", key}, {"side", side}, {"usage", "commercial"}, {"profile", "Loja"}}})));
    writeText(root / ".sync-mesh.json", core::compactJson(core::Json{{"device", core::newRandomId()}, {"seed", core::newRandomId()}}));
}

TEST(WebRtcSync, AFrozenPeerIsGivenUpAndMetAgainWhenItRuns) {
    qtApp();
    RelayProgram relay;
    const fs::path a = fs::temp_directory_path() / ("webrtc-node-" + core::newRandomId());
    const fs::path b = fs::temp_directory_path() / ("webrtc-node-" + core::newRandomId());
    const std::string key = core::newRandomId();
    seedChannelLink(a, key, "a");
    seedChannelLink(b, key, "b");
    {
        ChannelNode nodeA(a, relay.endpoint());
        ChannelNode nodeB(b, relay.endpoint());
        ASSERT_TRUE(nodeA.reports("1 ", 30000));

        // B stops answering without closing anything; A has a record to send.
        nodeB.signal(SIGSTOP);
        const std::string name = "lancamento-" + core::newRandomId() + ".json";
        writeText(a / name, core::compactJson(core::Json{{"description", "while frozen"}, {"amount", 5}, {"isIncome", false},
                                                        {"date", "2026-06-01T00:00:00.000Z"}, {"wifiRevision", 1}}));
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(nodeA.reports("0 A conexão direta foi interrompida. Confira se ambos estão abertos na mesma rede.", 45000));
        EXPECT_LT(clock.elapsed(), 40000);

        nodeB.signal(SIGCONT);
        EXPECT_TRUE(waitFor([&] { return fs::exists(b / name); }, 60000));
    }
    std::error_code ignored;
    fs::remove_all(a, ignored);
    fs::remove_all(b, ignored);
}

} // namespace
