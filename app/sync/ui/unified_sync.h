#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include "app/store/ledger.h"
#include "app/sync/device_mesh.h"
#include "app/sync/pairing_keys.h"
#include "app/sync/sync_frames.h"
#include "app/sync/ui/direct_transport.h"
#include "app/sync/ui/peer_socket_native.h"
#include "app/sync/ui/store_worker.h"

namespace app::sync {

class RazEvudo;

// One connection to one other device: a saved link ("link"), or an
// invitation ("pair") that becomes a link session once both users confirm.
class PeerSession : public QObject {
    Q_OBJECT
public:
    PeerSession(RazEvudo& pilot, QString mode, std::string code, std::string side, std::string usage,
                std::string profile, std::shared_ptr<SyncLink> link = nullptr);
    ~PeerSession() override;

    void connectPeer();
    void close();
    void pulse();
    void failed(const std::string& text);

    bool isClosed() const noexcept { return closed_; }
    bool isAuthenticated() const noexcept { return authenticated_; }
    bool isBusy() const noexcept { return !(idleSent_ && peerIdle_); }
    const std::optional<std::string>& message() const noexcept { return message_; }
    const std::shared_ptr<SyncLink>& link() const noexcept { return link_; }
    bool hasProposal() const noexcept { return proposal_.has_value(); }
    const std::string& side() const noexcept { return side_; }
    int attempts() const noexcept { return attempts_; }
    std::string label() const;

    // Pairing: the user's confirmation on this device.
    void approve();
    // Sends an encrypted frame; false when it cannot go now.
    bool send(const core::Json& frame);

private:
    friend class RazEvudo;

    void cleanup();
    void retry();
    void signal(const core::Json& message);
    void receiveSignal(const QString& text, int generation);
    void openChannel(DirectTransport transport, int generation);
    void remoteDescriptionSet();
    void useChannel(int generation);
    void sendHello();
    bool raw(const core::Json& frame);
    void received(const std::string& text);
    void drain();
    void guarded(const std::function<void()>& step);
    void apply(const std::string& text);
    void finishFrame();
    void receiveRecord(const core::Json& frame);
    void storeArrivals(std::function<void()> after);
    void acknowledged(const std::string& kind, const core::Json& frame);
    void sendOffers(std::vector<SyncOffer> offers);
    void pulseFailed(const std::exception& error);
    // Runs a store call on the engine's worker; frames that arrive before its
    // answer wait, so what goes out keeps the order of a synchronous call.
    template <class R>
    void withStore(std::function<R(Ledger&)> call, std::function<void(StoreOutcome<R>)> then);
    void plainFrame(const core::Json& frame);
    void encryptedHello(const core::Json& hello);
    void innerFrame(const core::Json& frame);
    void adopt(SyncLink link);
    void finishAsInviter();
    void log(const std::string& text);
    bool linkReady() const { return link_ != nullptr; }

    RazEvudo& pilot_;
    QString mode_;
    std::string code_;
    std::string side_;
    std::string usage_;
    std::string profile_;
    std::shared_ptr<SyncLink> link_;
    std::optional<SyncLink> proposal_;
    std::optional<core::Json> peerHello_;
    std::unique_ptr<PairingKeys> pairingKeys_;
    std::optional<PairingKeys::Agreement> agreement_;
    bool localApproved_ = false;
    bool peerAccepted_ = false;

    std::unique_ptr<QWebSocket> socket_;
    std::unique_ptr<DirectChannel> channel_;
    DirectTransport channelTransport_ = DirectTransport::WebRtc;
    std::unique_ptr<FrameCipher> cipher_;
    Reassembly fragments_;
    QTimer retryTimer_;
    QTimer inviteTimer_;
    QTimer directTimer_;
    QTimer readyTimer_;

    bool closed_ = false;
    bool connecting_ = false;
    bool offered_ = false;
    bool pulsing_ = false;
    bool authenticated_ = false;
    bool idleSent_ = false;
    bool peerIdle_ = false;
    bool helloSent_ = false;
    bool remoteDescription_ = false;
    int attempts_ = 0;
    int generation_ = 0;
    struct RemoteCandidate {
        QString candidate;
        QString mid;
        int mlineIndex = -1;
    };
    std::vector<RemoteCandidate> pendingCandidates_;
    // Frames waiting while a store call runs; answers of calls made before
    // the last reconnection are dropped.
    std::deque<std::string> inbox_;
    bool waiting_ = false;
    int chain_ = 0;

    // Records received and not yet saved: the frames that came together are
    // saved in one store call, and acknowledged once it answered.
    struct Arrival {
        std::string id;
        std::string contents;
        std::string fingerprint;
    };
    std::vector<Arrival> arrivals_;
    // Acknowledgements of records in flight, saved with the arrivals.
    struct Confirmation {
        std::string id;
        std::string fingerprint;
    };
    std::vector<Confirmation> confirmations_;
    bool arrivalsWaiting() const noexcept { return !arrivals_.empty() || !confirmations_.empty(); }

