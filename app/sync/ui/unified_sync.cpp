/*
 * Keeps one session running per device link, all driven from the owner's thread, while disk work
 * goes through two worker queues whose answers come back as callbacks. Stored links and the mesh
 * are loaded first. Each link then gets a session, and ensureMesh adds sessions for members that
 * have none under the present key. Sessions call back into the engine when they pair, authenticate
 * or receive a mesh frame, and those calls change the mesh, the link list and the session list
 * together. Pairing runs in one separate session that joins the list once confirmed. After dispose
 * the shared flag turns later callbacks into no-ops, so code that resumes from a callback tests it
 * first.
 */
#include "app/sync/ui/unified_sync.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <set>

#include <QGuiApplication>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/product.h"
#include "app/shell/failure.h"
#include "app/sync/signal_message.h"
#include "app/sync/ui/channel_stops.h"
#include "app/sync/ui/session_messages.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app::sync {

namespace {

constexpr int kPulseMs = 2000;
// Length of the window that gathers data changes into one onChanged call. Changes at 0, 100 and
// 300 ms give a single call at about 350 ms.
constexpr int kChangeMs = 350;
constexpr std::size_t kMaxEvents = 240;
// How long the end of the engine waits for its closed channels to stop.
constexpr std::chrono::milliseconds kChannelStopLimit{2000};

} // namespace

// --- RazEvudo ----------------------------------------------------------------

RazEvudo::RazEvudo(const Ledger& ledger, bool legacySideA, QString endpoint, QObject* parent, DraftPublisher publishDrafts)
    : QObject(parent), ledger_(ledger), publishDrafts_(std::move(publishDrafts)), legacySideA_(legacySideA),
      endpoint_(std::move(endpoint)), store_(ledger), drafts_(ledger), status_(app::tr("Vincule seus aparelhos para sincronizar.")) {
    pulseTimer_.setInterval(kPulseMs);
    changeTimer_.setSingleShot(true);
    connect(&pulseTimer_, &QTimer::timeout, this, [this] {
        // The loop walks a copied list of pointers because a pulse may lead to sessions being
        // dropped. Dropped sessions are deleted through the event loop, so the pointers stay valid
        // until this pass ends.
        for (PeerSession* session : sessions()) session->pulse();
        refreshStatus();
    });
    connect(&changeTimer_, &QTimer::timeout, this, [this] {
        if (!disposed_ && onChanged) onChanged();
    });
}

RazEvudo::~RazEvudo() { dispose(); }

void RazEvudo::enableAutomaticSync() {
    // The flag is set before the asynchronous load, so a second call while the load is still
    // running cannot connect the lifecycle signal or start the links twice.
    if (automaticSync_ || disposed_) return;
    automaticSync_ = true;
    // The cast gives null when the program runs on a plain QCoreApplication. There is then no
    // activation signal to follow, and lifecycle_ stays unconnected, which dispose checks for.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lifecycle_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) syncNow();
        });
    }
    loadPairing([this](std::exception_ptr failure) {
        if (disposed_) return;
        if (failure) {
            // Nothing starts over links that cannot be read; the status says why.
            storeFailed(failure);
            // The failure is thrown again to pick out a refusal, whose message is meant for the
            // user. This comes after storeFailed because that call ends in refreshStatus, which
            // would replace the refusal's text with the ordinary status line.
            try {
                std::rethrow_exception(failure);
            } catch (const Refusal& refusal) {
                status_ = refusal.message();
                notify();
            } catch (...) {
                // storeFailed logged it; the status keeps its last words.
                return;
            }
            return;
        }
        startAutomaticSync();
    });
}

void RazEvudo::startAutomaticSync() {
    publishDrafts();
    // Iterates over a copy: starting a session may call back into the engine and change links_,
    // which would invalidate the iterators of the live vector.
    for (const auto& link : std::vector(links_)) startLink(link);
    ensureMesh();
    if (disposed_) return;
    pulseTimer_.start();
    refreshStatus();
}

