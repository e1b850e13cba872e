// Drives the two ends of one invitation with arbitrary sequences of inputs:
// their own frames delivered, dropped, played again or changed on the way
// (a field set to a text the input gives), messages the input writes, and
// either user's confirmation in any order. Neither end throws; each has its
// link at most once and does nothing after it or after a failure that
// closes it; and when both have one after showing the same code, it is the
// same link (each naming the other when nothing was changed on the way).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "app/sync/pairing.h"
#include "app/sync/sync_frames.h"

namespace {

using app::sync::Pairing;
using app::sync::PairingActions;
using Kind = app::sync::PairingAction::Kind;

const char* const kFields[] = {"kind", "edition", "usage", "device", "profile", "key", "link", "side"};

class PairingInput {
public:
    PairingInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
    std::string text() {
        const std::size_t length = byte() % 64;
        std::string out;
        while (out.size() < length && !done()) out.push_back(static_cast<char>(byte()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct PairingEnd {
    Pairing pairing;
    std::string device;
    std::deque<core::Json> inbox;
    std::optional<app::SyncLink> link;
    std::optional<std::string> remote;
    std::optional<std::string> code;
    bool closed = false;
};

void carry(PairingEnd& self, PairingEnd& peer, const PairingActions& actions) {
    // Nothing once it has its link or was closed.
    if ((self.link || self.closed) && !actions.empty()) __builtin_trap();
    for (const auto& action : actions) {
        switch (action.kind) {
        case Kind::Send: peer.inbox.push_back(action.frame); break;
        case Kind::Paired:
            if (self.link) __builtin_trap();
            self.link = action.link;
            self.remote = action.remote;
            break;
        case Kind::Confirm: self.code = action.code; break;
        case Kind::Fail:
            if (action.close) self.closed = true;
            break;
        default: break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PairingInput input(data, size);
    PairingEnd a{Pairing({'a', "commercial", "Loja", std::string(32, 'a')}), std::string(32, 'a'), {}, {}, {}, {}, false};
    PairingEnd b{Pairing({'b', "commercial", "loja ", std::string(32, 'b')}), std::string(32, 'b'), {}, {}, {}, {}, false};
    carry(a, b, a.pairing.opened("ends"));
    carry(b, a, b.pairing.opened(input.byte() & 1 ? "ends" : "other ends"));
    bool changed = false;
    while (!input.done()) {
        const std::uint8_t event = input.byte();
        PairingEnd& self = (event & 0x80) ? b : a;
        PairingEnd& peer = (event & 0x80) ? a : b;
        switch (event & 0x07) {
        case 0: case 1:
            if (!self.inbox.empty()) {
                core::Json frame = std::move(self.inbox.front());
                self.inbox.pop_front();
                if (event & 0x40) {
                    frame[kFields[input.byte() % std::size(kFields)]] = input.text();
                    changed = true;
                }
                carry(self, peer, self.pairing.received(app::sync::frameText(frame)));
            }
            break;
        case 2:
            if (!self.inbox.empty()) self.inbox.pop_front(); // lost on the way
            break;
        case 3:
            if (!self.inbox.empty()) self.inbox.push_back(self.inbox.front()); // played again
            break;
        case 4: carry(self, peer, self.pairing.approve()); break;
        default:
            changed = true;
            carry(self, peer, self.pairing.received(input.text()));
            break;
        }
    }
    if (a.link && b.link && a.code && a.code == b.code) {
        if (app::linkValue(*a.link, "link") != app::linkValue(*b.link, "link")) __builtin_trap();
        if (!changed && (a.remote != b.device || b.remote != a.device)) __builtin_trap();
    }
    return 0;
}
