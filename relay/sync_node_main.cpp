// A headless sync engine over one data folder, for tests and measurements:
// tolvek_sync_node <data folder> <endpoint> [<quiet ms before a link rests>].
// Prints one line per second:
// "status <authenticated sessions> <status text>", and a line whenever one
// of these changes: "device <id>", "pin <PIN>", "code <comparison code>",
// "links <remote>:<mesh>,..." (remotes not yet known as "?"), "message
// <pairing message>" ("-" when there is none), "resting <resting links>".
// Reads commands on its standard input, one a line: "invite <profile>",
// "find <PIN>", "approve", "unlink <remote device id>", "log" (prints the
// diagnostic log, each line after "log ").
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include "app/store/ledger.h"
#include "app/sync/ui/unified_sync.h"

namespace {

// Prints "<key> <value>" when the value differs from the one printed last.
class Reporter {
public:
    void report(const std::string& key, const std::string& value) {
        auto [place, added] = printed_.try_emplace(key, value);
        if (!added && place->second == value) return;
        place->second = value;
        std::printf("%s %s\n", key.c_str(), value.c_str());
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::string> printed_;
};

std::string linksLine(const app::sync::RazEvudo& engine) {
    std::string line;
    for (const app::SyncLink& link : engine.linkedDevices()) {
        if (!line.empty()) line += ",";
        line += app::linkValue(link, "remote").value_or("?") + ":" + app::linkValue(link, "mesh").value_or("false");
    }
    return line.empty() ? "-" : line;
}

void command(app::sync::RazEvudo& engine, const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    try {
        if (verb == "invite") engine.invitePhone(argument, "commercial");
        else if (verb == "find") engine.findPairing(argument);
        else if (verb == "approve") engine.approvePairing();
        else if (verb == "log") {
            const std::string log = engine.diagnosticLog();
            for (std::size_t start = 0; start <= log.size();) {
                const std::size_t end = std::min(log.find('\n', start), log.size());
                std::printf("log %s\n", log.substr(start, end - start).c_str());
                start = end + 1;
            }
            std::fflush(stdout);
        }
        else if (verb == "unlink") {
            for (const app::SyncLink& link : engine.linkedDevices()) {
                if (app::linkValue(link, "remote") == argument) engine.unlinkDevice(*app::linkValue(link, "link"));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "command %s failed: %s\n", verb.c_str(), error.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tolvek_sync_node <data folder> <endpoint> [<rest ms>]\n");
        return 2;
    }
    app::Ledger ledger(args[1].toStdString());
    app::sync::RazEvudo engine(ledger, true, args[2]);
    if (args.size() > 3) {
        app::sync::SessionTimings timings;
        timings.restMs = args[3].toLongLong();
        engine.setSessionTimings(timings);
    }
    Reporter reporter;
    auto state = [&] {
        reporter.report("device", engine.deviceId());
        if (engine.pairingCode()) reporter.report("pin", *engine.pairingCode());
        if (engine.comparisonCode()) reporter.report("code", *engine.comparisonCode());
        reporter.report("links", linksLine(engine));
        reporter.report("message", engine.pairingMessage().value_or("-"));
        reporter.report("resting", std::to_string(engine.restingCount()));
    };
    QObject::connect(&engine, &app::sync::RazEvudo::changed, state);
    engine.enableAutomaticSync();
    state();

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            command(engine, line);
            state();
        }
    });

    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        state();
        std::printf("status %d %s\n", engine.authenticatedCount(), engine.status().c_str());
        std::fflush(stdout);
    });
    report.start(1000);
    return app.exec();
}