void RazEvudo::publishDrafts() {
    if (!publishDrafts_ || disposed_) return;
    // The function is copied into the step, so the worker's thread reads no member of the engine.
    // The call returns at once, and sessions may proceed before the drafts have been published.
    drafts_.post([publish = publishDrafts_](Ledger& ledger) { publish(ledger); },
                 [this](std::exception_ptr failure) { storeFailed(failure); });
}

void RazEvudo::loadPairing(Done done) {
    struct Stored {
        std::vector<SyncLink> links;
        std::optional<core::Json> mesh;
        std::optional<Business> business;
    };
    // After every write queued before it, and without holding up this thread.
    store_.run<Stored>(
        this,
        [legacySideA = legacySideA_](Ledger& ledger) {
            return Stored{ledger.sync().readSyncLinks(legacySideA), ledger.sync().readSyncMesh(), ledger.readBusiness()};
        },
        [this, done = std::move(done)](StoreOutcome<Stored> outcome) {
            // The engine takes the data over before done is called, so a caller that goes on from
            // done already sees the loaded links and mesh. After a disposal done is still called,
            // but nothing is taken over, which is why callers check disposed_ themselves.
            if (!outcome.failure && !disposed_) {
                Stored& read = *outcome.value;
                loaded(std::move(read.links), std::move(read.mesh), std::move(read.business));
            }
            if (done) done(outcome.failure);
        });
}

void RazEvudo::loaded(std::vector<SyncLink> links, std::optional<core::Json> stored, std::optional<Business> business) {
    DeviceMesh loaded = DeviceMesh::fromJson(stored ? &*stored : nullptr);
    // Members learnt since the last save stay; the file adds to them.
    for (const auto& [id, value] : mesh_.members) {
        // A member known in memory is carried over unless the file already has it, in which case
        // the file's entry wins, or lists it as removed, in which case it stays removed.
        if (!loaded.member(id) && !loaded.isRemoved(id)) loaded.members.emplace_back(id, value);
    }
    mesh_ = std::move(loaded);
    mesh_.setMember(mesh_.deviceId, {business ? business->name : "Tolvek", syncPlatform()});
    saveMesh();
    // Sessions keep their link maps: the list takes the same objects back.
    std::vector<std::shared_ptr<SyncLink>> fresh;
    for (const SyncLink& link : links) {
        std::shared_ptr<SyncLink> shared;
        for (const auto& [key, session] : sessions_) {
            // Links are matched by their key. Reusing the session's object keeps one shared map,
            // so a value set through the session is also seen in links_. A fresh copy would let
            // the two drift apart.
            if (session->link() && linkValue(*session->link(), "link") == linkValue(link, "link")) shared = session->link();
        }
        fresh.push_back(shared ? shared : std::make_shared<SyncLink>(link));
    }
    links_ = std::move(fresh);
    notify();
}

void RazEvudo::startLink(const std::shared_ptr<SyncLink>& link) {
    // The key is the identity of a session: a second call with a key already in the list does
    // nothing, so callers such as ensureMesh can repeat their calls freely. Values missing from
    // the link fall back to side "a", usage "commercial" and profile "Tolvek".
    const std::string key = linkValue(*link, "link").value_or("");
    for (const auto& [present, session] : sessions_) {
        if (present == key) return;
    }
    auto session = std::make_unique<PeerSession>(*this, "link", key, linkValue(*link, "side").value_or("a"),
                                                 linkValue(*link, "usage").value_or("commercial"),
                                                 linkValue(*link, "profile").value_or("Tolvek"), link);
    // The plain pointer is taken before ownership moves into the list. Connecting comes last, so a
    // callback made while connecting already finds the session there.
    PeerSession* started = session.get();
    sessions_.emplace_back(key, std::move(session));
    started->connectPeer();
}

