#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QWebSocket>

#include "app/sync/meeting.h"
#include "app/sync/ui/direct_transport.h"
#include "core/json.h"

namespace app::sync {

// What the line tells its session, each with the generation its socket or
// channel was opened under.
struct LineEvent {
    enum class Kind {
        Signalled,         // text: a message of the signalling service
        Connected,         // the room is joined
        SocketLost,        // closed: without an error
        ChannelOpened,
        ChannelMessage,    // text
        ChannelLost,       // text: for the user
        NegotiationFailed, // text: what failed, for the log
        Log,               // text
    };
    Kind kind;
    int generation = 0;
    std::string text;
    bool closed = false;
};

// The two connections of a peer session: its place in a room of the
// signalling service and its direct channel. The channel's descriptions and
// candidates go to the room as they come; nothing of a socket or channel
// that was replaced or closed is told. What a meeting's driver calls is
// virtual, so that its tests can stand in a line of their own.
class PeerLine : public QObject {
public:
    explicit PeerLine(std::function<void(const LineEvent&)> told) : told_(std::move(told)) {}
    ~PeerLine() override { PeerLine::closeAll(); }

    // Throws when the socket cannot even be made.
    virtual void openSocket(const QUrl& url, int generation);
    // A fresh channel, the one before closed.
    void openChannel(DirectTransport transport, int generation);
    virtual void closeChannel();
    virtual void closeAll();

    virtual bool inRoom() const { return socket_ && socket_->isValid(); }
    bool isOpen() const { return channel_ && channel_->isOpen(); }
    DirectChannel* channel() const { return channel_.get(); }
    DirectTransport transport() const noexcept { return transport_; }
    // One message on the channel; false when it cannot go now.
    bool send(const std::string& text) { return isOpen() && channel_->send(QString::fromStdString(text)); }
    // A plain frame, in as many messages as the channel's size asks; false
    // when one cannot go now.
    bool sendFrame(const core::Json& frame);
    void signal(const core::Json& message);
    // Carries out the meeting's actions on the direct channel (opening it,
    // the offer, the answer, the candidates) under generation; false for the
    // other kinds, which are the session's. An answering side follows the
    // offerer's transport, else the channel opens on own.
    virtual bool negotiate(const MeetingAction& action, DirectTransport own, int generation);

private:
    void tell(LineEvent::Kind kind, int generation, std::string text = {}, bool closed = false);

    std::function<void(const LineEvent&)> told_;
    std::unique_ptr<QWebSocket> socket_;
    std::unique_ptr<DirectChannel> channel_;
    DirectTransport transport_ = DirectTransport::WebRtc;
};

} // namespace app::sync