    // Records in flight, oldest first, with when they were last sent.
    struct InFlight {
        SyncOffer offer;
        std::string fingerprint;
    };
    std::deque<InFlight> pending_;
    QElapsedTimer sentAt_;
    // When the peer last sent anything on the channel.
    QElapsedTimer lastHeard_;
    // Records the peer refused, by name, with the envelope fingerprint
    // refused: skipped until they change.
    std::map<std::string, std::string> refused_;
    std::optional<std::string> message_;
    std::optional<std::string> refusal_;
    // Record files left out of the offers (links), as last said in the status.
    std::vector<std::string> skippedFiles_;
    void noteSkippedFiles(const std::vector<std::string>& names);
};

// The sync engine: one per opened data folder. Keeps the device links, the
// mesh, a session per link and at most one invitation, the status line and
// the diagnostic log. Everything runs on the thread that owns it.
class RazEvudo : public QObject {
    Q_OBJECT
public:
    // The declaration workspace publishes its local drafts through this
    // before each sync; without one there is nothing to publish.
    using DraftPublisher = std::function<int(Ledger&)>;

    RazEvudo(Ledger& ledger, bool legacySideA, QString endpoint, QObject* parent = nullptr,
             DraftPublisher publishDrafts = {});
    ~RazEvudo() override;

    std::function<void()> onChanged;

    void enableAutomaticSync();
    void loadPairing();
    void syncNow();
    void invitePhone(const std::string& profile, const std::string& usage);
    void findPairing(const std::string& pin);
    void approvePairing();
    void unlinkDevice(const std::string& linkKey);
    void dispose();

    std::optional<SyncLink> linkedDevice() const;
    std::vector<SyncLink> linkedDevices() const;
    std::string diagnosticLog() const;
    void event(const std::string& text);

    Ledger& ledger() { return ledger_; }
    StoreWorker& store() { return store_; }
    bool legacySideA() const noexcept { return legacySideA_; }
    const QString& endpoint() const noexcept { return endpoint_; }
    // The direct channel that new sessions open (an answering side follows
    // the offer it gets).
    DirectTransport directTransport() const noexcept { return transport_; }
    void setDirectTransport(DirectTransport transport) noexcept { transport_ = transport; }
    const std::string& status() const noexcept { return status_; }
    const std::string& deviceId() const noexcept { return mesh_.deviceId; }
    const DeviceMesh& mesh() const noexcept { return mesh_; }
    const std::optional<std::string>& pairingCode() const noexcept { return pairingCode_; }
    const std::optional<std::string>& pendingProduct() const noexcept { return pendingProduct_; }
    const std::optional<std::string>& pendingProfile() const noexcept { return pendingProfile_; }
    // The six digits both users compare before they confirm.
    const std::optional<std::string>& comparisonCode() const noexcept { return comparisonCode_; }
    const std::optional<std::string>& pairingMessage() const noexcept { return pairingMessage_; }
    bool approving() const noexcept { return approving_; }
    int pairingRevision() const noexcept { return pairingRevision_; }
    bool isDisposed() const noexcept { return disposed_; }
    int authenticatedCount() const;
    std::vector<PeerSession*> sessions() const;

    // Session duties.
    void notify();
    void refreshStatus();
    void changedData();
    void authenticated(PeerSession& session);
    void paired(PeerSession& session, SyncLink& link, const std::optional<std::string>& remote);
    void mergeMesh(PeerSession& session, const core::Json& frame);
    core::Json meshMessage() const { return mesh_.message(); }
    std::optional<std::string> memberPlatform(const std::optional<std::string>& id) const;
    void setPairingState(std::optional<std::string> code, std::optional<std::string> product,
                         std::optional<std::string> profile, std::optional<std::string> comparison);
    void setPairingMessage(std::optional<std::string> message);
    void setApproving(bool value) { approving_ = value; }

signals:
    void changed();

private:
    void startLink(const std::shared_ptr<SyncLink>& link);
    void ensureMesh();
    void saveMesh();
    void dropSessionsTo(const std::set<std::string>& remotes, PeerSession* keep);
    void closeLater(std::unique_ptr<PeerSession> session);

    void storeFailed(std::exception_ptr failure);

    Ledger& ledger_;
    DraftPublisher publishDrafts_;
    bool legacySideA_;
    QString endpoint_;
    StoreWorker store_;
    DirectTransport transport_ = defaultDirectTransport();
    std::vector<std::pair<std::string, std::unique_ptr<PeerSession>>> sessions_;
    std::vector<std::shared_ptr<SyncLink>> links_;
    std::deque<std::string> events_;
    DeviceMesh mesh_;
    std::unique_ptr<PeerSession> pairingSession_;
    QTimer pulseTimer_;
    QTimer changeTimer_;
    bool disposed_ = false;
    bool automaticSync_ = false;
    int pairingRevision_ = 0;
    bool approving_ = false;
    // Counts the pairings started: a search whose store read answers after a
    // newer pairing began starts nothing.
    std::uint64_t pairingAttempt_ = 0;
    std::optional<std::string> pairingCode_;
    std::optional<std::string> pendingProduct_;
    std::optional<std::string> pendingProfile_;
    std::optional<std::string> comparisonCode_;
    std::optional<std::string> pairingMessage_;
    std::string status_;
    QMetaObject::Connection lifecycle_;
};

} // namespace app::sync
