// The meeting of a saved link at the relay when one device comes to the room
// again on a new connection while the other has already offered to its
// earlier one: the offer went to a connection that no longer listens, so the
// offering device must offer again at once, not only once its own limit for
// the direct channel has run out and its retry has waited.
#include <map>

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include "sync_test_support.h"

namespace {

using namespace sync_test;

// Carries every message of a room between its two sides, as the relay does,
// except the first offer: that one is kept back, and device b's signalling
// is cut instead, so b meets again on a new connection after its backoff.
class CuttingRelay : public QObject {
public:
    CuttingRelay() : server_("cutting", QWebSocketServer::NonSecureMode) {
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = server_.nextPendingConnection()) join(socket);
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    bool cut() const { return cut_; }

private:
    struct Room {
        QWebSocket* a = nullptr;
        QWebSocket* b = nullptr;
    };

    void join(QWebSocket* socket) {
        socket->setParent(this);
        const QString path = socket->requestUrl().path();
        const QString name = path.section('/', 2, 3);
        const bool sideA = path.endsWith("/a");
        Room& room = rooms_[name];
        (sideA ? room.a : room.b) = socket;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, name, sideA, socket](const QString& text) {
            Room& room = rooms_[name];
            // A connection its device has left says nothing any more.
            if ((sideA ? room.a : room.b) != socket) return;
            if (sideA && !cut_ && text.contains(QStringLiteral("\"kind\":\"offer\"")) && room.b != nullptr) {
                cut_ = true;
                room.b->abort();
                return;
            }
            if (QWebSocket* other = sideA ? room.b : room.a) other->sendTextMessage(text);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, name, sideA, socket] {
            QWebSocket*& own = sideA ? rooms_[name].a : rooms_[name].b;
            if (own == socket) own = nullptr;
        });
        if (room.a != nullptr && room.b != nullptr) {
            for (QWebSocket* side : {room.a, room.b}) side->sendTextMessage(QStringLiteral("{\"kind\":\"peer\"}"));
        }
    }

    QWebSocketServer server_;
    std::map<QString, Room> rooms_;
    bool cut_ = false;
};

TEST(SyncMeeting, ADeviceBackInTheRoomAfterAnOfferIsOfferedAgainAtOnce) {
    qtApp();
    CuttingRelay relay;
    ASSERT_TRUE(relay.listen());
    Device a(relay.endpoint());
    Device b(relay.endpoint());
    const std::string key = core::newRandomId();
    seedLink(a.root, key, "a", core::newRandomId());
    seedLink(b.root, key, "b", core::newRandomId());
    for (Device* device : {&a, &b}) device->engine.enableAutomaticSync();
    ASSERT_TRUE(waitFor([&] { return relay.cut(); }, 30000)) << a.engine.diagnosticLog();

    // b comes back after its backoff (up to 10 s) and the meeting takes about
    // a second; waiting out a's limit for the direct channel (25 s from b's
    // return) and then a's own retry would take well over half a minute.
    EXPECT_TRUE(waitFor([&] { return a.engine.authenticatedCount() > 0 && b.engine.authenticatedCount() > 0; }, 20000))
        << a.engine.diagnosticLog() << "\n" << b.engine.diagnosticLog();
}

} // namespace
