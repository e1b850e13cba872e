#include "app/sync/pairing_carrier.h"

namespace app::sync {

void PairingCarrier::received(const std::string& text) {
    if (!paired_) run(pairing_.received(text));
}

void PairingCarrier::approve() {
    if (!paired_) run(pairing_.approve());
}

void PairingCarrier::run(PairingActions actions) {
    using Kind = PairingAction::Kind;
    for (PairingAction& action : actions) {
        switch (action.kind) {
        case Kind::Send: host_.sendPlain(action.frame); break;
        case Kind::Confirm: host_.confirm(action.profile, action.code); break;
        case Kind::Log: host_.log(action.text); break;
        case Kind::Paired:
            // Marked first: the host turns the connection into the link's
            // before this returns, and may be asked for the invitation meanwhile.
            paired_ = true;
            return host_.paired(std::move(action.link), action.remote);
        case Kind::Fail: return host_.fail(action.text, action.close);
        }
    }
}

} // namespace app::sync
