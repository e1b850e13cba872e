// Drives two link sessions of one link, past their real greeting, with
// arbitrary sequences of authenticated inputs: the frame fuzzer's messages
// never open under the link's key, so here side b seals what the input
// asks for (any frame, of the kinds the session knows or not) and a opens
// it, while both sides tick, store calls are answered (with records, empty,
// or failing) and messages are dropped or delivered twice. Each byte of the
// input picks an event; the bytes after some are their arguments. Neither
// session throws, fails only by ending, does nothing once ended, and asks
// the store only one call at a time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/sync/link_session.h"
#include "app/sync/sync_frames.h"
#include "core/errors.h"

namespace {

using app::sync::LinkSession;
using app::sync::SessionAction;
using app::sync::SessionActions;
using Kind = app::sync::SessionAction::Kind;

const std::string kLink = "00112233445566778899aabbccddeeff";
const char* const kKinds[] = {"record", "ack", "refused", "idle", "alive", "rest", "mesh", "hello", "ready", ""};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
    std::string text() {
        const std::size_t length = byte();
        std::string out;
        while (out.size() < length && !done()) out.push_back(static_cast<char>(byte()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Side {
    LinkSession session;
    std::deque<std::string> inbox;
    // The store call asked for and not yet answered, and its records.
    std::optional<Kind> asked;
    std::size_t storing = 0;
};

void take(Side& self, Side& peer, const SessionActions& actions) {
    for (const SessionAction& action : actions) {
        switch (action.kind) {
        case Kind::Send: peer.inbox.push_back(action.text); break;
        case Kind::AskOffers:
        case Kind::Store:
            // One store call at a time.
            if (self.asked) __builtin_trap();
            self.asked = action.kind;
            self.storing = action.kind == Kind::Store ? action.records.size() : 0;
            if (action.kind == Kind::Store && action.records.empty() && action.confirmations.empty()) __builtin_trap();
            break;
        case Kind::Fail:
            if (!self.session.hasEnded()) __builtin_trap();
            break;
        default: break;
        }
    }
}

void step(Side& self, Side& peer, const SessionActions& actions, bool wasEnded) {
    if (wasEnded && !actions.empty()) __builtin_trap();
    take(self, peer, actions);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    std::int64_t now = 0;
    auto clock = [&now] { return now; };
    Side a{LinkSession({kLink, 'a', "commercial", std::string(32, 'a'), std::nullopt}, clock), {}, {}, 0};
    Side b{LinkSession({kLink, 'b', "commercial", std::string(32, 'b'), std::nullopt}, clock), {}, {}, 0};
    take(a, b, a.session.opened());
    take(b, a, b.session.opened());

    const auto deliver = [](Side& to, Side& from) {
        if (to.inbox.empty()) return;
        const std::string text = std::move(to.inbox.front());
        to.inbox.pop_front();
        const bool ended = to.session.hasEnded();
        step(to, from, to.session.received(text), ended);
    };
    const auto answer = [&input](Side& self, Side& peer) {
        if (!self.asked) return;
        const Kind asked = *self.asked;
        self.asked.reset();
        const std::uint8_t how = input.byte();
        std::exception_ptr failure;
        if (how % 5 == 0) failure = std::make_exception_ptr(core::FileSystemException("Cannot write file", "x", "full"));
        const bool ended = self.session.hasEnded();
        if (asked == Kind::Store) {
            std::vector<app::SyncReceipt> receipts(self.storing);
            for (std::size_t i = 0; i < receipts.size(); ++i) receipts[i].changed = ((how >> (i % 8)) & 1) != 0;
            step(self, peer, self.session.stored(std::move(receipts), failure), ended);
        } else {
            std::vector<app::SyncOffer> offers;
            for (int i = 0; i < how % 4; ++i) {
                offers.push_back({"lancamento-" + std::string(32, char('0' + i)) + ".json", input.text()});
            }
            std::vector<std::string> skipped;
            if (how & 0x80) skipped.push_back(input.text());
            step(self, peer, self.session.offered(std::move(offers), std::move(skipped), failure), ended);
        }
    };

    // The greeting, as the channel carries it.
    for (int round = 0; round < 8; ++round) {
        deliver(a, b);
        deliver(b, a);
        deliver(a, b);
        deliver(b, a);
    }
    // What follows is past the sealing only if the greeting went through.
    if (!a.session.isAuthenticated() || !b.session.isAuthenticated()) __builtin_trap();
    while (!input.done()) {
        const std::uint8_t event = input.byte();
        Side& self = (event & 0x80) ? b : a;
        Side& peer = (event & 0x80) ? a : b;
        switch (event & 0x0f) {
        case 0: case 1: case 2: {
            // The peer seals a frame of a kind the input picks, with fields it gives.
            core::Json frame = core::Json::parse(input.text(), nullptr, false);
            if (!frame.is_object()) frame = core::Json::object();
            const char* kind = kKinds[input.byte() % std::size(kKinds)];
            if (*kind != '\0') frame["kind"] = kind;
            const bool ended = peer.session.hasEnded();
            step(peer, self, peer.session.sendFrame(frame), ended);
            deliver(self, peer);
            break;
        }
        case 3: case 4: deliver(self, peer); break;
        case 5:
            if (!self.inbox.empty()) self.inbox.pop_front(); // lost on the way
            break;
        case 6:
            if (!self.inbox.empty()) self.inbox.push_back(self.inbox.front()); // played again
            break;
        case 7: case 8: {
            now += 100 * static_cast<std::int64_t>(input.byte());
            const bool ended = self.session.hasEnded();
            step(self, peer, self.session.tick(), ended);
            break;
        }
        case 9: case 10: case 11: answer(self, peer); break;
        case 12: {
            const bool ended = self.session.hasEnded();
            const SessionActions actions = self.session.channelLost("perdido");
            if (ended && !actions.empty()) __builtin_trap();
            take(self, peer, actions);
            break;
        }
        default: self.inbox.push_back(input.text()); break; // whatever else the channel brings
        }
    }
    return 0;
}
