#include "app/sync/link_session.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/product.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app::sync {

namespace {

const char* kInvalidSync = "Não foi possível validar a sincronização. Os dados locais foram preservados.";
const char* kInterrupted = "A conexão direta foi interrompida. Confira se ambos estão abertos na mesma rede.";

std::string typeName(const std::exception& error) {
    if (dynamic_cast<const IgnoredFrame*>(&error) != nullptr) return "IgnoredFrame";
    return core::typeNameOf(error);
}

// The failure's text for the user: a refusal's own, else `fallback`.
std::string shownText(const std::exception& error, const std::string& fallback) {
    if (const auto* refusal = dynamic_cast<const Refusal*>(&error)) return refusal->message();
    return fallback;
}

// Whether a frame text, once sealed, still fits the chunks of one message.
bool fitsSealed(std::size_t plainBytes) {
    const std::size_t sealedBytes = plainBytes + 16;
    const std::size_t base64 = (sealedBytes + 2) / 3 * 4;
    return base64 + 64 <= kChunkUnits * kMaxChunks;
}

SessionAction action(SessionAction::Kind kind, std::string text = {}) {
    SessionAction a{kind, std::move(text), {}, {}, 0, {}, {}, {}};
    return a;
}

} // namespace

std::int64_t Backoff::nextDelayMs() {
    const int n = attempts_++;
    const int seconds = std::min(30, 4 << std::min(n, 3));
    const int extra = jitter_ ? std::clamp(jitter_(), 0, 2) : 0;
    return std::int64_t(seconds + extra) * 1000;
}

LinkSession::LinkSession(Peer peer, SessionClock clock, SessionTimings timings,
                         std::function<bool(const std::string&)> isRemoved)
    : peer_(std::move(peer)), clock_(std::move(clock)), timings_(timings), isRemoved_(std::move(isRemoved)),
      cipher_(peer_.linkKey, peer_.side) {}

SessionActions LinkSession::opened() {
    SessionActions out;
    if (state_ != State::Closed) return out;
    state_ = State::Greeting;
    openedAt_ = lastHeard_ = clock_();
    seal({{"kind", "hello"},
          {"edition", "vehicles"},
          {"usage", peer_.usage},
          {"device", peer_.ownDevice},
          {"nonce", cipher_.ownNonce()}},
         out);
    return out;
}

SessionActions LinkSession::received(const std::string& text) {
    SessionActions out;
    if (state_ == State::Ended || state_ == State::Closed || state_ == State::Rested) return out;
    inbox_.push_back(text);
    drain(out);
    return out;
}

SessionActions LinkSession::tick() {
    SessionActions out;
    if ((state_ == State::Greeting || state_ == State::Answered) && clock_() - openedAt_ >= timings_.greetingMs) {
        log(app::tr("Falha ao abrir encontro: {0}.", {"TimeoutException"}), out);
        fail(app::tr(kInterrupted), out);
        return out;
    }
    if (state_ == State::Resting) {
        // The peer that heard the agreement last closes; if its close never
        // comes, this side closes on its own.
        if (clock_() - restAgreedAt_ >= timings_.restCloseMs) rest(out);
        return out;
    }
    if (state_ == State::Rested) {
        const std::int64_t check =
            timings_.restCheckMs + (peer_.side == 'a' ? 0 : std::max<std::int64_t>(0, timings_.restCheckSlackMs));
        if (timings_.restCheckMs > 0 && clock_() - restedAt_ >= check) {
            restedAt_ = clock_();
            out.push_back(action(SessionAction::Kind::Wake));
            return out;
        }
        // Resting, the store is only asked whether a record waits for the peer.
        if (storeCall_ == StoreCall::None) {
            SessionAction ask = action(SessionAction::Kind::AskOffers);
            ask.count = 1;
            ask.bytes = 1;
            for (const auto& [name, fingerprint] : refused_) ask.skip[name] = fingerprint;
            storeCall_ = StoreCall::Offers;
            out.push_back(std::move(ask));
        }
        return out;
    }
    pulse(out);
    return out;
}

