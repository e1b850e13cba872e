#include "app/sync/meeting.h"

#include "app/i18n/app_language.h"
#include "app/sync/signal_message.h"
#include "core/errors.h"

namespace app::sync {

namespace {

MeetingAction act(MeetingAction::Kind kind, std::string text = {}) {
    MeetingAction a{kind, std::move(text), std::nullopt, -1};
    return a;
}

} // namespace

Meeting::Meeting(char side, bool invitation, SessionClock clock, MeetingTimings timings)
    : side_(side), invitation_(invitation), clock_(std::move(clock)), timings_(timings) {}

MeetingActions Meeting::start(const std::string& room, Link link) {
    MeetingActions out;
    if (settingUp_ || link == Link::Live || link == Link::Closing) return out;
    ++generation_;
    settingUp_ = true;
    offered_ = described_ = open_ = false;
    channel_ = true;
    candidates_.clear();
    directAt_.reset();
    readyAt_ = clock_() + timings_.readyMs;
    out.push_back(act(MeetingAction::Kind::Reset));
    out.push_back(act(MeetingAction::Kind::Log, app::tr("Iniciando encontro {0}.", {invitation_ ? app::tr("por PIN")
                                                                                               : app::tr("do vínculo salvo")})));
    out.push_back(act(MeetingAction::Kind::OpenChannel));
    out.push_back(act(MeetingAction::Kind::OpenSocket, room));
    return out;
}

MeetingActions Meeting::unreachable(int generation, const std::string& why) {
    MeetingActions out;
    if (generation != generation_) return out;
    settingUp_ = false;
    readyAt_.reset();
    out.push_back(act(MeetingAction::Kind::Log, app::tr("Falha ao abrir encontro: {0}.", {why})));
    fail(app::tr("Não foi possível acessar o serviço de encontro. Confira a internet."), out);
    return out;
}

MeetingActions Meeting::connected(int generation) {
    MeetingActions out;
    if (generation != generation_) return out;
    readyAt_.reset();
    settingUp_ = false;
    out.push_back(act(MeetingAction::Kind::Log, app::tr("Serviço de encontro conectado.")));
    if (invitation_) {
        out.push_back(act(MeetingAction::Kind::Waiting));
        inviteAt_ = clock_() + timings_.inviteMs;
    }
    return out;
}

MeetingActions Meeting::socketLost(int generation, bool closed, Link link) {
    MeetingActions out;
    if (generation != generation_ || link == Link::Live || link == Link::Closing) return out;
    // A close while the socket is still being set up belongs to that set-up.
    if (closed && settingUp_) return out;
    // Resting, the room is where the peer's return is told: join again.
    if (link == Link::Rested) {
        out.push_back(act(MeetingAction::Kind::Wake));
        return out;
    }
    if (closed) {
        fail(app::tr("Encontro encerrado. Gere outro PIN se o convite expirou."), out);
        return out;
    }
    readyAt_.reset();
    settingUp_ = false;
    fail(app::tr("Serviço de encontro indisponível. Confira a internet."), out);
    return out;
}

void Meeting::reopen(MeetingActions& out) {
    offered_ = described_ = open_ = false;
    channel_ = true;
    candidates_.clear();
    out.push_back(act(MeetingAction::Kind::OpenChannel));
}

MeetingActions Meeting::signalled(int generation, std::string_view text, Link link) {
    MeetingActions out;
    if (generation != generation_) return out;
    try {
        const SignalMessage message = parseSignal(text);
        using Kind = SignalMessage::Kind;
        if (message.kind == Kind::Peer) {
            if (!invitation_ && (link == Link::Closing || link == Link::Rested)) {
                // The peer woke: meet again from this side's place in the room.
                out.push_back(act(MeetingAction::Kind::Log,
                                  app::tr("O outro aparelho voltou: retomando o vínculo em repouso.")));
                out.push_back(act(MeetingAction::Kind::EndSession));
                reopen(out);
            } else if (!invitation_ && (link == Link::Live || open_)) {
                // The other device came back to the room: the channel this side
                // still holds is gone on its side (a crashed peer is noticed
                // by the transport only after a long while), so meet anew now.
                fail(app::tr("Canal direto encerrado. Aguardando reconexão."), out);
                out.push_back(act(MeetingAction::Kind::Meet));
                return out;
            }
            if (offered_) {
                // Told again after this side offered on this connection: the
                // other device came back on a new one, and the offer went to
                // the earlier one. A fresh offer reaches it now rather than
                // after the direct limit and a retry.
                out.push_back(act(MeetingAction::Kind::Meet));
                return out;
            }
            out.push_back(act(MeetingAction::Kind::Log, app::tr("Outro aparelho encontrado. Negociando conexão direta.")));
            directAt_ = clock_() + timings_.directMs;
            if (side_ == 'a') {
                offered_ = true;
                out.push_back(act(MeetingAction::Kind::Offer));
            }
        } else if (!channel_) {
            // Resting: nothing is negotiated until the peer is back in the room.
        } else if (message.kind == Kind::Offer && side_ == 'b') {
            out.push_back(act(MeetingAction::Kind::TakeOffer, message.sdp));
            described(out);
        } else if (message.kind == Kind::Answer && side_ == 'a') {
            out.push_back(act(MeetingAction::Kind::TakeAnswer, message.sdp));
            described(out);
        } else if (message.kind == Kind::Ice) {
            MeetingAction candidate = act(MeetingAction::Kind::AddCandidate, message.candidate);
            candidate.mid = message.mid;
            candidate.mlineIndex = message.mlineIndex.value_or(-1);
            if (described_) out.push_back(std::move(candidate));
            else candidates_.push_back(std::move(candidate));
        }
    } catch (const std::exception& error) {
        out.push_back(act(MeetingAction::Kind::Log, app::tr("Falha de negociação: {0}.", {core::typeNameOf(error)})));
        fail(app::tr("Não foi possível conectar diretamente os aparelhos. Confira a rede."), out);
    }
    return out;
}

// The other side's description is set: the candidates that came before it
// follow it now.
void Meeting::described(MeetingActions& out) {
    described_ = true;
    for (MeetingAction& candidate : candidates_) out.push_back(std::move(candidate));
    candidates_.clear();
}

MeetingActions Meeting::channelOpened(int generation) {
    MeetingActions out;
    if (generation != generation_) return out;
    open_ = true;
    directAt_.reset();
    out.push_back(act(MeetingAction::Kind::Log, app::tr("Canal {0}.", {"open"})));
    return out;
}

MeetingActions Meeting::rested(bool inRoom) {
    MeetingActions out;
    offered_ = described_ = open_ = channel_ = false;
    candidates_.clear();
    directAt_.reset();
    // Out of the link's room (gone, or still the invitation's): only a fresh
    // meeting there can be told of the peer.
    if (!inRoom || invitation_) out.push_back(act(MeetingAction::Kind::Wake));
    return out;
}

void Meeting::stop() {
    ++generation_;
    settingUp_ = false;
    readyAt_.reset();
    directAt_.reset();
    inviteAt_.reset();
}

void Meeting::becomeLink() noexcept {
    invitation_ = false;
    inviteAt_.reset();
    directAt_.reset();
}

MeetingActions Meeting::tick() {
    MeetingActions out;
    const std::int64_t now = clock_();
    if (readyAt_ && now >= *readyAt_) {
        readyAt_.reset();
        settingUp_ = false;
        out.push_back(act(MeetingAction::Kind::Log, app::tr("Falha ao abrir encontro: {0}.", {"TimeoutException"})));
        fail(app::tr("Não foi possível acessar o serviço de encontro. Confira a internet."), out);
    }
    if (directAt_ && now >= *directAt_) {
        directAt_.reset();
        fail(app::tr("O encontro funcionou, mas a conexão direta não abriu. Confira a mesma rede e bloqueios de "
                     "comunicação."),
             out);
    }
    if (inviteAt_ && now >= *inviteAt_) {
        inviteAt_.reset();
        if (invitation_) out.push_back(act(MeetingAction::Kind::Expired, app::tr("O convite expirou. Gere outro QR e PIN.")));
    }
    return out;
}

std::optional<std::int64_t> Meeting::nextDeadline() const {
    std::optional<std::int64_t> next;
    for (const std::optional<std::int64_t>& at : {readyAt_, directAt_, inviteAt_}) {
        if (at && (!next || *at < *next)) next = at;
    }
    return next;
}

void Meeting::fail(const std::string& text, MeetingActions& out) { out.push_back(act(MeetingAction::Kind::Fail, text)); }

} // namespace app::sync