void RazEvudo::syncNow() {
    event(app::tr("Atualização solicitada."));
    for (PeerSession* session : sessions()) {
        // A session that is authenticated or resting has a working link and just needs a pulse.
        // Any other one starts connecting again.
        if (session->isAuthenticated() || session->isResting()) session->pulse();
        else session->connectPeer();
    }
    refreshStatus();
}

std::vector<PeerSession*> RazEvudo::sessions() const {
    std::vector<PeerSession*> list;
    for (const auto& [key, session] : sessions_) list.push_back(session.get());
    return list;
}

int RazEvudo::authenticatedCount() const {
    int count = 0;
    for (const auto& [key, session] : sessions_) count += session->isAuthenticated() || session->isResting() ? 1 : 0;
    return count;
}

int RazEvudo::restingCount() const {
    int count = 0;
    for (const auto& [key, session] : sessions_) count += session->isResting() ? 1 : 0;
    return count;
}

std::optional<SyncLink> RazEvudo::linkedDevice() const {
    if (links_.empty()) return std::nullopt;
    return *links_.front();
}

std::vector<SyncLink> RazEvudo::linkedDevices() const {
    std::vector<SyncLink> list;
    for (const auto& link : links_) list.push_back(*link);
    return list;
}

void RazEvudo::event(const std::string& text) {
    if (disposed_) return;
    // The oldest line goes before the new one is added, so the log holds at most 240 lines however
    // long the engine runs.
    if (events_.size() >= kMaxEvents) events_.pop_front();
    events_.push_back(core::DateTime::nowUtc().toIso8601String() + " " + text);
}

std::string RazEvudo::diagnosticLog() const {
    std::vector<std::string> lines = {
        app::tr("Tolvek | Sincronização unificada | protocolo 2"),
        std::string("Tolvek Veículos ") + APP_VERSION + "+" + APP_BUILD,
        app::tr("Plataforma: {0}", {syncPlatform()}),
        app::tr("Estado: {0}", {status_}),
        app::tr("Vínculos: {0}", {std::to_string(links_.size())}),
        app::tr("Conexões diretas: {0}", {std::to_string(authenticatedCount())}),
    };
    lines.insert(lines.end(), events_.begin(), events_.end());
    return core::join(lines, "\n");
}

void RazEvudo::notify() {
    if (!disposed_) emit changed();
}

void RazEvudo::refreshStatus() {
    if (disposed_) return;
    std::vector<PeerSession*> all = sessions();
    std::vector<PeerSession*> a;
    std::vector<PeerSession*> m;
    for (PeerSession* s : all) {
        // A resting link is up to date with its device.
        if (s->isAuthenticated() || s->isResting()) a.push_back(s);
        if (s->message() || s->refusal()) m.push_back(s);
    }
    // Dereferences the refusal when there is no message, so it may be used just for sessions that
    // have one of the two. Both the search below and the list m ensure that.
    auto shown = [](PeerSession* s) { return s->message() ? *s->message() : *s->refusal(); };
    std::string text;
    auto carrying = std::find_if(a.begin(), a.end(), [](PeerSession* s) { return s->message() || s->refusal(); });
    const std::size_t linkCount = links_.size();
    // The first case that fits wins: words from a connected session, then, with none connected,
    // those of the latest session that has any, then the busy state, then the counts. With three
    // links and two idle connected sessions the text says 2 updated and 1 awaited. Sessions on
    // older keys are not in links_, so there can be more connected sessions than links; testing
    // for fewer first keeps the unsigned subtraction from wrapping.
    if (carrying != a.end()) text = shown(*carrying);
    else if (a.empty() && !m.empty()) text = shown(m.back());
    else if (!a.empty() && std::any_of(a.begin(), a.end(), [](PeerSession* s) { return s->isBusy(); })) {
        text = app::tr("Sincronizando dados entre os aparelhos.");
    } else if (!a.empty() && a.size() < linkCount) {
        text = app::tr("Atualizado com {0} aparelho(s). Aguardando {1} outro(s).",
                  {std::to_string(a.size()), std::to_string(linkCount - a.size())});
    } else if (!a.empty()) text = app::tr("Todos os aparelhos conectados estão atualizados.");
    else if (linkCount > 0) text = app::tr("Aguardando os aparelhos vinculados abertos na mesma rede.");
    else text = app::tr("Vincule seus aparelhos para sincronizar.");
    // Listeners are told just when the text differs, so the pulse that comes every two seconds
    // does not redraw an unchanged screen.
    if (text != status_) {
        status_ = text;
        notify();
    }
}