SessionActions LinkSession::channelLost(const std::string& text) {
    SessionActions out;
    // A peer closes once it heard this side's "rest" after saying its own;
    // the close may overtake that "rest" on its way (the channel reports
    // messages and its close from threads of its own), and is the agreement
    // all the same while this side, having said it just before, is still
    // quiet. Long after, it is a peer that never rests going away.
    const bool overtaken = state_ == State::Authenticated && restSent_ && quiet() &&
                           clock_() - restSentAt_ <= timings_.restCloseMs;
    if (state_ == State::Resting || overtaken) rest(out);
    else if (state_ != State::Rested) fail(text, out);
    return out;
}

std::int64_t LinkSession::transitMs() const noexcept {
    if (timings_.slowBytesPerSecond == 0) return 0;
    // Sealed and in base64, an envelope takes about a third more.
    return std::int64_t(pendingBytes_ / 3 * 4 * 1000 / timings_.slowBytesPerSecond);
}

bool LinkSession::quiet() const noexcept {
    return idleSent_ && peerIdle_ && pending_.empty() && queued_.empty() && arrivals_.empty() &&
           confirmations_.empty() && storeCall_ != StoreCall::Store && !deferred_;
}

// A record or an acknowledgement, either way: the link is not quiet, and a
// rest not yet agreed is off.
void LinkSession::active() {
    lastActivity_ = clock_();
    restSent_ = peerRest_ = false;
    if (state_ == State::Resting) state_ = State::Authenticated;
}

// Called right after the store said nothing waits: says "rest" once both
// sides were idle for the quiet period, or at once when the peer asked and
// this side is idle too; having said and heard it, waits for the close.
void LinkSession::offerRest(SessionActions& out) {
    if (timings_.restMs <= 0 || restSent_ || !quiet()) return;
    const std::int64_t now = clock_();
    if (!peerRest_ && now - lastActivity_ < timings_.restMs) return;
    restSent_ = true;
    restSentAt_ = now;
    seal({{"kind", "rest"}}, out);
    if (peerRest_) {
        state_ = State::Resting;
        restAgreedAt_ = now;
    }
}

void LinkSession::rest(SessionActions& out) {
    state_ = State::Rested;
    restedAt_ = clock_();
    inbox_.clear();
    deferred_.reset();
    log(app::tr("Vínculo em repouso até haver registros para enviar."), out);
    out.push_back(action(SessionAction::Kind::Rest));
    out.push_back(action(SessionAction::Kind::Status));
}

SessionActions LinkSession::sendFrame(const core::Json& frame) {
    SessionActions out;
    if (state_ != State::Authenticated) return out;
    try {
        seal(frame, out);
    } catch (const std::exception& error) {
        log(app::tr("Mensagem não aplicada: {0}.", {typeName(error)}), out);
        out.clear();
    }
    return out;
}

void LinkSession::seal(const core::Json& frame, SessionActions& out) {
    const std::string plain = frameText(frame);
    // Checked before sealing: a sealed frame that never left would leave the
    // peer one frame behind in the sequence.
    if (!fitsSealed(plain.size())) throw Refusal("Mensagem grande demais.");
    lastSent_ = clock_();
    const std::string kind = core::stringAt(frame, "kind").value_or("");
    if (kind != "alive" && kind != "idle" && kind != "rest") active();
    for (std::string& message : splitFrame(frameText(cipher_.seal(frame)), newSecret())) {
        SessionAction send = action(SessionAction::Kind::Send, std::move(message));
        send.frameKind = kind;
        out.push_back(std::move(send));
    }
}

void LinkSession::log(const std::string& text, SessionActions& out) { out.push_back(action(SessionAction::Kind::Log, text)); }

void LinkSession::fail(const std::string& text, SessionActions& out) {
    if (state_ == State::Ended) return;
    state_ = State::Ended;
    inbox_.clear();
    deferred_.reset();
    out.push_back(action(SessionAction::Kind::Fail, text));
}

bool LinkSession::burstFull() const noexcept {
    return arrivals_.size() >= timings_.burst || arrivalBytes_ >= timings_.burstBytes ||
           confirmations_.size() >= timings_.burst;
}

