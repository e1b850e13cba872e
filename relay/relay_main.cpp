// The signalling relay of device sync: tolvek_relay [address] [port].
#include <cstdio>

#include <QCoreApplication>
#include <QHostAddress>

#include "app/sync/ui/signal_relay.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without arguments the relay listens on the loopback address, reachable from this machine
    // only.
    const QHostAddress address(args.size() > 1 ? args[1] : QStringLiteral("127.0.0.1"));
    const quint16 port = args.size() > 2 ? quint16(args[2].toUInt()) : quint16(8787);
    app::sync::SignalRelay relay;
    if (!relay.listen(address, port)) {
        std::fprintf(stderr, "tolvek_relay: cannot listen on %s:%u\n", qPrintable(address.toString()), unsigned(port));
        return 1;
    }
    std::printf("tolvek_relay listening on %s:%u\n", qPrintable(address.toString()), unsigned(relay.port()));
    // Output to a pipe is buffered, so without the flush a process waiting for this line might not
    // see it while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