void RazEvudo::changedData() {
    // A running timer is left alone instead of restarted. With restarts, a steady stream of
    // incoming records would push the call back for as long as it lasted.
    if (!changeTimer_.isActive()) changeTimer_.start(kChangeMs);
}

void RazEvudo::authenticated(PeerSession& session) {
    publishDrafts();
    if (session.isClosed()) return;
    const SyncLink& link = *session.link();
    const bool meshLink = linkValue(link, "mesh") == "true";
    // A link made by pairing is saved again now that its session is authenticated. Mesh links are
    // left out here, as ensureMesh queues their save when it creates them.
    if (!meshLink) {
        store_.post([link](Ledger& ledger) { ledger.sync().addSyncLink(link); },
                    [this](std::exception_ptr failure) { storeFailed(failure); });
    }
    session.send(meshMessage());
    const std::optional<std::string> remote = linkValue(link, "remote");
    // Only the present key replaces the device's other sessions. On an
    // older one the mesh message just sent brings the peer to the present
    // seed, and the session that waits for it there must stay.
    if (remote && meshLink && linkValue(link, "link") == mesh_.pairKey(*remote)) {
        if (mesh_.met(*remote)) saveMesh();
        dropSessionsTo({*remote}, &session);
    }
}

// Takes out the sessions that lead to the given devices, except the one to keep, and the links
// with the same keys. A session whose link names no remote device is left alone. Closing waits
// until both lists are settled, because a close may call back into the engine and walk them.
void RazEvudo::dropSessionsTo(const std::set<std::string>& remotes, PeerSession* keep) {
    std::vector<std::unique_ptr<PeerSession>> gone;
    std::set<std::string> keys;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        const auto& link = it->second->link();
        const std::optional<std::string> remote = link ? linkValue(*link, "remote") : std::nullopt;
        if (it->second.get() != keep && remote && remotes.count(*remote)) {
            keys.insert(it->first);
            gone.push_back(std::move(it->second));
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(links_, [&](const std::shared_ptr<SyncLink>& link) {
        return keys.count(linkValue(*link, "link").value_or(""));
    });
    for (auto& session : gone) closeLater(std::move(session));
}

void RazEvudo::closeLater(std::unique_ptr<PeerSession> session) {
    session->close();
    // Deletion is left to the event loop because the session being closed may be the one whose
    // call is still on the stack, as when mergeMesh drops the sender of the frame it is handling.
    session.release()->deleteLater();
}

void RazEvudo::paired(PeerSession& session, SyncLink& link, const std::optional<std::string>& remote) {
    // The remote id is recorded if it is well formed and not this device's own, and before the
    // link is copied for saving, so the disk gets it too. Pairing again with a removed device
    // lifts its removal; otherwise ensureMesh would keep skipping it.
    if (remote && isHex32(*remote) && *remote != mesh_.deviceId) {
        setLinkValue(link, "remote", *remote);
        if (mesh_.isRemoved(*remote)) {
            mesh_.readmit(*remote);
            saveMesh();
        }
    }
    store_.post([saved = link](Ledger& ledger) { ledger.sync().addSyncLink(saved); },
                [this](std::exception_ptr failure) { storeFailed(failure); });
    if (disposed_) return;
    const std::string key = *linkValue(link, "link");
    std::erase_if(links_, [&](const std::shared_ptr<SyncLink>& l) { return linkValue(*l, "link") == key; });
    links_.push_back(std::make_shared<SyncLink>(link));
    // The invitation's session becomes the link's session by a change of owner, without
    // reconnecting. The object must live on because it may be the caller. A session that is not
    // the current invitation is not moved.
    if (pairingSession_.get() == &session) sessions_.emplace_back(key, std::move(pairingSession_));
    pairingCode_.reset();
    pendingProduct_.reset();
    comparisonCode_.reset();
    approving_ = true;
    ++pairingRevision_;
    pairingMessage_ = app::tr("Vínculo salvo. Confirmando a conexão para sincronizar.");
    event(app::tr("Vínculo confirmado e salvo."));
    notify();
    refreshStatus();
}

void RazEvudo::mergeMesh(PeerSession& session, const core::Json& frame) {
    if (!mesh_.merge(frame)) {
        // Nothing new, but a session on the present key may be missing
        // (dropped while the peer was behind): met again, it starts.
        ensureMesh();
        return;
    }
    saveMesh();
    // Devices removed elsewhere are dropped here too.
    std::set<std::string> gone(mesh_.removed.begin(), mesh_.removed.end());
    std::vector<std::string> removedKeys;
    for (const auto& link : links_) {
        const std::optional<std::string> remote = linkValue(*link, "remote");
        if (remote && gone.count(*remote)) removedKeys.push_back(*linkValue(*link, "link"));
    }
    for (const std::string& key : removedKeys) {
        store_.post([key, gone](Ledger& ledger) { ledger.sync().removeSyncLink(key, gone); },
                    [this](std::exception_ptr failure) { storeFailed(failure); });
    }
    dropSessionsTo(gone, nullptr);
    // What was learnt is passed on to every connected device, the sender included. A device that
    // finds nothing new in the message returns early without sending, so the exchange dies out
    // once all of them agree.
    for (PeerSession* other : sessions()) {
        if (other->isAuthenticated() || other->isResting()) other->send(meshMessage());
    }
    ensureMesh();
}

void RazEvudo::ensureMesh() {
    if (disposed_) return;
    // The loop runs over a copy because starting a link may change mesh_. Removal is asked of the
    // live mesh instead, so a member removed during the loop gets no new session.
    const DeviceMesh mesh = mesh_;
    for (const auto& [id, member] : mesh.members) {
        if (id == mesh.deviceId || mesh_.isRemoved(id)) continue;
        const std::string key = mesh.pairKey(id);
        if (std::any_of(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.first == key; })) continue;
        auto link = std::make_shared<SyncLink>(mesh.meshLink(id));
        store_.post([saved = *link](Ledger& ledger) { ledger.sync().addSyncLink(saved); },
                    [this](std::exception_ptr failure) { storeFailed(failure); });
        if (mesh_.isRemoved(id)) continue;
        // The new link takes the place of the same device's link under an earlier key, so the
        // device counts once in links_. Its older session keeps running until the one on the
        // present key authenticates and drops it.
        std::erase_if(links_, [&](const std::shared_ptr<SyncLink>& l) { return linkValue(*l, "remote") == id; });
        links_.push_back(link);
        startLink(link);
    }
    // A member that was away at an unlink here still knows only the older
    // key: this device waits for it there too, until met under the new one.
    for (const SyncLink& older : mesh_.catchUpLinks()) startLink(std::make_shared<SyncLink>(older));
}