void LinkSession::drain(SessionActions& out) {
    // While the store works, records and acknowledgements go on being opened
    // and gathered for the next store call, up to a burst: a slow write then
    // takes more of them at once instead of holding up the ones behind it.
    // Any other frame waits for what came before it to be stored.
    while (state_ != State::Ended && !inbox_.empty() && !deferred_ &&
           (storeCall_ == StoreCall::None || !burstFull())) {
        const std::string text = std::move(inbox_.front());
        inbox_.pop_front();
        try {
            apply(text, out);
        } catch (const IgnoredFrame& ignored) {
            log(app::tr("Mensagem não aplicada: {0}.", {"IgnoredFrame"}) + " (" + ignored.reason() + ")", out);
            // A frame the sequence does not open leaves every later one
            // unopenable too: only a fresh session goes on. Any other
            // ignored frame (not JSON, a bad fragment, a hello once greeted)
            // left the sequence as it was, and the session stays.
            if (ignored.reason() == "cifrado") fail(app::tr(kInvalidSync), out);
        } catch (const core::TypeError& error) {
            log(app::tr("Mensagem não aplicada: {0}.", {typeName(error)}), out);
        } catch (const std::exception& error) {
            log(app::tr("Mensagem não aplicada: {0}.", {typeName(error)}), out);
            fail(shownText(error, app::tr(kInvalidSync)), out);
        }
    }
    if (storeCall_ == StoreCall::None && state_ == State::Authenticated &&
        (!arrivals_.empty() || !confirmations_.empty())) {
        storeArrivals(out);
    }
}

void LinkSession::apply(const std::string& text, SessionActions& out) {
    if (core::utf16Length(text) > kMaxMessageUnits) throw Refusal("Mensagem grande demais.");
    const core::Json frame = decodeFrame(text);
    const std::string kind = core::stringAt(frame, "kind").value_or("");
    if (kind == "chunk") {
        std::optional<std::string> joined = fragments_.add(frame);
        lastPiece_ = clock_();
        if (joined) apply(*joined, out);
        return;
    }
    // Plain frames belong to pairing; on a link they are dropped unread.
    if (kind != "encrypted") return;
    const core::Json opened = cipher_.open(frame);
    lastHeard_ = clock_();
    const std::string inner = core::stringAt(opened, "kind").value_or("");
    if (inner == "hello") {
        hello(opened, out);
        return;
    }
    if (inner == "ready") {
        if (state_ != State::Answered) throw IgnoredFrame("nao-autenticado");
        state_ = State::Authenticated;
        message_.reset();
        peerIdle_ = idleSent_ = false;
        active();
        pending_.clear();
        pendingBytes_ = 0;
        queued_.clear();
        log(app::tr("Vínculo autenticado. Iniciando comparação dos registros."), out);
        out.push_back(action(SessionAction::Kind::Authenticated, *peer_.remote));
        pulse(out);
        out.push_back(action(SessionAction::Kind::Status));
        return;
    }
    if (state_ != State::Authenticated && state_ != State::Resting) throw IgnoredFrame("nao-autenticado");
    this->inner(opened, out);
}

void LinkSession::hello(const core::Json& frame, SessionActions& out) {
    if (state_ != State::Greeting) throw IgnoredFrame("formato");
    if (!compatibleProduct(core::stringAt(frame, "edition"))) {
        throw Refusal("Use Tolvek Veículos nos dois aparelhos. As edições mantêm contabilidades separadas.");
    }
    if (core::stringAt(frame, "usage") != peer_.usage) throw Refusal("Modo incompatível.");
    const std::optional<std::string> device = core::stringAt(frame, "device");
    if (!device || !isHex32(*device) || *device == peer_.ownDevice || (peer_.remote && *peer_.remote != *device)) {
        throw Refusal("Aparelho inválido.");
    }
    if (isRemoved_ && isRemoved_(*device)) {
        throw Refusal("Este aparelho foi desvinculado. Para voltar a sincronizar, use um novo QR ou PIN.");
    }
    const std::optional<std::string> nonce = core::stringAt(frame, "nonce");
    if (!nonce || !isHex32(*nonce)) throw IgnoredFrame("formato");
    cipher_.setPeerNonce(*nonce);
    peer_.remote = *device;
    state_ = State::Answered;
    // Sealed under both nonces: it opens only in this very session.
    seal({{"kind", "ready"}}, out);
}

