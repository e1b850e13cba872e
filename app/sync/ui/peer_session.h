#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "app/store/ledger.h"
#include "app/sync/ui/link_driver.h"
#include "app/sync/ui/meeting_driver.h"
#include "app/sync/pairing_carrier.h"
#include "app/sync/ui/session_pilot.h"
#include "app/sync/ui/session_timers.h"

namespace app::sync {

// One connection to one other device: a saved link ("link"), or an
// invitation ("pair") that becomes a link session once both users confirm.
// Its meeting, its invitation's handshake and its link's session are each
// carried out by their own driver; this ties them together and to the
// engine.
class PeerSession : public QObject, private MeetingHost, private PairingHost, private LinkHost {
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
    bool isAuthenticated() const noexcept { return session() && session()->isAuthenticated(); }
    bool isBusy() const noexcept { return !session() || session()->isBusy(); }
    // Up to date with the peer, the connection closed by agreement until a
    // record has to cross or the peer comes back.
    bool isResting() const noexcept { return session() && session()->isRested(); }
    // The last failure for the user: of the connection, else of a pulse.
    std::optional<std::string> message() const;
    // A record held back on this link, for the status line.
    std::optional<std::string> refusal() const { return session() ? session()->refusal() : std::nullopt; }
    const std::shared_ptr<SyncLink>& link() const noexcept { return link_; }
    bool hasProposal() const noexcept { return !link_ && pairing_ && pairing_->hasProposal(); }
    const std::string& side() const noexcept { return side_; }
    int attempts() const noexcept { return timers_.attempts(); }
    std::string label() const;

    // Pairing: the user's confirmation on this device.
    void approve() {
        if (pairing_ && !link_) pairing_->approve();
    }
    // Sends an encrypted frame; false when it cannot go now.
    bool send(const core::Json& frame);

private:
    const LinkSession* session() const noexcept { return linkDriver_.session(); }
    void startLinkSession();
    std::string linkKey() const { return *linkValue(*link_, "link"); }

    // The meeting's host.
    Meeting::Link linkState() const override { return linkDriver_.meetingLink(); }
    QUrl roomUrl(const std::string& room) const override;
    DirectTransport transport() const override { return pilot_.directTransport(); }
    void met(const MeetingAction& action) override;
    void channelReady() override;
    void channelMessage(const std::string& text) override;
    void channelLost(const std::string& text) override {
        if (!linkDriver_.channelLost(text)) failed(text);
    }

    // The invitation's host.
    void sendPlain(const core::Json& frame) override;
    void confirm(const std::string& profile, const std::string& code) override;
    void paired(SyncLink link, const std::optional<std::string>& remote) override;
    void fail(const std::string& text, bool close) override;
    void log(const std::string& text) override;

    // The link session's host.
    bool sendText(const std::string& text) override { return meeting_.line().send(text); }
    void askOffers(SessionAction& action, OffersDone done) override;
    void store(SessionAction& action, StoredDone done) override;
    void authenticated(const std::string& remote) override;
    void mesh(const core::Json& frame) override { pilot_.mergeMesh(*this, frame); }
    void changed() override { pilot_.changedData(); }
    void status() override { pilot_.refreshStatus(); }
    void fail(const std::string& text) override { failed(text); }
    // Both sides agreed: the connection goes (and with it the transport's
    // timers), the link stays in its room.
    void rest() override { meeting_.rest(mode_ == "link"); }
    // A resting link meets again, as any connection does.
    void wake() override;

    SessionPilot& pilot_;
    QString mode_;
    std::string code_;
    std::string side_;
    std::string usage_;
    std::string profile_;
    std::shared_ptr<SyncLink> link_;
    // The handshake of an invitation on its current channel.
    std::unique_ptr<PairingCarrier> pairing_;
    // The link session of the current connection; a fresh one for each.
    LinkDriver linkDriver_;
    // The meeting of every connection.
    MeetingDriver meeting_;
    // The retry of a link whose connection failed.
    SessionTimers timers_;

    bool closed_ = false;
    std::optional<std::string> message_;
};

} // namespace app::sync