void RazEvudo::saveMesh() {
    // The mesh is turned into JSON here, on the engine's thread. The worker gets its own snapshot
    // and does not read mesh_ while it changes.
    store_.post([mesh = mesh_.toJson()](Ledger& ledger) { ledger.sync().saveSyncMesh(mesh); },
                [this](std::exception_ptr failure) { storeFailed(failure); });
}

void RazEvudo::storeFailed(std::exception_ptr failure) {
    try {
        // Throwing is how the failure's type is found, so the pointer must not be null. The log
        // line carries the type name and not the failure's own message.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        reportFailure("tolvek.sync", "exchanging records");
        event(app::tr("Falha na troca de registros: {0}.", {failureTypeName(error)}));
    }
    refreshStatus();
}

std::optional<std::string> RazEvudo::memberPlatform(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    const MeshMember* member = mesh_.member(*id);
    if (member == nullptr) return std::nullopt;
    return member->platform;
}

void RazEvudo::setPairingState(std::optional<std::string> code, std::optional<std::string> product,
                               std::optional<std::string> profile, std::optional<std::string> comparison) {
    // An absent code keeps the one already shown, while absent values for the other three clear
    // them. A session can thus update the proposal without repeating the code.
    if (code) pairingCode_ = std::move(code);
    pendingProduct_ = std::move(product);
    pendingProfile_ = std::move(profile);
    comparisonCode_ = std::move(comparison);
}

