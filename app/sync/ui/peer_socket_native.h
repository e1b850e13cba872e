#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include "app/sync/ui/direct_channel.h"

namespace app::sync {

// The signalling connection: a WebSocket with the site's Origin header.
std::unique_ptr<QWebSocket> openPeerSocket(const QUrl& url);
// The signalling address of a room: the endpoint with "https:" made
// "wss:" (or "http:" "ws:"), then "/v1/", mode, room and side.
QUrl signallingUrl(const QString& endpoint, const QString& mode, const QString& room, const QString& side);

// The local direct channel, kept beside the WebRTC one as the fallback: a
// WebSocket between two devices on the local network. Side "a" listens and
// offers its addresses as candidates; side "b" connects to the first
// candidate that answers. The offer and answer carry a fresh token each;
// the listener takes only the connection that presents the offer's token.
class PeerChannel : public DirectChannel {
    Q_OBJECT
public:
    explicit PeerChannel(QObject* parent = nullptr);
    ~PeerChannel() override;

    // Whether a description is this channel's offer (else a WebRTC one).
    static bool isOwnDescription(const QString& description);

    // Side "a": starts listening; the offer text and the candidates.
    QString listen();
    QStringList candidates() const;
    // Side "b": takes the offer and gives the answer.
    QString answer(const QString& offer);
    // Side "b": tries a candidate of side "a" (later ones wait their turn).
    void addCandidate(const QString& candidate);

    void offer() override;
    void takeOffer(const QString& sdp) override;
    void takeAnswer(const QString&) override {}
    void addRemoteCandidate(const QString& candidate, const QString&, int) override { addCandidate(candidate); }

    bool isOpen() const override;
    bool send(const QString& text) override;
    void close() override;

private:
    void adopt(QWebSocket* socket);
    void tryNext();

    std::unique_ptr<QWebSocketServer> server_;
    QWebSocket* socket_ = nullptr;
    QWebSocket* trying_ = nullptr;
    QString token_;
    QString peerToken_;
    QStringList waiting_;
    bool open_ = false;
};

} // namespace app::sync
