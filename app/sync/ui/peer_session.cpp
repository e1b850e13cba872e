/*
 * Carries one connection to one other device from the first meeting to a running link session, by
 * passing events between the meeting, the pairing handshake, the link session and the retry timer.
 * connectPeer starts the meeting, which reports back through met, channelReady and channelMessage.
 * Whether link_ is set decides who gets the channel: the link driver, or else the pairing carrier;
 * paired makes that switch on the live channel. Failures end in failed, which plans a retry for a
 * link and resets the pairing display for an invitation. Once closed_ is set, connectPeer, pulse
 * and failed do nothing.
 */
#include "app/sync/ui/peer_session.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/failure.h"
#include "app/sync/ui/peer_socket_native.h"
#include "app/sync/ui/session_messages.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace app::sync {

namespace {

// A link's saved side wins over the argument, and only the first character counts: "b" gives 'b'.
// A link without a side and an empty text both give 'a'.
char sideOf(const std::shared_ptr<SyncLink>& link, const std::string& side) {
    const std::string chosen = link ? linkValue(*link, "side").value_or("a") : side;
    return chosen.empty() ? 'a' : chosen[0];
}

} // namespace

// sideOf has to read the members, since the parameters are already moved from. That works because
// the header declares side_ and link_ before meeting_, and members are set up in that order.
PeerSession::PeerSession(SessionPilot& pilot, QString mode, std::string code, std::string side, std::string usage,
                         std::string profile, std::shared_ptr<SyncLink> link)
    : pilot_(pilot), mode_(std::move(mode)), code_(std::move(code)), side_(std::move(side)), usage_(std::move(usage)),
      profile_(std::move(profile)), link_(std::move(link)), linkDriver_(*this),
      meeting_(*this, sideOf(link_, side_), !link_, steadyNowMs), timers_(this, [this] { connectPeer(); }) {}

PeerSession::~PeerSession() {
    // Set first, so that a failure raised while the line closes returns at once from failed and
    // plans no retry.
    closed_ = true;
    meeting_.line().closeAll();
    linkDriver_.end();
}

std::string PeerSession::label() const { return connectionLabel(pilot_.linkedDevices(), link_.get()); }

void PeerSession::log(const std::string& text) { pilot_.event(label() + ": " + text); }

// Also the retry timer's callback, so it can be called when the session is already closed.
void PeerSession::connectPeer() {
    if (closed_ || pilot_.isDisposed()) return;
    // Read from the link again at each connect. This is also where a session that began as an
    // invitation changes its mode to "link".
    if (link_) {
        mode_ = "link";
        code_ = linkKey();
        side_ = linkValue(*link_, "side").value_or("a");
    }
    // An invitation meets under its code as it is; a link's key is handed on only as its
    // fingerprint.
    meeting_.start(mode_ == "pair" ? code_ : core::wifiFingerprint(code_));
}

QUrl PeerSession::roomUrl(const std::string& room) const {
    return signallingUrl(pilot_.endpoint(), mode_, QString::fromStdString(room), QString::fromStdString(side_));
}

void PeerSession::met(const MeetingAction& action) {
    using Kind = MeetingAction::Kind;
    switch (action.kind) {
    case Kind::Reset:
        // A retry still pending would call connectPeer on top of the meeting that was just reset.
        timers_.stopRetry();
        return linkDriver_.end();
    case Kind::Waiting:
        pilot_.setPairingMessage(app::tr("Aguardando o outro aparelho na mesma rede."));
        // Only side "a" puts the code in the pairing state; the other side shows just the message.
        if (side_ == "a") pilot_.setPairingState(code_, std::nullopt, std::nullopt, std::nullopt);
        return pilot_.notify();
    case Kind::EndSession: return linkDriver_.end();
    case Kind::Meet: return connectPeer();
    case Kind::Wake: return wake();
    case Kind::Log: return log(action.text);
    // The one case that also closes the session. The default below only fails it, so a link can
    // still retry.
    case Kind::Expired: return fail(action.text, true);
    default: return failed(action.text);
    }
}

void PeerSession::channelReady() {
    try {
        if (link_) return startLinkSession();
        // PairingHost is a private base, so the conversion has to be made here, inside the class;
        // make_unique could not make it.
        PairingHost& host = *this;
        pairing_ = std::make_unique<PairingCarrier>(host, Pairing::Own{side_.empty() ? 'a' : side_[0], usage_, profile_, pilot_.deviceId()});
        DirectChannel* channel = meeting_.line().channel();
        pairing_->opened(channel ? channel->binding() : std::string());
    } catch (const std::exception& error) {
        reportFailure("tolvek.sync", "greeting the other device");
        pilot_.event("Hello failure: " + failureTypeName(error));
        failed(failureText(error, app::tr("Não foi possível ler os dados locais para conectar. A reconexão será automática.")));
    }
}