void RazEvudo::setPairingMessage(std::optional<std::string> message) { pairingMessage_ = std::move(message); }

void RazEvudo::invitePhone(const std::string& profile, const std::string& usage) {
    if (pairingSession_) closeLater(std::move(pairingSession_));
    if (disposed_) return;
    pairingCode_.reset();
    pendingProduct_.reset();
    comparisonCode_.reset();
    approving_ = false;
    // Raising the count also cancels a search whose store read is still pending: its answer finds
    // a newer number and starts nothing.
    ++pairingAttempt_;
    pairingMessage_ = app::tr("Preparando QR e PIN…");
    pairingSession_ = std::make_unique<PeerSession>(*this, "pair", newPin(), "a", usage, profile);
    notify();
    pairingSession_->connectPeer();
}

void RazEvudo::findPairing(const std::string& pin, Done done) {
    // Thrown before anything changes, so a mistyped PIN leaves a running invitation as it was, and
    // done is not called.
    if (!isPin(pin)) throw Refusal("Digite os seis números do PIN.");
    if (pairingSession_) closeLater(std::move(pairingSession_));
    if (disposed_) return;
    pendingProduct_.reset();
    comparisonCode_.reset();
    approving_ = false;
    pairingCode_.reset();
    pairingMessage_ = app::tr("Procurando o aparelho…");
    const std::uint64_t attempt = ++pairingAttempt_;
    notify();
    // The name offered to the other device, read after the writes queued before.
    store_.run<std::optional<Business>>(
        this, [](Ledger& ledger) { return ledger.readBusiness(); },
        [this, pin, attempt, done = std::move(done)](StoreOutcome<std::optional<Business>> outcome) {
            // The search's own failure is told through the pairing message below.
            if (done) done(nullptr);
            // Tested after done, which may itself have disposed the engine or begun another
            // pairing. If this search was attempt 5 and an invitation made the count 6, the answer
            // stops here.
            if (disposed_ || attempt != pairingAttempt_ || pairingSession_) return;
            std::optional<Business> business;
            try {
                business = outcome.get();
            } catch (const std::exception& failure) {
                reportFailure("tolvek.sync", "reading the business for pairing");
                event("Pairing business read failure: " + failureTypeName(failure));
                // The pairing screen's own text for a pairing that could not start.
                pairingMessage_ = app::tr("Não foi possível abrir a vinculação agora. Tente novamente. Seus dados e vínculos foram mantidos.");
                notify();
                return;
            }
            pairingSession_ = std::make_unique<PeerSession>(*this, "pair", pin, "b", "commercial",
                                                            business ? business->name : "Tolvek");
            notify();
            pairingSession_->connectPeer();
        });
}

void RazEvudo::approvePairing() {
    // Ignores a second press while the first confirmation is under way, and a press before the
    // other device has made its proposal.
    if (!pairingSession_ || !pairingSession_->hasProposal() || approving_) return;
    approving_ = true;
    pairingMessage_ = app::tr("Confirmando o vínculo…");
    pairingSession_->approve();
    notify();
}

