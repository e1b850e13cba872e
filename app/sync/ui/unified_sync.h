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
#include "app/sync/link_session.h"
#include "app/sync/meeting.h"
#include "app/sync/pairing.h"
#include "app/sync/sync_frames.h"
#include "app/sync/ui/direct_transport.h"
#include "app/sync/ui/peer_session.h"
#include "app/sync/ui/peer_socket_native.h"
#include "app/sync/ui/store_worker.h"

namespace app::sync {

// The sync engine: one per opened data folder. Keeps the device links, the
// mesh, a session per link and at most one invitation, the status line and
// the diagnostic log. Everything runs on the thread that owns it.
class RazEvudo : public QObject, public SessionPilot {
    Q_OBJECT
public:
    // The declaration workspace publishes its local drafts through this
    // before each sync; without one there is nothing to publish.
    using DraftPublisher = std::function<int(Ledger&)>;

    // Keeps its own copy of the store's handle: the owner may open the data
    // again and reassign its own while the engine runs.
    RazEvudo(const Ledger& ledger, bool legacySideA, QString endpoint, QObject* parent = nullptr,
             DraftPublisher publishDrafts = {});
    ~RazEvudo() override;

    std::function<void()> onChanged;

    // Told when a store-bound step has finished (with its failure, if any),
    // on the engine's thread; the step never waits on that thread.
    using Done = std::function<void(std::exception_ptr)>;

    void enableAutomaticSync();
    void loadPairing(Done done = {});
    void syncNow();
    void invitePhone(const std::string& profile, const std::string& usage);
    // Throws a refusal for a malformed PIN.
    void findPairing(const std::string& pin, Done done = {});
    void approvePairing();
    void unlinkDevice(const std::string& linkKey, Done done = {});
    void dispose();

    std::optional<SyncLink> linkedDevice() const;
    std::vector<SyncLink> linkedDevices() const override;
    std::string diagnosticLog() const;
    void event(const std::string& text) override;

    StoreWorker& store() override { return store_; }
    bool legacySideA() const noexcept { return legacySideA_; }
    const QString& endpoint() const noexcept override { return endpoint_; }
    // The direct channel that new sessions open (an answering side follows
    // the offer it gets).
    DirectTransport directTransport() const noexcept override { return transport_; }
    void setDirectTransport(DirectTransport transport) noexcept { transport_ = transport; }
    // The timings of the link sessions started from now on.
    const SessionTimings& sessionTimings() const noexcept override { return timings_; }
    void setSessionTimings(const SessionTimings& timings) noexcept { timings_ = timings; }
    const std::string& status() const noexcept { return status_; }
    const std::string& deviceId() const noexcept override { return mesh_.deviceId; }
    const DeviceMesh& mesh() const noexcept override { return mesh_; }
    const std::optional<std::string>& pairingCode() const noexcept { return pairingCode_; }
    const std::optional<std::string>& pendingProduct() const noexcept override { return pendingProduct_; }
    const std::optional<std::string>& pendingProfile() const noexcept override { return pendingProfile_; }
    // The six digits both users compare before they confirm.
    const std::optional<std::string>& comparisonCode() const noexcept override { return comparisonCode_; }
    const std::optional<std::string>& pairingMessage() const noexcept { return pairingMessage_; }
    bool approving() const noexcept { return approving_; }
    int pairingRevision() const noexcept { return pairingRevision_; }
    bool isDisposed() const noexcept override { return disposed_; }
    // Authenticated sessions, resting ones included.
    int authenticatedCount() const;
    int restingCount() const;
    std::vector<PeerSession*> sessions() const;

    // Session duties.
    void notify() override;
    void refreshStatus() override;
    void changedData() override;
    void authenticated(PeerSession& session) override;
    void paired(PeerSession& session, SyncLink& link, const std::optional<std::string>& remote) override;
    void mergeMesh(PeerSession& session, const core::Json& frame) override;
    core::Json meshMessage() const { return mesh_.message(); }
    std::optional<std::string> memberPlatform(const std::optional<std::string>& id) const override;
    void setPairingState(std::optional<std::string> code, std::optional<std::string> product,
                         std::optional<std::string> profile, std::optional<std::string> comparison) override;
    void setPairingMessage(std::optional<std::string> message) override;
    void setApproving(bool value) override { approving_ = value; }

signals:
    void changed();

private:
    void startLink(const std::shared_ptr<SyncLink>& link);
    void ensureMesh();
    void saveMesh();
    void dropSessionsTo(const std::set<std::string>& remotes, PeerSession* keep);
    void closeLater(std::unique_ptr<PeerSession> session);

    void storeFailed(std::exception_ptr failure);
    void loaded(std::vector<SyncLink> links, std::optional<core::Json> stored, std::optional<Business> business);
    void startAutomaticSync();
    void publishDrafts();

    Ledger ledger_;
    DraftPublisher publishDrafts_;
    bool legacySideA_;
    QString endpoint_;
    StoreWorker store_;
    // The drafts are published on a thread of their own: never on this
    // thread, and never in the way of the records received.
    StoreWorker drafts_;
    DirectTransport transport_ = defaultDirectTransport();
    SessionTimings timings_;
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
