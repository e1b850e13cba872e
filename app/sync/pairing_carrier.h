#pragma once

#include <optional>
#include <string>

#include "app/store/sync_state.h"
#include "app/sync/pairing.h"
#include "core/json.h"

namespace app::sync {

// What an invitation's handshake asks of the connection it runs on.
class PairingHost {
public:
    // A plain frame for the channel; dropped when the channel cannot take it.
    virtual void sendPlain(const core::Json& frame) = 0;
    // The other device's profile and the code both users compare.
    virtual void confirm(const std::string& profile, const std::string& code) = 0;
    // Both users confirmed: the link to save and the other's device id.
    virtual void paired(SyncLink link, const std::optional<std::string>& remote) = 0;
    // The invitation fails with text; `close`: and is closed for good.
    virtual void fail(const std::string& text, bool close) = 0;
    virtual void log(const std::string& text) = 0;

protected:
    ~PairingHost() = default;
};

// Carries out one invitation's handshake on its channel: the pairing's
// actions go to the host in order, up to the first failure of a step. Once
// paired, the channel is the link's, and nothing more of the invitation is
// read or confirmed.
class PairingCarrier {
public:
    PairingCarrier(PairingHost& host, Pairing::Own own) : host_(host), pairing_(std::move(own)) {}

    // The channel opened; `binding` ties the code to its two ends.
    void opened(std::string binding) { run(pairing_.opened(std::move(binding))); }
    void received(const std::string& text);
    // The user confirmed on this device.
    void approve();

    bool hasProposal() const noexcept { return !paired_ && pairing_.hasProposal(); }
    bool isPaired() const noexcept { return paired_; }

private:
    void run(PairingActions actions);

    PairingHost& host_;
    Pairing pairing_;
    bool paired_ = false;
};

} // namespace app::sync
