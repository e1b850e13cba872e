#include "app/sync/ui/peer_session.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/failure.h"
#include "app/sync/signal_message.h"
#include "app/sync/ui/session_messages.h"
#include "app/sync/ui/session_store.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace app::sync {

namespace {

char sideOf(const std::shared_ptr<SyncLink>& link, const std::string& side) {
    const std::string chosen = link ? linkValue(*link, "side").value_or("a") : side;
    return chosen.empty() ? 'a' : chosen[0];
}

} // namespace

PeerSession::PeerSession(SessionPilot& pilot, QString mode, std::string code, std::string side, std::string usage,
                         std::string profile, std::shared_ptr<SyncLink> link)
    : pilot_(pilot), mode_(std::move(mode)), code_(std::move(code)), side_(std::move(side)), usage_(std::move(usage)),
      profile_(std::move(profile)), link_(std::move(link)), line_([this](const LineEvent& event) { told(event); }),
      meeting_(sideOf(link_, side_), !link_, steadyNowMs),
      timers_(this, [this] { runMeeting(meeting_.tick()); }, [this] { connectPeer(); }) {}

PeerSession::~PeerSession() {
    closed_ = true;
    cleanup();
}

std::string PeerSession::label() const { return connectionLabel(pilot_.linkedDevices(), link_.get()); }

void PeerSession::log(const std::string& text) { pilot_.event(label() + ": " + text); }

void PeerSession::cleanup() {
    line_.closeAll();
    endSession();
}

void PeerSession::endSession() {
    machine_.reset();
    ++machineSerial_;
    fragments_.clear();
}

Meeting::Link PeerSession::linkState() const {
    if (!machine_) return Meeting::Link::None;
    if (machine_->isRested()) return Meeting::Link::Rested;
    if (machine_->isResting()) return Meeting::Link::Closing;
    return machine_->isAuthenticated() ? Meeting::Link::Live : Meeting::Link::None;
}

void PeerSession::connectPeer() {
    if (closed_ || pilot_.isDisposed()) return;
    if (link_) {
        mode_ = "link";
        code_ = linkValue(*link_, "link").value_or("");
        side_ = linkValue(*link_, "side").value_or("a");
    }
    runMeeting(meeting_.start(mode_ == "pair" ? code_ : core::wifiFingerprint(code_), linkState()));
}

void PeerSession::told(const LineEvent& event) {
    if (closed_ || event.generation != meeting_.generation()) return;
    using Kind = LineEvent::Kind;
    switch (event.kind) {
    case Kind::Signalled: return runMeeting(meeting_.signalled(event.generation, event.text, linkState()));
    case Kind::Connected: return runMeeting(meeting_.connected(event.generation));
    case Kind::SocketLost: return runMeeting(meeting_.socketLost(event.generation, event.closed, linkState()));
    case Kind::ChannelOpened:
        runMeeting(meeting_.channelOpened(event.generation));
        if (!closed_ && event.generation == meeting_.generation()) useChannel();
        return;
    case Kind::ChannelMessage: return received(event.text);
    case Kind::ChannelLost: return channelLost(event.text);
    case Kind::NegotiationFailed:
        log(negotiationFailedText(event.text));
        return failed(directFailedText());
    case Kind::Log: return log(event.text);
    }
}

void PeerSession::runMeeting(MeetingActions actions) {
    const int g = meeting_.generation();
    for (MeetingAction& action : actions) {
        if (closed_ || g != meeting_.generation()) break;
        try {
            meetingAction(action);
        } catch (const std::exception& error) {
            const bool opening = action.kind == MeetingAction::Kind::OpenSocket;
            reportFailure("tolvek.sync", opening ? "opening the meeting service" : "negotiating the direct channel");
            if (opening) runMeeting(meeting_.unreachable(g, failureTypeName(error)));
            else runMeeting({{MeetingAction::Kind::Log, negotiationFailedText(failureTypeName(error)), {}, -1},
                             {MeetingAction::Kind::Fail, directFailedText(), {}, -1}});
            break;
        }
    }
    if (!closed_) timers_.meetAt(meeting_.nextDeadline());
}