// pairing_ stays set after paired, so link_ must be tested first, or the link's frames would go to
// the finished handshake.
void PeerSession::channelMessage(const std::string& text) {
    if (link_) linkDriver_.received(text);
    else if (pairing_) pairing_->received(text);
}

// Needs link_ to be set, as linkKey reads through it. Removal is looked up in the mesh at each
// call, not copied at the start.
void PeerSession::startLinkSession() {
    linkDriver_.open({linkKey(), side_.empty() ? 'a' : side_[0], usage_, pilot_.deviceId(), linkValue(*link_, "remote")},
                     steadyNowMs, pilot_.sessionTimings(), [this](const std::string& id) { return pilot_.mesh().isRemoved(id); });
}

void PeerSession::askOffers(SessionAction& action, OffersDone done) {
    app::sync::askOffers(pilot_.store(), this, linkKey(), action, std::move(done));
}

void PeerSession::store(SessionAction& action, StoredDone done) {
    storeReceived(pilot_.store(), this, linkKey(), action, pilot_.memberPlatform(linkValue(*link_, "remote")), std::move(done));
}

void PeerSession::authenticated(const std::string& remote) {
    message_.reset();
    timers_.resetBackoff();
    // Saved before the pilot is told, so the link already names its peer in that call.
    setLinkValue(*link_, "remote", remote);
    pilot_.authenticated(*this);
}

void PeerSession::wake() {
    linkDriver_.end();
    connectPeer();
}

// message_ stays until the peer authenticates, and hides the session's own text up to then.
std::optional<std::string> PeerSession::message() const {
    if (message_) return message_;
    return session() ? session()->message() : std::nullopt;
}

// Without an open channel the frame is dropped, as any plain one.
void PeerSession::sendPlain(const core::Json& frame) {
    // A Refusal or FormatException goes on to the caller. Other standard exceptions count as a
    // failed connection, and the caller then sees a normal return.
    try {
        meeting_.line().sendFrame(frame);
    } catch (const Refusal&) {
        throw;
    } catch (const core::FormatException&) {
        throw;
    } catch (const std::exception&) {
        reportFailure("tolvek.sync", "sending a message");
        failed(sendFailedText());
    }
}

// An invitation gets false here, as its frames go through sendPlain.
bool PeerSession::send(const core::Json& frame) {
    if (link_ && session() && session()->isResting()) {
        // What the engine tells the peer is told again once they meet.
        wake();
        return false;
    }
    return link_ && meeting_.line().isOpen() && linkDriver_.sendFrame(frame);
}

void PeerSession::confirm(const std::string& profile, const std::string& code) {
    pilot_.setPairingState(std::nullopt, "Tolvek", profile, code);
    pilot_.setPairingMessage(app::tr("Confira o perfil e toque em Vincular."));
    pilot_.notify();
}

void PeerSession::fail(const std::string& text, bool close) {
    // Must come before close: once closed_ is set, failed returns at once and the text would be
    // lost.
    failed(text);
    if (close) this->close();
}

// The invitation became a link: the channel stays, and the link's encrypted
// greeting starts on it.
void PeerSession::paired(SyncLink link, const std::optional<std::string>& remote) {
    auto shared = std::make_shared<SyncLink>(std::move(link));
    usage_ = linkValue(*shared, "usage").value_or(usage_);
    meeting_.becomeLink();
    pilot_.paired(*this, *shared, remote);
    // The pilot was called with link() still null. It must be set before startLinkSession, which
    // takes the key from it.
    link_ = shared;
    startLinkSession();
}

void PeerSession::pulse() {
    if (!closed_ && !pilot_.isDisposed()) linkDriver_.tick();
}

void PeerSession::failed(const std::string& text) {
    if (closed_) return;
    // The connection's session is over; its channel is cleaned up by the
    // next connect.
    linkDriver_.failed();
    message_ = text;
    log(text);
    if (!link_) {
        pilot_.setPairingMessage(text);
        pilot_.setApproving(false);
        // Drops only the first value, the invitation code; the other three are handed back as the
        // pilot holds them.
        pilot_.setPairingState(std::nullopt, pilot_.pendingProduct(), pilot_.pendingProfile(), pilot_.comparisonCode());
        pilot_.notify();
    } else if (!pilot_.isDisposed()) {
        timers_.retryLater();
    }
    pilot_.refreshStatus();
}

void PeerSession::close() {
    // Never set back to false, so a closed session cannot connect again.
    closed_ = true;
    meeting_.stop();
    timers_.stopRetry();
    linkDriver_.end();
}

} // namespace app::sync
