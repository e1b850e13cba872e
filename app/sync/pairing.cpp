/*
 * Runs one side of a pairing handshake as a state machine: channel messages and the user's
 * approval go in, ordered actions come out, and nothing is sent or saved here. The opened call
 * must come first, since it creates the keys a peer's hello is answered with. Each message then
 * passes from received through apply, which rejoins chunks, to frame, which moves the state on. A
 * hello leads to an agreement, the agreement to a proposal, and a proposal plus both approvals to
 * a paired link. Once ended or paired, every entry point returns an empty list.
 */
#include "app/sync/pairing.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/product.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

namespace app::sync {

namespace {

const char* kPairingInvalid = "Não foi possível validar a sincronização. Os dados locais foram preservados.";

std::string pairingTypeName(const std::exception& error) {
    if (dynamic_cast<const IgnoredFrame*>(&error) != nullptr) return "IgnoredFrame";
    return core::typeNameOf(error);
}

// Used for comparison only: "Oficina Sul " and "oficina sul" match, while the link and the frames
// keep the spelling as typed.
std::string comparableProfile(const std::string& text) { return core::toLowerUnicode(core::trim(text)); }

PairingAction pairingAction(PairingAction::Kind kind) {
    PairingAction a{kind, {}, {}, {}, {}, {}, std::nullopt, false};
    return a;
}

} // namespace

Pairing::Pairing(Own own) : own_(std::move(own)) {}

PairingActions Pairing::opened(std::string binding) {
    PairingActions out;
    // A second opening must not replace the keys: the peer may already have computed its agreement
    // from the public key in the first hello.
    if (greeted_ || ended_ || paired_) return out;
    greeted_ = true;
    binding_ = std::move(binding);
    keys_ = std::make_unique<PairingKeys>();
    send({{"kind", "hello"},
          {"edition", "vehicles"},
          {"usage", own_.usage},
          {"device", own_.device},
          {"profile", own_.profile},
          {"key", keys_->publicKey()}},
         out);
    return out;
}

// Errors leave as actions, not exceptions. An ignored frame or a TypeError is only logged and the
// handshake goes on; any other error also fails the invitation, but without closing it, so later
// messages are still read.
PairingActions Pairing::received(const std::string& text) {
    PairingActions out;
    if (ended_ || paired_) return out;
    try {
        apply(text, out);
    } catch (const IgnoredFrame& ignored) {
        PairingAction log = pairingAction(PairingAction::Kind::Log);
        log.text = app::tr("Mensagem não aplicada: {0}.", {"IgnoredFrame"}) + " (" + ignored.reason() + ")";
        out.push_back(std::move(log));
    } catch (const core::TypeError& error) {
        PairingAction log = pairingAction(PairingAction::Kind::Log);
        log.text = app::tr("Mensagem não aplicada: {0}.", {pairingTypeName(error)});
        out.push_back(std::move(log));
    } catch (const std::exception& error) {
        PairingAction log = pairingAction(PairingAction::Kind::Log);
        log.text = app::tr("Mensagem não aplicada: {0}.", {pairingTypeName(error)});
        out.push_back(std::move(log));
        // A Refusal carries its own text for the user; anything else gets the general message, and
        // its details go to the log.
        if (const auto* refusal = dynamic_cast<const Refusal*>(&error)) {
            fail(refusal->message(), false, out);
        } else {
            core::logCaught("tolvek.sync", "applying a pairing message");
            fail(app::tr(kPairingInvalid), false, out);
        }
    }
    return out;
}

// Does nothing before a proposal exists or on a second confirmation. The joining side sends its
// accept and waits for "paired". The inviter finishes here only if the accept came earlier;
// otherwise the accept branch of frame finishes, so the two approvals may come in either order.
PairingActions Pairing::approve() {
    PairingActions out;
    if (!proposal_ || localApproved_ || ended_ || paired_) return out;
    localApproved_ = true;
    if (own_.side == 'b') send({{"kind", "accept"}}, out);
    else if (peerAccepted_) finishAsInviter(out);
    return out;
}

void Pairing::apply(const std::string& text, PairingActions& out) {
    if (core::utf16Length(text) > kMaxMessageUnits) throw Refusal("Mensagem grande demais.");
    const core::Json parsed = decodeFrame(text);
    const std::string kind = core::stringAt(parsed, "kind").value_or("");
    if (kind == "chunk") {
        // A chunk yields nothing until its message is whole; the joined text then passes the same
        // size check and decoding as a message that came in one piece.
        if (std::optional<std::string> joined = fragments_.add(parsed)) apply(*joined, out);
        return;
    }
    if (kind == "encrypted") throw Refusal("Vínculo ausente.");
    frame(parsed, out);
}

// A frame that arrives out of turn or at the wrong side matches no branch and is dropped without
// an error. An early "paired", before the local user approved, is not remembered.
void Pairing::frame(const core::Json& frame, PairingActions& out) {
    const std::string kind = core::stringAt(frame, "kind").value_or("");
    if (kind == "hello") {
        if (!compatibleProduct(core::stringAt(frame, "edition"))) {
            fail(tr("Use a mesma edição do Tolvek nos dois aparelhos."),
                 true, out);
            return;
        }
        if (core::stringAt(frame, "usage") != own_.usage) {
            fail(app::tr("Selecione o mesmo modo pessoal ou comercial nos dois aparelhos."), true, out);
            return;
        }
        if (comparableProfile(own_.profile) != comparableProfile(core::stringAt(frame, "profile").value_or(""))) {
            // The user may correct the name; the invitation stays open.
            fail(tr("Use o mesmo nome de empresa ou perfil nos dois aparelhos. Corrija em Configurações "
                                   "do perfil."),
                 false, out);
            return;
        }
        const std::optional<std::string> device = core::stringAt(frame, "device");
        // A device id equal to this one's is refused too, so a device cannot pair with itself.
        if (!device || !isHex32(*device) || *device == own_.device) throw Refusal("Aparelho inválido.");
        const std::optional<std::string> key = core::stringAt(frame, "key");
        if (!key || !keys_) throw Refusal("Convite inválido.");
        // The flag tells which key belongs to the inviter, so both sides hash them in the same
        // order. A bad key throws here, before the stored hello is replaced.
        agreement_ = keys_->agree(*key, own_.side == 'a', binding_);
        peerHello_ = frame;
        if (own_.side == 'a') {
            proposal_ = SyncLink{{"link", agreement_->link}, {"usage", own_.usage}, {"profile", own_.profile}, {"side", "a"}};
            // The link id is not in the frame: the joining side takes it from its own agreement.
            send({{"kind", "proposal"}, {"usage", own_.usage}, {"profile", own_.profile}, {"side", "a"}}, out);
            PairingAction confirm = pairingAction(PairingAction::Kind::Confirm);
            confirm.profile = core::cutUtf16(core::stringAt(frame, "profile").value_or("Tolvek"), 120);
            confirm.code = agreement_->code;
            out.push_back(std::move(confirm));
        }
    } else if (kind == "proposal" && own_.side == 'b' && peerHello_ && agreement_) {
        if (core::stringAt(frame, "usage") != own_.usage) throw Refusal("Convite inválido.");
        const std::string profile = core::cutUtf16(core::stringAt(frame, "profile").value_or(""), 120);
        // Takes the profile as the inviter spelled it, cut to 120 units, and marks this end as
        // side "b".
        proposal_ = SyncLink{{"link", agreement_->link}, {"usage", own_.usage}, {"profile", profile}, {"side", "b"}};
        PairingAction confirm = pairingAction(PairingAction::Kind::Confirm);
        confirm.profile = profile;
        confirm.code = agreement_->code;
        out.push_back(std::move(confirm));
    } else if (kind == "accept" && own_.side == 'a' && proposal_) {
        // Kept for approve, in case the inviter's user has not confirmed yet.
        peerAccepted_ = true;
        if (localApproved_) finishAsInviter(out);
    } else if (kind == "paired" && own_.side == 'b' && proposal_ && localApproved_) {
        paired_ = true;
        PairingAction done = pairingAction(PairingAction::Kind::Paired);
        done.link = *proposal_;
        // The hello is present here, because a proposal is only taken after one.
        done.remote = core::stringAt(*peerHello_, "device");
        out.push_back(std::move(done));
    }
}

void Pairing::finishAsInviter(PairingActions& out) {
    // Must be queued before the Paired action: the carrier stops at that action and hands the
    // channel over, so a later frame would never go out.
    send({{"kind", "paired"}}, out);
    paired_ = true;
    PairingAction done = pairingAction(PairingAction::Kind::Paired);
    done.link = *proposal_;
    // The inviter saves the peer's spelling of the profile in place of its own, which the proposal
    // held.
    setLinkValue(done.link, "profile", core::cutUtf16(core::stringAt(*peerHello_, "profile").value_or("Tolvek"), 120));
    done.remote = core::stringAt(*peerHello_, "device");
    out.push_back(std::move(done));
}

void Pairing::fail(std::string text, bool close, PairingActions& out) {
    // Only a closing failure ends the handshake; after the others a corrected hello can still be
    // taken.
    if (close) ended_ = true;
    PairingAction failure = pairingAction(PairingAction::Kind::Fail);
    failure.text = std::move(text);
    failure.close = close;
    out.push_back(std::move(failure));
}

void Pairing::send(core::Json frame, PairingActions& out) {
    PairingAction a = pairingAction(PairingAction::Kind::Send);
    a.frame = std::move(frame);
    out.push_back(std::move(a));
}

} // namespace app::sync