void PeerSession::meetingAction(MeetingAction& action) {
    using Kind = MeetingAction::Kind;
    if (line_.negotiate(action, pilot_.directTransport(), meeting_.generation())) return;
    switch (action.kind) {
    case Kind::Reset:
        timers_.stopRetry();
        return cleanup();
    case Kind::OpenSocket:
        return line_.openSocket(signallingUrl(pilot_.endpoint(), mode_, QString::fromStdString(action.text),
                                              QString::fromStdString(side_)),
                                meeting_.generation());
    case Kind::Waiting:
        pilot_.setPairingMessage(app::tr("Aguardando o outro aparelho na mesma rede."));
        if (side_ == "a") pilot_.setPairingState(code_, std::nullopt, std::nullopt, std::nullopt);
        return pilot_.notify();
    case Kind::EndSession: return endSession();
    case Kind::Meet: return connectPeer();
    case Kind::Wake: return wake();
    case Kind::Log: return log(action.text);
    case Kind::Fail: return failed(action.text);
    case Kind::Expired:
        failed(action.text);
        return close();
    default: return;
    }
}

void PeerSession::useChannel() {
    try {
        if (link_) return startLinkSession();
        pairing_ = std::make_unique<Pairing>(Pairing::Own{side_.empty() ? 'a' : side_[0], usage_, profile_, pilot_.deviceId()});
        runPairing(pairing_->opened(line_.channel() ? line_.channel()->binding() : std::string()));
    } catch (const std::exception& error) {
        reportFailure("tolvek.sync", "greeting the other device");
        pilot_.event("Hello failure: " + failureTypeName(error));
        failed(failureText(error, AppLanguage::pick("Não foi possível ler os dados locais para conectar. A reconexão será automática.",
                                                    "接続に必要な端末内データを読み込めません。自動で再接続します。")));
    }
}

void PeerSession::startLinkSession() {
    LinkSession::Peer peer{*linkValue(*link_, "link"), side_.empty() ? 'a' : side_[0], usage_, pilot_.deviceId(),
                           linkValue(*link_, "remote")};
    machine_ = std::make_unique<LinkSession>(peer, steadyNowMs, pilot_.sessionTimings(),
                                             [this](const std::string& id) { return pilot_.mesh().isRemoved(id); });
    ++machineSerial_;
    run(machine_->opened());
}

void PeerSession::run(SessionActions actions) {
    const std::uint64_t serial = machineSerial_;
    using Kind = SessionAction::Kind;
    for (SessionAction& action : actions) {
        if (closed_ || serial != machineSerial_ || !machine_) return;
        // An ended session only still says why.
        if (machine_->hasEnded() && action.kind != Kind::Log && action.kind != Kind::Fail) continue;
        switch (action.kind) {
        case Kind::Send:
            if (!line_.send(action.text)) {
                failed(sendFailedText());
                return;
            }
            break;
        case Kind::AskOffers:
            askOffers(pilot_.store(), this, *linkValue(*link_, "link"), action,
                      [this, serial](std::vector<SyncOffer> offers, std::vector<std::string> files, std::exception_ptr failure) {
                          if (serial == machineSerial_ && machine_) run(machine_->offered(std::move(offers), std::move(files), failure));
                      });
            break;
        case Kind::Store:
            storeReceived(pilot_.store(), this, *linkValue(*link_, "link"), action,
                          pilot_.memberPlatform(linkValue(*link_, "remote")),
                          [this, serial](std::vector<SyncReceipt> receipts, std::exception_ptr failure) {
                              if (serial == machineSerial_ && machine_) run(machine_->stored(std::move(receipts), failure));
                          });
            break;
        case Kind::Authenticated:
            message_.reset();
            timers_.resetBackoff();
            setLinkValue(*link_, "remote", action.text);
            pilot_.authenticated(*this);
            break;
        case Kind::Mesh:
            try {
                pilot_.mergeMesh(*this, action.frame);
            } catch (const std::exception& error) {
                log(app::tr("Mensagem não aplicada: {0}.", {failureTypeName(error)}));
                failed(failureText(error, app::tr("Não foi possível validar a sincronização. Os dados locais foram preservados.")));
                return;
            }
            break;
        case Kind::Changed:
            pilot_.changedData();
            break;
        case Kind::Status:
            pilot_.refreshStatus();
            break;
        case Kind::Log:
            log(action.text);
            break;
        case Kind::Fail:
            failed(action.text);
            return;
        case Kind::Rest:
            rest();
            break;
        case Kind::Wake:
            wake();
            return;
        }
    }
}