void LinkSession::inner(const core::Json& frame, SessionActions& out) {
    const std::string kind = core::stringAt(frame, "kind").value_or("");
    // Its opening was all it had to say.
    if (kind == "alive") return;
    if (kind != "idle" && kind != "rest") active();
    if (kind == "record") {
        peerIdle_ = idleSent_ = false;
        std::string id = core::requireString(frame, "id");
        std::string contents = core::requireString(frame, "contents");
        arriving_.push_back({id, core::wifiFingerprint(contents)});
        arrivalBytes_ += contents.size();
        arrivals_.push_back({std::move(id), std::move(contents)});
        if (storeCall_ == StoreCall::None && burstFull()) storeArrivals(out);
        return;
    }
    if (kind == "ack" || kind == "refused") {
        acknowledged(kind, frame, out);
        return;
    }
    // Heard at once, even while the store looks for offers: a peer that
    // heard this side's "rest" too closes right after it sent its own.
    if (kind == "rest" && storeCall_ != StoreCall::Store && arrivals_.empty() && confirmations_.empty()) {
        if (timings_.restMs > 0 && state_ == State::Authenticated) {
            peerRest_ = true;
            // Said before and still idle: agreed, and this side closes. Else
            // an empty answer of the store says "rest" back.
            if (restSent_ && quiet()) {
                rest(out);
                return;
            }
        }
        pulse(out);
        out.push_back(action(SessionAction::Kind::Status));
        return;
    }
    if (storeCall_ != StoreCall::None || !arrivals_.empty() || !confirmations_.empty()) {
        // What the peer says after records follows their acknowledgements.
        deferred_ = frame;
        if (storeCall_ == StoreCall::None) storeArrivals(out);
        return;
    }
    if (kind == "mesh") {
        SessionAction mesh = action(SessionAction::Kind::Mesh);
        mesh.frame = frame;
        out.push_back(std::move(mesh));
    } else if (kind == "idle") {
        peerIdle_ = true;
    }
    pulse(out);
    out.push_back(action(SessionAction::Kind::Status));
}

void LinkSession::acknowledged(const std::string& kind, const core::Json& frame, SessionActions& out) {
    const std::optional<std::string> id = core::stringAt(frame, "id");
    const std::optional<std::string> fingerprint = core::stringAt(frame, "fingerprint");
    const auto match = std::find_if(pending_.begin(), pending_.end(), [&](const InFlight& item) {
        return item.offer.name == id && item.fingerprint == fingerprint;
    });
    if (match == pending_.end()) return;
    lastProgress_ = clock_();
    if (kind == "refused") {
        pendingBytes_ -= match->offer.envelope.size();
        pending_.erase(match);
        refused_[*id] = *fingerprint;
        // The peer's own wording stays in the log; the status names the record.
        log(app::tr("Registro recusado: {0}.", {*id}) + " " +
                core::cutUtf16(core::stringAt(frame, "reason").value_or(""), 200),
            out);
        notes_[*id] = app::tr("Registro recusado: {0}.", {*id});
        pulse(out);
        out.push_back(action(SessionAction::Kind::Status));
        return;
    }
    confirmations_.emplace_back(*id, *fingerprint);
    if (storeCall_ == StoreCall::None && burstFull()) storeArrivals(out);
}

void LinkSession::storeArrivals(SessionActions& out) {
    storeCall_ = StoreCall::Store;
    storing_ = std::move(arriving_);
    arriving_.clear();
    confirming_ = std::move(confirmations_);
    confirmations_.clear();
    SessionAction store = action(SessionAction::Kind::Store);
    store.records = std::move(arrivals_);
    arrivals_.clear();
    arrivalBytes_ = 0;
    store.confirmations = confirming_;
    out.push_back(std::move(store));
}

