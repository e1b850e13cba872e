#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "app/store/ledger.h"
#include "app/sync/link_session.h"
#include "app/sync/meeting.h"
#include "app/sync/pairing.h"
#include "app/sync/sync_frames.h"
#include "app/sync/ui/peer_line.h"
#include "app/sync/ui/session_pilot.h"
#include "app/sync/ui/session_timers.h"

namespace app::sync {

// One connection to one other device: a saved link ("link"), or an
// invitation ("pair") that becomes a link session once both users confirm.
class PeerSession : public QObject {
    Q_OBJECT
public:
    PeerSession(SessionPilot& pilot, QString mode, std::string code, std::string side, std::string usage,
                std::string profile, std::shared_ptr<SyncLink> link = nullptr);
    ~PeerSession() override;

    void connectPeer();
    void close();
    void pulse();
    void failed(const std::string& text);

    bool isClosed() const noexcept { return closed_; }
    bool isAuthenticated() const noexcept { return machine_ && machine_->isAuthenticated(); }
    bool isBusy() const noexcept { return !machine_ || machine_->isBusy(); }
    // Up to date with the peer, the connection closed by agreement until a
    // record has to cross or the peer comes back.
    bool isResting() const noexcept { return machine_ && machine_->isRested(); }
    // The last failure for the user: of the connection, else of a pulse.
    std::optional<std::string> message() const;
    // A record held back on this link, for the status line.
    std::optional<std::string> refusal() const { return machine_ ? machine_->refusal() : std::nullopt; }
    const std::shared_ptr<SyncLink>& link() const noexcept { return link_; }
    bool hasProposal() const noexcept { return pairing_ && pairing_->hasProposal(); }
    const std::string& side() const noexcept { return side_; }
    int attempts() const noexcept { return timers_.attempts(); }
    std::string label() const;

    // Pairing: the user's confirmation on this device.
    void approve();
    // Sends an encrypted frame; false when it cannot go now.
    bool send(const core::Json& frame);

private:
    friend class RazEvudo;

    void cleanup();
    // The connection's link session is over.
    void endSession();
    void retry();
    void told(const LineEvent& event);
    // Carries out what the meeting asked for, in order, while it is still
    // the current one.
    void runMeeting(MeetingActions actions);
    void meetingAction(MeetingAction& action);
    Meeting::Link linkState() const;
    void useChannel();
    void channelLost(const std::string& text);
    void rest();
    void wake();
    void startLinkSession();
    // Carries out what the link session asked for, in order, while it is
    // still the current one.
    void run(SessionActions actions);
    // Carries out what the pairing asked for, in order.
    void runPairing(PairingActions actions);
    bool raw(const core::Json& frame);
    void received(const std::string& text);
    void adopt(SyncLink link, const std::optional<std::string>& remote);
    void log(const std::string& text);

    SessionPilot& pilot_;
    QString mode_;
    std::string code_;
    std::string side_;
    std::string usage_;
    std::string profile_;
    std::shared_ptr<SyncLink> link_;
    // The handshake of an invitation on its current channel.
    std::unique_ptr<Pairing> pairing_;

    PeerLine line_;
    // The protocol of the current connection of a link; a fresh one for
    // every connection.
    std::unique_ptr<LinkSession> machine_;
    // Tells store answers for an earlier connection's session apart.
    std::uint64_t machineSerial_ = 0;
    Reassembly fragments_;
    // The meeting of every connection.
    Meeting meeting_;
    SessionTimers timers_;

    bool closed_ = false;
    std::optional<std::string> message_;
};

} // namespace app::sync
