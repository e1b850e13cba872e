/*
 * Holds the signalling socket and the direct channel, and turns their Qt signals into LineEvents
 * for the one callback. Each connection captures the generation it was opened under, by which the
 * receiver can tell late events apart. Descriptions and candidates skip the callback and go
 * straight to the room through signal(). Closing cuts the signals first and deletes the object
 * later, so a closed socket or channel tells nothing more.
 */
#include "app/sync/ui/peer_line.h"

#include "app/i18n/app_language.h"
#include "app/sync/sync_frames.h"
#include "app/sync/ui/peer_socket_native.h"

namespace app::sync {

void PeerLine::tell(LineEvent::Kind kind, int generation, std::string text, bool closed) {
    told_(LineEvent{kind, generation, std::move(text), closed});
}

void PeerLine::openSocket(const QUrl& url, int g) {
    socket_ = openPeerSocket(url);
    using Kind = LineEvent::Kind;
    connect(socket_.get(), &QWebSocket::textMessageReceived, this,
            [this, g](const QString& text) { tell(Kind::Signalled, g, text.toStdString()); });
    // A socket that reports an error and then disconnects tells SocketLost twice, first with
    // closed false and then with it true, unless it was closed in between.
    connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, g](QAbstractSocket::SocketError) { tell(Kind::SocketLost, g); });
    connect(socket_.get(), &QWebSocket::disconnected, this, [this, g] { tell(Kind::SocketLost, g, {}, true); });
    connect(socket_.get(), &QWebSocket::connected, this, [this, g] { tell(Kind::Connected, g); });
}

void PeerLine::signal(const core::Json& message) {
    // Outside the room the message is dropped without a word to the caller; nothing is queued for
    // a later join.
    if (inRoom()) socket_->sendTextMessage(QString::fromStdString(frameText(message)));
}

bool PeerLine::sendFrame(const core::Json& frame) {
    if (!isOpen()) return false;
    // newSecret() is called once per frame, so all its pieces are split under the same value.
    // Sending stops at the first piece that can't go, so false may come after earlier pieces have
    // left.
    for (const std::string& message : splitFrame(frameText(frame), newSecret())) {
        if (!send(message)) return false;
    }
    return true;
}

bool PeerLine::negotiate(const MeetingAction& action, DirectTransport own, int generation) {
    using Kind = MeetingAction::Kind;
    const QString text = QString::fromStdString(action.text);
    switch (action.kind) {
    case Kind::OpenChannel: openChannel(own, generation); return true;
    // The offer and the candidates follow from the channel.
    case Kind::Offer:
        if (channel_) channel_->offer();
        return true;
    case Kind::TakeOffer:
        // An offer made by the other transport replaces the channel opened before: with WebRtc
        // open and a local description received, a local channel takes its place. An offer of the
        // same transport needs a channel that is already there.
        if (transportOfOffer(text) != transport_) openChannel(transportOfOffer(text), generation);
        channel_->takeOffer(text);
        return true;
    case Kind::TakeAnswer:
        if (channel_) channel_->takeAnswer(text);
        return true;
    case Kind::AddCandidate:
        if (channel_) channel_->addRemoteCandidate(text, action.mid ? QString::fromStdString(*action.mid) : QString(), action.mlineIndex);
        return true;
    default: return false;
    }
}

void PeerLine::openChannel(DirectTransport transport, int g) {
    // The former channel is silenced and let go before the new one is made, so the two never tell
    // events side by side.
    closeChannel();
    transport_ = transport;
    channel_ = makeDirectChannel(transport);
    DirectChannel* channel = channel_.get();
    using Kind = LineEvent::Kind;
    connect(channel, &DirectChannel::opened, this, [this, g] { tell(Kind::ChannelOpened, g); });
    connect(channel, &DirectChannel::closed, this, [this, g] {
        tell(Kind::Log, g, app::tr("Canal {0}.", {"closed"}));
        tell(Kind::ChannelLost, g, app::tr("Canal direto encerrado. Aguardando reconexão."));
    });
    connect(channel, &DirectChannel::message, this,
            [this, g](const QString& text) { tell(Kind::ChannelMessage, g, text.toStdString()); });
    connect(channel, &DirectChannel::described, this, [this](const QString& type, const QString& sdp) {
        signal({{"kind", type.toStdString()}, {"sdp", sdp.toStdString()}});
    });
    // An empty mid and a negative index go out as default Json values in place of a string or
    // number. Index 0 is a real index and is sent as 0.
    connect(channel, &DirectChannel::candidateFound, this, [this](const QString& candidate, const QString& mid, int index) {
        signal({{"kind", "ice"},
                {"candidate", {{"candidate", candidate.toStdString()},
                               {"sdpMid", mid.isEmpty() ? core::Json() : core::Json(mid.toStdString())},
                               {"sdpMLineIndex", index < 0 ? core::Json() : core::Json(index)}}}});
    });
    connect(channel, &DirectChannel::stateChanged, this,
            [this, g](const QString& state) { tell(Kind::Log, g, app::tr("ICE {0}.", {state.toStdString()})); });
    connect(channel, &DirectChannel::broken, this, [this, g] {
        tell(Kind::ChannelLost, g,
             app::tr("A conexão direta foi interrompida. Confira se ambos estão abertos na mesma rede."));
    });
    connect(channel, &DirectChannel::negotiationFailed, this,
            [this, g](const QString& what) { tell(Kind::NegotiationFailed, g, what.toStdString()); });
}

void PeerLine::closeChannel() {
    if (!channel_) return;
    // Disconnected before close(), or a deliberate closing would be told as ChannelLost and look
    // like a dropped connection.
    disconnect(channel_.get(), nullptr, this, nullptr);
    channel_->close();
    // The call may come from a handler of this very channel's signal, so the object must outlive
    // it; deleteLater() waits for the event loop. release() leaves channel_ null, which makes a
    // second call harmless.
    channel_.release()->deleteLater();
}

void PeerLine::closeAll() {
    if (socket_) {
        disconnect(socket_.get(), nullptr, this, nullptr);
        // abort() drops the socket at once, without the closing handshake that close() would
        // begin.
        socket_->abort();
        socket_.release()->deleteLater();
    }
    closeChannel();
}

} // namespace app::sync