SessionActions LinkSession::stored(std::vector<SyncReceipt> receipts, std::exception_ptr failure) {
    SessionActions out;
    if (storeCall_ != StoreCall::Store || state_ == State::Ended) return out;
    storeCall_ = StoreCall::None;
    const std::vector<Arrival> arrived = std::move(storing_);
    storing_.clear();
    const std::vector<std::pair<std::string, std::string>> confirmed = std::move(confirming_);
    confirming_.clear();
    try {
        if (failure) std::rethrow_exception(failure);
        bool changed = false;
        for (std::size_t i = 0; i < arrived.size() && i < receipts.size(); ++i) {
            const Arrival& arrival = arrived[i];
            if (receipts[i].failure) {
                // One record that cannot be taken must not hold up the
                // others: the sender skips it until it changes.
                std::string text = app::tr("Registro recusado: {0}.", {arrival.id});
                try {
                    std::rethrow_exception(receipts[i].failure);
                } catch (const Refusal& refusal) {
                    text = app::tr("Registro recusado: {0} ({1}).", {arrival.id, refusal.message()});
                } catch (const std::exception& error) {
                    log(text + " " + typeName(error), out);
                }
                log(text, out);
                notes_[arrival.id] = text;
                seal({{"kind", "refused"},
                      {"id", arrival.id},
                      {"fingerprint", arrival.fingerprint},
                      {"reason", text}},
                     out);
                continue;
            }
            notes_.erase(arrival.id);
            seal({{"kind", "ack"}, {"id", arrival.id}, {"fingerprint", arrival.fingerprint}}, out);
            if (receipts[i].changed) {
                changed = true;
                log(app::tr("Registro recebido e salvo."), out);
            }
        }
        if (changed) {
            idleSent_ = false;
            out.push_back(action(SessionAction::Kind::Changed));
        }
        for (const auto& [id, fingerprint] : confirmed) {
            log(app::tr("Gravação confirmada pelo outro aparelho."), out);
            // Named captures: clang before 16 cannot capture structured bindings.
            const auto match = std::find_if(pending_.begin(), pending_.end(),
                                            [&id = id, &fingerprint = fingerprint](const InFlight& item) {
                return item.offer.name == id && item.fingerprint == fingerprint;
            });
            if (match != pending_.end()) {
                pendingBytes_ -= match->offer.envelope.size();
                pending_.erase(match);
            }
            // It crossed: what held it back is over.
            refused_.erase(id);
            notes_.erase(id);
        }
        afterStore(true, out);
    } catch (const std::exception& error) {
        log(app::tr("Mensagem não aplicada: {0}.", {typeName(error)}), out);
        fail(shownText(error, app::tr(kInvalidSync)), out);
        return out;
    }
    drain(out);
    return out;
}

// What follows a store answer. The records gathered meanwhile are written
// next: the peer waits for their acknowledgements. Once everything that came
// before it is stored, the frame the peer sent after them is applied (it
// pulses itself); else the pulse refills the window (and, with the store
// free, asks for more offers when they run low) before the acknowledgements
// gathered are written.
void LinkSession::afterStore(bool withPulse, SessionActions& out) {
    if (!arrivals_.empty()) storeArrivals(out);
    if (storeCall_ == StoreCall::None && confirmations_.empty() && deferred_) {
        const core::Json frame = std::move(*deferred_);
        deferred_.reset();
        inner(frame, out);
    } else if (withPulse) {
        pulse(out);
    }
    if (storeCall_ == StoreCall::None && !confirmations_.empty()) storeArrivals(out);
    out.push_back(action(SessionAction::Kind::Status));
}

void LinkSession::pulse(SessionActions& out) {
    if (state_ != State::Authenticated) return;
    const std::int64_t now = clock_();
    // Said even while a store call runs, so a long one here does not look
    // like silence there.
    if (now - lastSent_ >= timings_.keepaliveMs) seal({{"kind", "alive"}}, out);
    if (storeCall_ != StoreCall::None) {
        // Records already offered go on while the store works.
        sendQueued(out);
        return;
    }
    // Messages still waiting to be opened are not silence.
    if (inbox_.empty() && (now - std::max(lastHeard_, lastPiece_) >= timings_.silenceMs ||
                           (!pending_.empty() && now - lastProgress_ >= timings_.silenceMs + transitMs()))) {
        // Nothing from the peer opened through several keepalives, or no
        // record was answered through several resends: the channel is dead
        // (in one direction at least) even if the transport has not noticed.
        fail(app::tr(kInterrupted), out);
        return;
    }
    // Resent once nothing went and nothing was answered for a while: a peer
    // that answers as it writes is not sent its window again.
    if (!pending_.empty() && now - std::max(sentAt_, lastProgress_) >= timings_.resendMs + transitMs()) {
        for (const InFlight& item : pending_) {
            seal({{"kind", "record"}, {"id", item.offer.name}, {"contents", item.offer.envelope}}, out);
        }
        sentAt_ = now;
    } else {
        sendQueued(out);
        // Asked again before the queue runs dry while the store may hold
        // more, so a pass over the books overlaps the records still going.
        const bool askMore = queued_.empty() ? pending_.size() < timings_.window / 2
                                             : storeHasMore_ && queued_.size() < timings_.window;
        if (askMore) {
            SessionAction ask = action(SessionAction::Kind::AskOffers);
            ask.count = timings_.prefetch;
            ask.bytes = timings_.prefetchBytes;
            for (const auto& [name, fingerprint] : refused_) ask.skip[name] = fingerprint;
            // In flight or waiting to go: skipped whatever its present envelope.
            for (const InFlight& item : pending_) ask.skip[item.offer.name] = std::string();
            for (const SyncOffer& offer : queued_) ask.skip[offer.name] = std::string();
            storeCall_ = StoreCall::Offers;
            out.push_back(std::move(ask));
            return;
        }
    }
    message_.reset();
    out.push_back(action(SessionAction::Kind::Status));
}

