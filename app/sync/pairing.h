#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/store/sync_state.h"
#include "app/sync/pairing_keys.h"
#include "app/sync/sync_frames.h"
#include "core/json.h"

namespace app::sync {

// What the pairing asks its owner to do, in order.
struct PairingAction {
    enum class Kind {
        Send,    // frame: a plain frame for the channel
        Confirm, // profile, code: the other device's profile and the code both users compare
        Paired,  // link, remote: both users confirmed; the link to save and the other's device id
        Fail,    // text: the invitation fails with it; `close`: and is closed for good
        Log,     // text
    };
    Kind kind;
    core::Json frame;
    std::string text;
    std::string profile;
    std::string code;
    SyncLink link;
    std::optional<std::string> remote;
    bool close = false;
};
using PairingActions = std::vector<PairingAction>;

// The handshake of one invitation on its open channel, without the channel:
// messages and the user's confirmation go in, actions come out.
//
// Both sides greet with a plain hello that names the edition, the usage,
// the profile, the device and an ephemeral public key. The inviter (side
// "a") answers a hello that fits with its proposal; both users then compare
// the code derived from both keys and the channel's binding and confirm.
// The joining side says "accept" once its user confirmed; the inviter, once
// both did, says "paired" and has the link; the joining side has it when
// "paired" comes. Nothing is saved before both users confirmed.
class Pairing {
public:
    struct Own {
        char side = 'a';
        std::string usage;
        std::string profile;
        std::string device;
    };

    explicit Pairing(Own own);

    // The channel opened; `binding` ties the code to its two ends.
    PairingActions opened(std::string binding);
    // One message as it came from the channel.
    PairingActions received(const std::string& text);
    // The user confirmed the code and the profile.
    PairingActions approve();

    bool hasProposal() const noexcept { return proposal_.has_value(); }
    bool isPaired() const noexcept { return paired_; }

private:
    void apply(const std::string& text, PairingActions& out);
    void frame(const core::Json& frame, PairingActions& out);
    void finishAsInviter(PairingActions& out);
    void fail(std::string text, bool close, PairingActions& out);
    static void send(core::Json frame, PairingActions& out);

    Own own_;
    std::string binding_;
    std::unique_ptr<PairingKeys> keys_;
    Reassembly fragments_;
    bool greeted_ = false;
    bool ended_ = false;
    bool paired_ = false;
    std::optional<core::Json> peerHello_;
    std::optional<PairingKeys::Agreement> agreement_;
    std::optional<SyncLink> proposal_;
    bool localApproved_ = false;
    bool peerAccepted_ = false;
};

} // namespace app::sync
