/*
 * Opens the signalling WebSocket and carries out the direct channel between two devices on a local
 * network. The listening side starts a server and gives out a token and its addresses; the
 * answering side tries those addresses one at a time and sends the token as its first message. On
 * both sides the socket that wins goes through adopt and stays the channel's one connection until
 * close. Descriptions and addresses leave as signals, so whoever owns the channel has to carry
 * them to the peer.
 */
#include "app/sync/ui/peer_socket_native.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkRequest>

#include "app/sync/sync_frames.h"

namespace app::sync {

namespace {

constexpr const char* kOfferPrefix = "tolvek-direct-1 token=";
constexpr const char* kOrigin = "https://www.tolvek.jp";

// Gives an empty text for a wrong prefix or a token that isHex32 turns down; an empty peer token
// in turn keeps tryNext from connecting at all.
QString tokenOf(const QString& description) {
    if (!description.startsWith(kOfferPrefix)) return {};
    const QString token = description.mid(int(qstrlen(kOfferPrefix)));
    return isHex32(token.toStdString()) ? token : QString();
}

// Frames are small and answered one by one: without this each one may wait
// for the peer's delayed acknowledgement of the one before.
void lowDelay(QObject& owner) {
    // The option belongs to the TCP socket, which is reached as a child object. The search goes
    // through the whole tree below the owner, so a server and a single socket can both be passed.
    for (QAbstractSocket* transport : owner.findChildren<QAbstractSocket*>()) {
        transport->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
}

} // namespace

std::unique_ptr<QWebSocket> openPeerSocket(const QUrl& url) {
    // The socket's own origin is its one Origin header: a second one in the
    // request makes strict servers refuse the handshake.
    auto socket = std::make_unique<QWebSocket>(QString::fromLatin1(kOrigin));
    socket->open(QNetworkRequest(url));
    return socket;
}

QUrl signallingUrl(const QString& endpoint, const QString& mode, const QString& room, const QString& side) {
    QString base = endpoint;
    // "https:" has 6 characters and "http:" 5, so mid keeps the text from "//" on. Another scheme
    // is left as it is. Slashes at the end are cut because "/v1/" brings its own.
    if (base.startsWith("https:")) base = "wss:" + base.mid(6);
    else if (base.startsWith("http:")) base = "ws:" + base.mid(5);
    while (base.endsWith('/')) base.chop(1);
    return QUrl(base + "/v1/" + mode + "/" + room + "/" + side);
}

PeerChannel::PeerChannel(QObject* parent) : DirectChannel(parent) {}

PeerChannel::~PeerChannel() { close(); }

bool PeerChannel::isOwnDescription(const QString& description) { return description.startsWith(kOfferPrefix); }

void PeerChannel::offer() {
    // Must run before candidates, which has no port to give until the server listens.
    const QString description = listen();
    emit described(QStringLiteral("offer"), description);
    for (const QString& candidate : candidates()) emit candidateFound(candidate, QStringLiteral("0"), 0);
}

void PeerChannel::takeOffer(const QString& sdp) { emit described(QStringLiteral("answer"), answer(sdp)); }

QString PeerChannel::listen() {
    token_ = QString::fromStdString(newSecret());
    server_ = std::make_unique<QWebSocketServer>(QStringLiteral("tolvek"), QWebSocketServer::NonSecureMode);
    server_->setMaxPendingConnections(4);
    // Port 0 lets the system pick a free one; candidates reads it back from the server.
    server_->listen(QHostAddress::AnyIPv4, 0);
    connect(server_.get(), &QWebSocketServer::newConnection, this, [this] {
        lowDelay(*server_);
        while (QWebSocket* incoming = server_->nextPendingConnection()) {
            if (socket_ != nullptr) {
                incoming->deleteLater();
                continue;
            }
            // The first message must be the offer's token.
            incoming->setParent(this);
            // Several connections may wait here side by side, and the first to send the token
            // wins. One that sends something else, or the right token too late, is dropped at its
            // first message. The channel is made their parent so that they do not depend on the
            // server object.
            connect(incoming, &QWebSocket::textMessageReceived, this, [this, incoming](const QString& text) {
                if (socket_ == nullptr && text == token_) {
                    disconnect(incoming, &QWebSocket::textMessageReceived, this, nullptr);
                    server_->close();
                    adopt(incoming);
                } else if (socket_ != incoming) {
                    incoming->abort();
                    incoming->deleteLater();
                }
            });
        }
    });
    return QString::fromLatin1(kOfferPrefix) + token_;
}

QStringList PeerChannel::candidates() const {
    QStringList list;
    if (!server_ || !server_->isListening()) return list;
    const quint16 port = server_->serverPort();
    // Loopback is listed once, as the first entry, which is why the loop below skips loopback
    // addresses.
    list << QStringLiteral("ws://127.0.0.1:%1").arg(port);
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            list << QStringLiteral("ws://%1:%2").arg(address.toString()).arg(port);
        }
    }
    return list;
}