// Sends what the store offered as far as the window lets it.
void LinkSession::sendQueued(SessionActions& out) {
    while (!queued_.empty() && pending_.size() < timings_.window &&
           (pending_.empty() || pendingBytes_ + queued_.front().envelope.size() <= timings_.windowBytes)) {
        SyncOffer offer = std::move(queued_.front());
        queued_.pop_front();
        peerIdle_ = idleSent_ = false;
        const std::string fingerprint = core::wifiFingerprint(offer.envelope);
        try {
            // An envelope that is not UTF-8 text cannot be written into a
            // frame: held back like one the peer refuses, not thrown out of
            // the session.
            if (!core::isValidUtf8(offer.envelope)) throw Refusal("Registro inválido.");
            seal({{"kind", "record"}, {"id", offer.name}, {"contents", offer.envelope}}, out);
        } catch (const Refusal& refused) {
            // Too large for the channel, or no text: said and skipped until it changes.
            refused_[offer.name] = fingerprint;
            notes_[offer.name] = app::tr("Registro recusado: {0} ({1}).", {offer.name, refused.message()});
            log(notes_[offer.name], out);
            continue;
        }
        // Counted from the last word of the peer before it went.
        if (pending_.empty()) lastProgress_ = lastHeard_;
        pendingBytes_ += offer.envelope.size();
        pending_.push_back({std::move(offer), fingerprint});
        sentAt_ = clock_();
    }
}

SessionActions LinkSession::offered(std::vector<SyncOffer> offers, std::vector<std::string> skippedFiles,
                                    std::exception_ptr failure) {
    SessionActions out;
    if (storeCall_ != StoreCall::Offers || state_ == State::Ended) return out;
    storeCall_ = StoreCall::None;
    if (state_ == State::Rested) {
        if (!failure) skippedFiles_ = std::move(skippedFiles);
        if (!failure && !offers.empty()) {
            log(app::tr("Registro a enviar: retomando o vínculo em repouso."), out);
            out.push_back(action(SessionAction::Kind::Wake));
        }
        return out;
    }
    try {
        if (failure) std::rethrow_exception(failure);
        if (skippedFiles != skippedFiles_) {
            skippedFiles_ = std::move(skippedFiles);
            if (!skippedFiles_.empty()) log(*refusal(), out);
        }
        std::size_t bytes = 0;
        for (const SyncOffer& offer : offers) bytes += offer.envelope.size();
        storeHasMore_ = offers.size() >= timings_.prefetch || bytes >= timings_.prefetchBytes;
        for (SyncOffer& offer : offers) queued_.push_back(std::move(offer));
        sendQueued(out);
        if (pending_.empty() && queued_.empty() && !idleSent_) {
            idleSent_ = true;
            seal({{"kind", "idle"}}, out);
        }
        if (pending_.empty() && queued_.empty()) offerRest(out);
        message_.reset();
    } catch (const std::exception& error) {
        log(app::tr("Falha na troca de registros: {0}.", {typeName(error)}), out);
        message_ = shownText(error, tr("Não foi possível acessar os dados locais. A atualização será "
                                                      "retomada automaticamente."));
    }
    // No pulse here: with nothing offered it would ask again at once.
    afterStore(false, out);
    drain(out);
    return out;
}

std::optional<std::string> LinkSession::refusal() const {
    if (!notes_.empty()) return notes_.begin()->second;
    if (skippedFiles_.empty()) return std::nullopt;
    std::string listed;
    for (const std::string& name : skippedFiles_) listed += (listed.empty() ? "" : ", ") + name;
    return app::tr("Arquivo ignorado na sincronização: {0}.", {core::cutUtf16(listed, 200)});
}

} // namespace app::sync
