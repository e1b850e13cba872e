#pragma once

// Devices for the sync tests: engines in this process over their own data
// folders, or headless engine processes, meeting through a relay on
// 127.0.0.1; and the waits and record helpers they share.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/sync/ui/signal_relay.h"
#include "app/sync/ui/unified_sync.h"
#include "child_program.h"
#include "core/crypto.h"
#include "core/json.h"
#include "support/qt_app.h"

namespace sync_test {

namespace fs = std::filesystem;

// Under ThreadSanitizer this process and the engines it starts run several
// times slower, so each limit stretches with them; a wait whose condition
// holds still ends as soon as it does.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif

inline bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > qint64(milliseconds) * kSlowdown) return false;
        qtApp().processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string entry(const std::string& description, std::int64_t revision) {
    return core::compactJson(core::Json{{"description", description}, {"amount", 1200}, {"isIncome", false},
                                        {"date", "2026-03-01T00:00:00.000Z"}, {"wifiRevision", revision}});
}

inline std::string newEntryName() { return "lancamento-" + core::newRandomId() + ".json"; }

// Record name -> text of every record of a folder; every file must parse.
inline std::map<std::string, std::string> records(const fs::path& root) {
    std::map<std::string, std::string> all;
    for (const auto& item : fs::directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (!app::Ledger::isBackupRecordName(name)) continue;
        all[name] = readText(item.path());
        core::parseObject(all[name]);
    }
    return all;
}

inline std::set<std::string> recordNames(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& [name, text] : records(root)) names.insert(name);
    return names;
}

// A data folder of its own under the temporary folder, removed at the end.
struct Folder {
    explicit Folder(const std::string& business = "Loja")
        : root(fs::temp_directory_path() / ("sync-test-" + core::newRandomId())) {
        fs::create_directories(root);
        writeText(root / "empresa.json", R"({"name":")" + business + R"(","usage":"commercial"})");
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

// A device as an engine in this process.
struct Device {
    explicit Device(const QString& endpoint, const std::string& business = "Loja Azul")
        : folder(business), ledger(folder.root), engine(ledger, true, endpoint) {}
    ~Device() { engine.dispose(); }
    Folder folder;
    const fs::path& root = folder.root;
    app::Ledger ledger;
    app::sync::RazEvudo engine;
};

// A link stored on one side as a pairing by PIN saves it; at the first
// meeting the mesh link that both devices derive takes over from it.
inline void seedLink(const fs::path& root, const std::string& key, const char* side, const std::string& device) {
    writeText(root / "vinculos-unificados.json",
              core::compactJson(core::Json::array(
                  {{{"link", key}, {"side", side}, {"usage", "commercial"}, {"profile", "Loja"}}})));
    writeText(root / ".sync-mesh.json", core::compactJson(core::Json{{"device", device}, {"seed", core::newRandomId()}}));
}

// A device as a process of the headless engine; what it last reported per
// key ("device", "pin", "code", "links", "status", "resting") and commands
// to it. `restMs`: the quiet period after which its links rest, when given.
class Node {
public:
    Node(const fs::path& root, const QString& endpoint, std::optional<int> restMs = std::nullopt)
        : root_(root), endpoint_(endpoint), restMs_(restMs) {
        start();
    }
    ~Node() { kill(); }
    void start() {
        reported_.clear();
        pending_.clear();
        std::vector<std::string> arguments{root_.string(), endpoint_.toStdString()};
        if (restMs_) arguments.push_back(std::to_string(*restMs_));
        process_ = std::make_unique<ChildProgram>(SYNC_NODE, arguments);
        process_->onOutput([this] { readLines(); });
    }
    void kill() { process_.reset(); }
    void command(const std::string& line) { process_->write(line + "\n"); }
    std::string reported(const std::string& key) const {
        auto found = reported_.find(key);
        return found == reported_.end() ? std::string() : found->second;
    }
    const fs::path& root() const { return root_; }
    // The engine's diagnostic log, for a failure's message.
    std::string diagnosticLog() {
        log_.clear();
        command("log");
        waitFor([] { return false; }, 1500);
        return log_;
    }

private:
    void readLines() {
        pending_ += process_->takeOutput();
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = QByteArray::fromStdString(pending_.substr(0, end)).trimmed().toStdString();
            pending_.erase(0, end + 1);
            const std::size_t space = line.find(' ');
            if (space == std::string::npos) continue;
            if (line.compare(0, space, "log") == 0) log_ += line.substr(space + 1) + "\n";
            else reported_[line.substr(0, space)] = line.substr(space + 1);
        }
    }

    fs::path root_;
    QString endpoint_;
    std::optional<int> restMs_;
    std::unique_ptr<ChildProgram> process_;
    std::string pending_;
    std::map<std::string, std::string> reported_;
    std::string log_;
};

// A relay on 127.0.0.1 for each test.
class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
        endpoint = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());
    }

    app::sync::SignalRelay relay;
    QString endpoint;
};

} // namespace sync_test