QString PeerChannel::answer(const QString& offer) {
    peerToken_ = tokenOf(offer);
    token_ = QString::fromStdString(newSecret());
    // Candidates may have arrived before the offer; they waited for the peer token and can be
    // tried from here on.
    tryNext();
    return QString::fromLatin1(kOfferPrefix) + token_;
}

void PeerChannel::addCandidate(const QString& candidate) {
    const QUrl url(candidate);
    // QUrl gives port -1 when the address names none, so such a candidate is dropped without
    // notice.
    if (url.scheme() != "ws" || url.port() <= 0) return;
    waiting_ << candidate;
    tryNext();
}

void PeerChannel::tryNext() {
    // Called whenever one of these conditions may have changed. It starts at most one attempt, and
    // none once a socket is adopted.
    if (socket_ != nullptr || trying_ != nullptr || peerToken_.isEmpty() || waiting_.isEmpty()) return;
    trying_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket* attempt = trying_;
    connect(attempt, &QWebSocket::connected, this, [this, attempt] {
        trying_ = nullptr;
        // Goes out before adopt, which emits opened: a receiver may send at once, and the listener
        // accepts nothing but the token as first message.
        attempt->sendTextMessage(peerToken_);
        adopt(attempt);
    });
    connect(attempt, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, attempt](QAbstractSocket::SocketError) {
        // An attempt that has already connected is no longer trying_, so a later error on it must
        // not start the next candidate.
        if (trying_ != attempt) return;
        trying_ = nullptr;
        attempt->deleteLater();
        tryNext();
    });
    // Taken off the list as it is tried, so a candidate that fails is not tried again.
    attempt->open(QUrl(waiting_.takeFirst()));
}

void PeerChannel::adopt(QWebSocket* socket) {
    socket_ = socket;
    // 32 * 1024 * 1024 is 33,554,432 bytes, the largest message this side accepts.
    socket_->setMaxAllowedIncomingMessageSize(32 * 1024 * 1024);
    lowDelay(*socket_);
    // Set before opened is emitted, so that send already works for whoever receives that signal.
    open_ = true;
    connect(socket_, &QWebSocket::textMessageReceived, this, &PeerChannel::message);
    connect(socket_, &QWebSocket::disconnected, this, [this] {
        // Keeps closed from being emitted when close has already turned open_ off.
        if (!open_) return;
        open_ = false;
        emit closed();
    });
    emit opened();
}

bool PeerChannel::isOpen() const { return open_ && socket_ != nullptr && socket_->isValid(); }

bool PeerChannel::send(const QString& text) {
    if (!isOpen()) return false;
    return socket_->sendTextMessage(text) >= 0;
}

void PeerChannel::close() {
    open_ = false;
    // Emptied before the running attempt is aborted: should that raise an error, tryNext finds
    // nothing left to start.
    waiting_.clear();
    if (server_) server_->close();
    if (trying_ != nullptr) {
        trying_->abort();
        trying_->deleteLater();
        trying_ = nullptr;
    }
    if (socket_ != nullptr) {
        // Cut off before the abort, so closing from this side emits no closed signal.
        disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

} // namespace app::sync
