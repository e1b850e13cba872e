#include "app/sync/ui/signal_relay.h"

#include <QRegularExpression>
#include <QUrl>

namespace app::sync {

namespace {

const QRegularExpression& roomPath() {
    static const QRegularExpression pattern(
        QStringLiteral("^/v1/(?:(pair)/([0-9]{6})|(link)/([a-f0-9]{64}))/([ab])$"));
    return pattern;
}

const QString kPeer = QStringLiteral("{\"kind\":\"peer\"}");

} // namespace

SignalRelay::SignalRelay(QObject* parent) : SignalRelay(Limits{}, parent) {}

SignalRelay::SignalRelay(Limits limits, QObject* parent)
    : QObject(parent), limits_(limits),
      server_(std::make_unique<QWebSocketServer>(QStringLiteral("tolvek-relay"), QWebSocketServer::NonSecureMode)) {
    connect(server_.get(), &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = server_->nextPendingConnection()) join(socket);
    });
}

SignalRelay::~SignalRelay() {
    server_->close();
    for (auto& [name, room] : rooms_) {
        for (QWebSocket* side : {room.a, room.b}) {
            if (side != nullptr) {
                disconnect(side, nullptr, this, nullptr);
                side->abort();
                side->deleteLater();
            }
        }
    }
}

bool SignalRelay::listen(const QHostAddress& address, quint16 port) { return server_->listen(address, port); }

quint16 SignalRelay::port() const { return server_->serverPort(); }

bool SignalRelay::allowPinJoin(const QHostAddress& from) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<QDateTime>& joins = pinJoins_[from.toString()];
    std::erase_if(joins, [&](const QDateTime& at) { return at.secsTo(now) >= 60; });
    if (int(joins.size()) >= limits_.pinJoinsPerMinute) return false;
    joins.push_back(now);
    return true;
}

void SignalRelay::join(QWebSocket* socket) {
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(quint64(limits_.maxMessage));
    const QRegularExpressionMatch match = roomPath().match(socket->requestUrl().path());
    auto refuse = [socket](QWebSocketProtocol::CloseCode code) {
        socket->close(code);
        socket->deleteLater();
    };
    if (!match.hasMatch()) return refuse(QWebSocketProtocol::CloseCodePolicyViolated);
    const bool pin = !match.captured(1).isEmpty();
    const QString room = pin ? "pair/" + match.captured(2) : "link/" + match.captured(4);
    const bool sideA = match.captured(5) == "a";
    if (pin && !allowPinJoin(socket->peerAddress())) return refuse(QWebSocketProtocol::CloseCodeTooMuchData);
    if (!rooms_.count(room) && roomCount() >= limits_.rooms) return refuse(QWebSocketProtocol::CloseCodeAbnormalDisconnection);

    Room& slot = rooms_[room];
    QWebSocket*& own = sideA ? slot.a : slot.b;
    if (own != nullptr) {
        // A side that comes again replaces its stale connection.
        QWebSocket* stale = own;
        own = nullptr;
        disconnect(stale, nullptr, this, nullptr);
        stale->abort();
        stale->deleteLater();
    }
    own = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, room, sideA](const QString& text) {
        auto found = rooms_.find(room);
        if (found == rooms_.end()) return;
        QWebSocket* other = sideA ? found->second.b : found->second.a;
        if (other != nullptr) other->sendTextMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, room, sideA] {
        auto found = rooms_.find(room);
        if (found != rooms_.end() && (sideA ? found->second.a : found->second.b) == socket) leave(socket, room, sideA);
        socket->deleteLater();
    });
    if (slot.a != nullptr && slot.b != nullptr) {
        slot.a->sendTextMessage(kPeer);
        slot.b->sendTextMessage(kPeer);
    }
}

void SignalRelay::leave(QWebSocket* socket, const QString& room, bool sideA) {
    auto found = rooms_.find(room);
    if (found == rooms_.end()) return;
    (sideA ? found->second.a : found->second.b) = nullptr;
    if (found->second.a == nullptr && found->second.b == nullptr) rooms_.erase(found);
}

} // namespace app::sync