void PeerSession::channelLost(const std::string& text) {
    if (machine_) run(machine_->channelLost(text));
    else failed(text);
}

// Both sides agreed: the connection goes (and with it the transport's
// timers), the link stays in its room, where the peer's return is told.
void PeerSession::rest() {
    line_.closeChannel();
    fragments_.clear();
    runMeeting(meeting_.rested(line_.inRoom() && mode_ == "link"));
}

// A resting link meets again, as any connection does.
void PeerSession::wake() {
    endSession();
    connectPeer();
}

std::optional<std::string> PeerSession::message() const {
    if (message_) return message_;
    if (machine_) return machine_->message();
    return std::nullopt;
}

bool PeerSession::raw(const core::Json& frame) {
    try {
        return line_.sendFrame(frame);
    } catch (const Refusal&) {
        throw;
    } catch (const core::FormatException&) {
        throw;
    } catch (const std::exception&) {
        reportFailure("tolvek.sync", "sending a message");
        failed(sendFailedText());
        return false;
    }
}

bool PeerSession::send(const core::Json& frame) {
    if (link_ && machine_ && machine_->isResting()) {
        // What the engine tells the peer is told again once they meet.
        wake();
        return false;
    }
    if (!link_ || !machine_ || !line_.isOpen()) return false;
    SessionActions actions = machine_->sendFrame(frame);
    if (actions.empty()) return false;
    run(std::move(actions));
    return true;
}

void PeerSession::received(const std::string& text) {
    if (link_) {
        if (machine_) run(machine_->received(text));
        return;
    }
    if (pairing_) runPairing(pairing_->received(text));
}

void PeerSession::runPairing(PairingActions actions) {
    using Kind = PairingAction::Kind;
    for (PairingAction& action : actions) {
        if (closed_ || link_) return;
        switch (action.kind) {
        case Kind::Send:
            // Without an open channel the frame is dropped, as any plain one.
            raw(action.frame);
            break;
        case Kind::Confirm:
            pilot_.setPairingState(std::nullopt, "Tolvek", action.profile, action.code);
            pilot_.setPairingMessage(app::tr("Confira o perfil e toque em Vincular."));
            pilot_.notify();
            break;
        case Kind::Paired:
            adopt(std::move(action.link), action.remote);
            return;
        case Kind::Fail:
            failed(action.text);
            if (action.close) close();
            return;
        case Kind::Log:
            log(action.text);
            break;
        }
    }
}

void PeerSession::approve() {
    if (pairing_) runPairing(pairing_->approve());
}

void PeerSession::adopt(SyncLink link, const std::optional<std::string>& remote) {
    auto shared = std::make_shared<SyncLink>(std::move(link));
    usage_ = linkValue(*shared, "usage").value_or(usage_);
    meeting_.becomeLink();
    timers_.stopMeeting();
    pilot_.paired(*this, *shared, remote);
    link_ = shared;
    pairing_.reset();
    fragments_.clear();
    // The channel stays; the link's encrypted greeting starts on it.
    startLinkSession();
}

void PeerSession::pulse() {
    if (closed_ || pilot_.isDisposed() || !machine_) return;
    run(machine_->tick());
}

void PeerSession::failed(const std::string& text) {
    if (closed_) return;
    // The connection's session is over; its channel is cleaned up by the
    // next connect.
    if (machine_ && !machine_->hasEnded()) {
        machine_.reset();
        ++machineSerial_;
    }
    message_ = text;
    log(text);
    if (!link_) {
        pilot_.setPairingMessage(text);
        pilot_.setApproving(false);
        pilot_.setPairingState(std::nullopt, pilot_.pendingProduct(), pilot_.pendingProfile(), pilot_.comparisonCode());
        pilot_.notify();
    } else {
        retry();
    }
    pilot_.refreshStatus();
}

void PeerSession::retry() {
    if (closed_ || !link_ || pilot_.isDisposed()) return;
    timers_.retryLater();
}

void PeerSession::close() {
    closed_ = true;
    meeting_.stop();
    timers_.stopAll();
    cleanup();
}

} // namespace app::sync