void RazEvudo::unlinkDevice(const std::string& linkKey, Done done) {
    // An empty device id means the stored pairing has not been loaded yet. It is loaded first and
    // the call repeated, since otherwise the removal would be applied to an empty mesh and then
    // saved over the stored one.
    if (mesh_.deviceId.empty()) {
        loadPairing([this, linkKey, done = std::move(done)](std::exception_ptr failure) {
            if (failure || disposed_) {
                if (done) done(failure);
                return;
            }
            unlinkDevice(linkKey, done);
        });
        return;
    }
    std::set<std::string> gone;
    for (const auto& link : links_) {
        if (linkValue(*link, "link") == linkKey) {
            if (auto remote = linkValue(*link, "remote")) gone.insert(*remote);
        }
    }
    // Sessions are searched as well as links because those on older keys have no entry in links_.
    // The ids found widen the removal: if the given key leads to a device that also has a session
    // under another key, both sessions go.
    for (const auto& [key, session] : sessions_) {
        if (key == linkKey && session->link()) {
            if (auto remote = linkValue(*session->link(), "remote")) gone.insert(*remote);
        }
    }
    // This device must not end up in its own removed list, even if a link names it as the remote.
    gone.erase(mesh_.deviceId);
    for (const std::string& id : gone) mesh_.remove(id);
    std::vector<std::unique_ptr<PeerSession>> closing;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        const auto& link = it->second->link();
        const std::optional<std::string> remote = link ? linkValue(*link, "remote") : std::nullopt;
        if (it->first == linkKey || (remote && gone.count(*remote))) {
            closing.push_back(std::move(it->second));
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(links_, [&](const std::shared_ptr<SyncLink>& link) {
        const std::optional<std::string> remote = linkValue(*link, "remote");
        return linkValue(*link, "link") == linkKey || (remote && gone.count(*remote));
    });
    // A new seed under a newer epoch: the removed device keeps only keys
    // that no member uses any more.
    if (!gone.empty()) mesh_.renewSeed(newSecret());
    for (auto& session : closing) closeLater(std::move(session));
    // The removed device's sessions have already left the list, so the message with the new seed
    // goes just to the devices that remain. ensureMesh comes after it and opens sessions under the
    // keys that the new seed gives.
    for (PeerSession* other : sessions()) {
        if (other->isAuthenticated() || other->isResting()) other->send(meshMessage());
    }
    ensureMesh();
    // On the disk before the screen says the link is gone.
    store_.run<bool>(
        this,
        [linkKey, gone, mesh = mesh_.toJson()](Ledger& ledger) {
            // Both changes go in one step, queued after the links that ensureMesh has just added.
            // The mesh was copied after the removal and the new seed, so a restart finds the
            // device removed.
            ledger.sync().removeSyncLink(linkKey, gone);
            ledger.sync().saveSyncMesh(mesh);
            return true;
        },
        [this, done = std::move(done)](StoreOutcome<bool> outcome) {
            if (!outcome.failure) {
                pairingMessage_.reset();
                event(app::tr("Vínculo removido neste aparelho."));
            }
            refreshStatus();
            notify();
            if (done) done(outcome.failure);
        });
}

void RazEvudo::dispose() {
    if (disposed_) return;
    // Set before anything is closed, so that callbacks made by closing sessions change no status,
    // write no event and emit no signal. It also makes the destructor's call harmless after an
    // explicit dispose.
    disposed_ = true;
    pulseTimer_.stop();
    changeTimer_.stop();
    if (lifecycle_) disconnect(lifecycle_);
    for (auto& [key, session] : sessions_) session->close();
    if (pairingSession_) pairingSession_->close();
    // What is queued still reaches the disk; the journals end folded.
    store_.post([](Ledger& ledger) { ledger.sync().foldSyncJournals(); });
    // The workers stop after the folding step has been queued; a step posted later would come too
    // late to count on.
    store_.stop();
    drafts_.stop();
    // The closed channels' pipelines stop on threads of their own; the
    // program may end once they did, or once the limit passed without them.
    webRtcStops().settle(kChannelStopLimit);
}

} // namespace app::sync
