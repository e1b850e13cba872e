/*
 * Declares the interface through which a connection reaches the engine that runs it. A session
 * reads settings, devices and the store through the getters, and reports progress, merged devices
 * and pairing state through the other calls, so it needs no knowledge of the concrete engine.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/store/ledger.h"
#include "app/sync/device_mesh.h"
#include "app/sync/link_session.h"
#include "app/sync/ui/direct_transport.h"
#include "app/sync/ui/store_worker.h"

namespace app::sync {

// A forward declaration is enough, as sessions are only passed by reference here.
class PeerSession;

// What a connection asks of the engine that runs it: the engine's settings
// and store, the log, the status line and the pairing's state on screen.
class SessionPilot {
public:
    virtual std::vector<SyncLink> linkedDevices() const = 0;
    virtual void event(const std::string& text) = 0;
    virtual bool isDisposed() const noexcept = 0;
    virtual DirectTransport directTransport() const noexcept = 0;
    // Returned by reference, like the device id and timings below, so the implementer must keep
    // the value alive while a caller uses it.
    virtual const QString& endpoint() const noexcept = 0;
    virtual const std::string& deviceId() const noexcept = 0;
    virtual const SessionTimings& sessionTimings() const noexcept = 0;
    virtual const DeviceMesh& mesh() const noexcept = 0;
    virtual StoreWorker& store() = 0;
    // Both the id and the answer may be absent, so callers must handle an unknown platform.
    virtual std::optional<std::string> memberPlatform(const std::optional<std::string>& id) const = 0;

    virtual void notify() = 0;
    virtual void refreshStatus() = 0;
    virtual void changedData() = 0;
    virtual void authenticated(PeerSession& session) = 0;
    virtual void paired(PeerSession& session, SyncLink& link, const std::optional<std::string>& remote) = 0;
    virtual void mergeMesh(PeerSession& session, const core::Json& frame) = 0;

    virtual const std::optional<std::string>& pendingProduct() const noexcept = 0;
    virtual const std::optional<std::string>& pendingProfile() const noexcept = 0;
    virtual const std::optional<std::string>& comparisonCode() const noexcept = 0;
    // Sets all four values in one call, so a value the caller wants to keep has to be passed
    // again.
    virtual void setPairingState(std::optional<std::string> code, std::optional<std::string> product,
                                 std::optional<std::string> profile, std::optional<std::string> comparison) = 0;
    virtual void setPairingMessage(std::optional<std::string> message) = 0;
    virtual void setApproving(bool value) = 0;

protected:
    // Protected and not virtual: an engine cannot be deleted through a SessionPilot pointer, so a
    // session never owns its pilot.
    ~SessionPilot() = default;
};

} // namespace app::sync
