/*
 * Runs the WebSocket side of the relay, while RelayRooms decides who may sit where. Each accepted
 * socket gets a connection number, which is its key both in the rooms and in sockets_. Messages
 * are forwarded by asking the rooms for the peer's number and then looking up its socket. The two
 * records have to change together whenever a connection joins, leaves or is replaced.
 */
#include "app/sync/ui/signal_relay.h"

#include <QDateTime>
#include <QUrl>

namespace app::sync {

namespace {

const QString kPeer = QStringLiteral("{\"kind\":\"peer\"}");

} // namespace

SignalRelay::SignalRelay(QObject* parent) : SignalRelay(Limits{}, parent) {}

SignalRelay::SignalRelay(Limits limits, QObject* parent)
    : QObject(parent), limits_(limits),
      server_(std::make_unique<QWebSocketServer>(QStringLiteral("tolvek-relay"), QWebSocketServer::NonSecureMode)),
      rooms_(RelayRooms::Limits{limits.rooms, limits.pinJoinsPerMinute}) {
    connect(server_.get(), &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = server_->nextPendingConnection()) join(socket);
    });
}

SignalRelay::~SignalRelay() {
    server_->close();
    for (auto& [connection, socket] : sockets_) {
        // Must come before abort: the disconnected handler erases from sockets_, which would
        // invalidate this loop's iterator.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

bool SignalRelay::listen(const QHostAddress& address, quint16 port) { return server_->listen(address, port); }

quint16 SignalRelay::port() const { return server_->serverPort(); }

// Lets go of a connection whose seat the rooms have already given away. Its handlers are cut
// first, so its disconnected handler does not call leave for it. An unknown number is ignored.
void SignalRelay::drop(RelayRooms::Connection connection) {
    const auto found = sockets_.find(connection);
    if (found == sockets_.end()) return;
    QWebSocket* stale = found->second;
    sockets_.erase(found);
    disconnect(stale, nullptr, this, nullptr);
    stale->abort();
    stale->deleteLater();
}

void SignalRelay::join(QWebSocket* socket) {
    // The server is the socket's parent until now; the relay takes it over.
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(quint64(limits_.maxMessage));
    // Numbers are not reused, and a refused connection uses one up as well.
    const RelayRooms::Connection connection = nextConnection_++;
    const RelayRooms::Joined joined =
        rooms_.join(connection, socket->requestUrl().path().toStdString(), socket->peerAddress().toString().toStdString(),
                    QDateTime::currentMSecsSinceEpoch());
    if (joined.refused != RelayRooms::Refusal::none) {
        const QWebSocketProtocol::CloseCode code = joined.refused == RelayRooms::Refusal::badPath
                                                       ? QWebSocketProtocol::CloseCodePolicyViolated
                                                   : joined.refused == RelayRooms::Refusal::tooManyPinJoins
                                                       ? QWebSocketProtocol::CloseCodeTooMuchData
                                                       : QWebSocketProtocol::CloseCodeAbnormalDisconnection;
        // A refused socket was never put in sockets_ and has no handlers, so closing and deleting
        // it is all the cleanup it needs.
        socket->close(code);
        socket->deleteLater();
        return;
    }
    if (joined.replaced) drop(*joined.replaced);
    sockets_[connection] = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, connection](const QString& text) {
        // Looked up for every message, since the peer can leave or be replaced. With nobody on the
        // other side the text is dropped, not kept for later.
        const std::optional<RelayRooms::Connection> peer = rooms_.peerOf(connection);
        if (!peer) return;
        const auto other = sockets_.find(*peer);
        if (other != sockets_.end()) other->second->sendTextMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, connection] {
        rooms_.leave(connection);
        sockets_.erase(connection);
        socket->deleteLater();
    });
    // Sent last, once this socket is in sockets_, so that both sides can be found and told.
    if (joined.met) {
        for (RelayRooms::Connection side : {joined.met->first, joined.met->second}) {
            const auto found = sockets_.find(side);
            if (found != sockets_.end()) found->second->sendTextMessage(kPeer);
        }
    }
}

} // namespace app::sync
