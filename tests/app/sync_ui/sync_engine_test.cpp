// Two sync engines, each over its own data folder, meet through the relay
// on 127.0.0.1, pair with a confirmation on both sides, exchange records
// both ways over their direct channel, keep a conflict and unlink.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QElapsedTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/sync/ui/signal_relay.h"
#include "app/sync/ui/unified_sync.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;
using app::sync::RazEvudo;

bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        qtApp().processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string entry(const std::string& description, std::int64_t revision) {
    return core::compactJson(core::Json{{"description", description}, {"amount", 1200}, {"isIncome", false},
                                        {"date", "2026-03-01T00:00:00.000Z"}, {"wifiRevision", revision}});
}

struct Device {
    explicit Device(const QString& endpoint)
        : root(fs::temp_directory_path() / ("sync-test-" + core::newRandomId())), ledger(root), engine(ledger, true, endpoint) {
        fs::create_directories(root);
        writeText(root / "empresa.json", R"({"name":"Loja Azul","usage":"commercial"})");
    }
    ~Device() {
        engine.dispose();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    app::Ledger ledger;
    RazEvudo engine;
};

std::set<std::string> recordNames(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (app::Ledger::isBackupRecordName(name)) names.insert(name);
    }
    return names;
}

class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
        endpoint = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());
    }

    void pair(Device& a, Device& b) {
        a.engine.invitePhone("Loja Azul", "commercial");
        ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 10000));
        b.engine.findPairing(*a.engine.pairingCode());
        ASSERT_TRUE(waitFor([&] { return a.engine.comparisonCode() && b.engine.comparisonCode(); }, 10000))
            << a.engine.diagnosticLog();
        EXPECT_EQ(*a.engine.comparisonCode(), *b.engine.comparisonCode());
        b.engine.approvePairing();
        // Nothing is saved before both users confirmed.
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(a.engine.linkedDevices().empty());
        EXPECT_TRUE(b.engine.linkedDevices().empty());
        a.engine.approvePairing();
        ASSERT_TRUE(waitFor([&] { return a.engine.pairingRevision() == 1 && b.engine.pairingRevision() == 1; }, 10000));
        ASSERT_TRUE(waitFor([&] { return a.engine.authenticatedCount() == 1 && b.engine.authenticatedCount() == 1; },
                            10000))
            << b.engine.diagnosticLog();
    }

    app::sync::SignalRelay relay;
    QString endpoint;
};

TEST_F(SyncEngineTest, PairExchangeBothWaysKeepAConflictAndUnlink) {
    Device a(endpoint);
    Device b(endpoint);
    a.engine.enableAutomaticSync();
    b.engine.enableAutomaticSync();
    EXPECT_EQ(a.engine.status(), "Vincule seus aparelhos para sincronizar.");
    pair(a, b);
    ASSERT_EQ(a.engine.linkedDevices().size(), 1u);
    EXPECT_EQ(app::linkValue(a.engine.linkedDevices()[0], "remote"), b.engine.deviceId());

    const int count = 300;
    for (int i = 0; i < count; ++i) {
        const std::string hex = core::newRandomId();
        writeText((i % 2 ? a.root : b.root) / ("lancamento-" + hex + ".json"), entry("item " + std::to_string(i), 1));
    }
    int changes = 0;
    b.engine.onChanged = [&] { ++changes; };
    b.engine.syncNow();
    a.engine.syncNow();
    ASSERT_TRUE(waitFor([&] { return recordNames(a.root) == recordNames(b.root) && recordNames(a.root).size() == count + 1; },
                        60000))
        << a.engine.diagnosticLog();
    EXPECT_GE(changes, 1);

    // Mesh links take the place of the direct link on both sides.
    ASSERT_TRUE(waitFor([&] {
        const auto links = a.engine.linkedDevices();
        return links.size() == 1 && app::linkValue(links[0], "mesh") == "true" && a.engine.authenticatedCount() == 1 &&
               b.engine.authenticatedCount() == 1;
    }, 20000)) << a.engine.diagnosticLog();

    // Separate edits of one entry: both end alike and the versions are kept.
    const std::string shared = *recordNames(a.root).rbegin();
    writeText(a.root / shared, entry("edited on a", 50));
    writeText(b.root / shared, entry("edited on b", 60));
    a.engine.syncNow();
    b.engine.syncNow();
    ASSERT_TRUE(waitFor([&] { return readText(a.root / shared) == entry("edited on b", 60) &&
                                     readText(b.root / shared) == entry("edited on b", 60); }, 20000));
    const auto keptA = a.ledger.sync().readSyncConflicts();
    const auto keptB = b.ledger.sync().readSyncConflicts();
    // Each device that saw the clash keeps both edits; when the edits cross
    // on the wire, both devices see it.
    for (const auto* kept : {&keptA, &keptB}) {
        if (kept->empty()) continue;
        std::set<std::string> contents;
        for (const auto& item : *kept) contents.insert(item.contents);
        EXPECT_EQ(contents, (std::set<std::string>{entry("edited on a", 50), entry("edited on b", 60)}));
    }
    EXPECT_GE(keptA.size() + keptB.size(), 2u);

    const std::string key = *app::linkValue(a.engine.linkedDevices()[0], "link");
    a.engine.unlinkDevice(key);
    EXPECT_TRUE(a.engine.linkedDevices().empty());
    EXPECT_TRUE(a.engine.mesh().isRemoved(b.engine.deviceId()));
    EXPECT_TRUE(a.ledger.sync().readSyncLinks(true).empty());
}

TEST_F(SyncEngineTest, AWrongPinOrADifferentProfileNeverLinks) {
    Device a(endpoint);
    Device b(endpoint);
    writeText(b.root / "empresa.json", R"({"name":"Outra Loja","usage":"commercial"})");
    a.engine.invitePhone("Loja Azul", "commercial");
    ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 10000));
    b.engine.findPairing(*a.engine.pairingCode());
    ASSERT_TRUE(waitFor([&] {
        return b.engine.pairingMessage() ==
               std::optional<std::string>("Use o mesmo nome de empresa ou perfil nos dois aparelhos. Corrija em "
                                          "Configurações do perfil.");
    }, 10000)) << b.engine.diagnosticLog();
    EXPECT_FALSE(b.engine.comparisonCode());
    try {
        b.engine.findPairing("12a456");
        ADD_FAILURE() << "accepted";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "Digite os seis números do PIN.");
    }
}

} // namespace
