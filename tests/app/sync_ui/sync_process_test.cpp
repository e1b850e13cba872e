// Two devices as two processes of the headless engine, each with its own
// data folder, linked through the relay: thousands of records cross both
// ways, one device is killed with SIGKILL in the middle and, restarted,
// loses nothing; edits made on both sides afterwards reach the other.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/sync/ui/signal_relay.h"
#include "core/crypto.h"
#include "core/json.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        qtApp().processEvents(QEventLoop::AllEvents, 50);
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
    return core::compactJson(core::Json{{"description", description}, {"amount", 800}, {"isIncome", true},
                                        {"date", "2026-05-01T00:00:00.000Z"}, {"wifiRevision", revision}});
}

// Record name -> text of every record of a folder; every file must parse.
std::map<std::string, std::string> records(const fs::path& root) {
    std::map<std::string, std::string> all;
    for (const auto& item : fs::directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (!app::Ledger::isBackupRecordName(name)) continue;
        all[name] = readText(item.path());
        core::parseObject(all[name]);
    }
    return all;
}

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("sync-node-" + core::newRandomId())) { fs::create_directories(root); }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

void seedLink(const fs::path& root, const std::string& key, const char* side, const std::string& device) {
    writeText(root / "empresa.json", R"({"name":"Loja","usage":"commercial"})");
    writeText(root / "vinculos-unificados.json", core::compactJson(core::Json::array(
                                                     {{{"link", key}, {"side", side}, {"usage", "commercial"},
                                                       {"profile", "Loja"}}})));
    writeText(root / ".sync-mesh.json", core::compactJson(core::Json{{"device", device}, {"seed", core::newRandomId()}}));
}

class Node {
public:
    Node(const fs::path& root, const QString& endpoint) : root_(root), endpoint_(endpoint) { start(); }
    ~Node() { kill(); }
    void start() {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(SYNC_NODE, {QString::fromStdString(root_.string()), endpoint_});
        process_->waitForStarted();
    }
    void kill() {
        if (!process_) return;
        ::kill(pid_t(process_->processId()), SIGKILL);
        process_->waitForFinished(5000);
        process_.reset();
    }

private:
    fs::path root_;
    QString endpoint_;
    std::unique_ptr<QProcess> process_;
};

TEST(SyncProcesses, ThousandsOfRecordsBothWaysSurviveAKilledPeer) {
    qtApp();
    app::sync::SignalRelay relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());
    Folder a;
    Folder b;
    const std::string key = core::newRandomId();
    seedLink(a.root, key, "a", core::newRandomId());
    seedLink(b.root, key, "b", core::newRandomId());
    const int each = 600;
    for (int i = 0; i < each; ++i) {
        writeText(a.root / ("lancamento-" + core::newRandomId() + ".json"), entry("a " + std::to_string(i), 1));
        writeText(b.root / ("lancamento-" + core::newRandomId() + ".json"), entry("b " + std::to_string(i), 1));
    }
    const std::size_t total = 2 * each + 1;

    QElapsedTimer clock;
    clock.start();
    Node nodeA(a.root, endpoint);
    auto nodeB = std::make_unique<Node>(b.root, endpoint);
    ASSERT_TRUE(waitFor([&] { return records(b.root).size() > std::size_t(each) + 150; }, 120000));
    nodeB->kill();
    const auto survived = records(b.root); // every file parses: nothing half written
    nodeB = std::make_unique<Node>(b.root, endpoint);
    for (const auto& [name, text] : survived) ASSERT_EQ(records(b.root).at(name), text);

    ASSERT_TRUE(waitFor([&] { return records(a.root).size() == total && records(b.root) == records(a.root); }, 240000))
        << "a: " << records(a.root).size() << " b: " << records(b.root).size();
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::printf("[ figures  ] %d records each way in %.1f s (%.0f records/s, one restart included)\n", each, seconds,
                2 * each / seconds);

    // Edits on both sides while both run.
    const auto before = records(a.root);
    int edited = 0;
    for (const auto& [name, text] : before) {
        if (name == "empresa.json") continue;
        const fs::path& side = edited % 2 ? a.root : b.root;
        writeText(side / name, entry("edited " + std::to_string(edited), 1000 + edited));
        if (++edited == 100) break;
    }
    ASSERT_TRUE(waitFor([&] {
        const auto onA = records(a.root);
        return onA == records(b.root) && onA != before;
    }, 60000));
    int seen = 0;
    for (const auto& [name, text] : records(a.root)) seen += text.find("\"edited ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(seen, 100);
}

} // namespace
