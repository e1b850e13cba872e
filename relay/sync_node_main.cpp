// A headless sync engine over one data folder, for tests and measurements:
// tolvek_sync_node <data folder> <endpoint>. Prints one line per second:
// "status <authenticated sessions> <status text>".
#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "app/store/ledger.h"
#include "app/sync/ui/unified_sync.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tolvek_sync_node <data folder> <endpoint>\n");
        return 2;
    }
    app::Ledger ledger(args[1].toStdString());
    app::sync::RazEvudo engine(ledger, true, args[2]);
    engine.enableAutomaticSync();
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("status %d %s\n", engine.authenticatedCount(), engine.status().c_str());
        std::fflush(stdout);
    });
    report.start(1000);
    return app.exec();
}
