// The signalling handshake as a strict WebSocket server reads it: one Origin
// header, the site's.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "app/sync/ui/peer_socket_native.h"
#include "support/qt_app.h"

namespace {

TEST(PeerSocket, TheHandshakeCarriesOneOriginHeader) {
    qtApp();
    QTcpServer server;
    // Port 0 lets the system pick a free one, read back below for the URL.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* client = server.nextPendingConnection();
        // Appends, because the request may arrive in several pieces.
        QObject::connect(client, &QTcpSocket::readyRead, [&request, client] { request += client->readAll(); });
    });
    const QUrl url = app::sync::signallingUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), "link",
                                              QString(64, 'a'), "a");
    auto socket = app::sync::openPeerSocket(url);
    // An empty line ends the HTTP headers, so by then all of them can be counted. The server never
    // replies; the request alone is enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return request.contains("\r\n\r\n"); }, 10000));
    int origins = 0;
    for (const QByteArray& line : request.split('\n')) {
        // Header names ignore case, so lines are lowered before comparing; a second Origin in
        // other casing would count too.
        if (line.trimmed().toLower().startsWith("origin:")) ++origins;
    }
    EXPECT_EQ(origins, 1) << request.toStdString();
    EXPECT_TRUE(request.startsWith("GET /v1/link/" + QByteArray(64, 'a') + "/a ")) << request.toStdString();
}

} // namespace
