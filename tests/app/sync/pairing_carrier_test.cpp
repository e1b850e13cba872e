// The carrier of an invitation's handshake: two carriers wired to each
// other through their hosts, what each host is asked to do in order, and a
// host that turns its connection into the link while it is told so.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/pairing_carrier.h"
#include "app/sync/sync_frames.h"
#include "core/json.h"

namespace pairing_carrier_test {

using namespace app::sync;

// Both ids have the accepted form of 32 lowercase hex digits. They must differ, because a peer
// that shows this device's own id is refused.
const std::string kDeviceA(32, 'a');
const std::string kDeviceB(32, 'b');
const std::string kProfileMessage =
    "Use o mesmo nome de empresa ou perfil nos dois aparelhos. Corrija em Configurações do perfil.";

// One end: what its host was asked, as lines, and the frames it sent.
struct End : PairingHost {
    // The carrier keeps this object as its host and is built before the lists below, so it must
    // not call back from its constructor. An End must not be copied either, or the copy's carrier
    // would report to the first one.
    End(char side, std::string profile, std::string device)
        : carrier(*this, Pairing::Own{side, "commercial", std::move(profile), std::move(device)}) {}

    // The frame is only queued. Wire delivers it later, so no carrier is called again from inside
    // its own send.
    void sendPlain(const core::Json& frame) override {
        asked.push_back("send " + core::stringAt(frame, "kind").value_or("?"));
        outbox.push_back(frame);
    }
    void confirm(const std::string& profile, const std::string& code) override {
        asked.push_back("confirm " + profile);
        // The parameter hides the member of the same name, hence `this->`.
        this->code = code;
    }
    void paired(app::SyncLink link, const std::optional<std::string>& remote) override {
        asked.push_back("paired " + remote.value_or("?") + " " + app::linkValue(link, "side").value_or("?"));
        // The connection becomes the link's at once: the invitation has
        // nothing more to propose, confirm or read.
        const std::size_t before = asked.size();
        // The carrier must have let go of the proposal before it calls paired(), or the calls made
        // from inside this callback would add lines to `asked`.
        EXPECT_FALSE(carrier.hasProposal());
        carrier.approve();
        carrier.received(frameText({{"kind", "paired"}}));
        EXPECT_EQ(asked.size(), before) << "the invitation was carried on after it became the link";
    }
    void fail(const std::string& text, bool close) override {
        asked.push_back("fail " + text + (close ? " (closed)" : ""));
    }
    // Left out of `asked`, so the expected steps do not depend on log lines.
    void log(const std::string&) override {}

    PairingCarrier carrier;
    std::vector<std::string> asked;
    std::vector<core::Json> outbox;
    std::optional<std::string> code;
};

struct Wire {
    // Both ends exist before either is opened. The binding is the same on both, as it is for one
    // shared channel, and opening queues each side's hello.
    Wire(std::string profileB = "Loja Azul") : a('a', "Loja Azul", kDeviceA), b('b', std::move(profileB), kDeviceB) {
        a.carrier.opened("ends");
        b.carrier.opened("ends");
    }
    void exchange() {
        // Both outboxes are emptied before anything is delivered, so replies wait for the next
        // round. Twenty rounds are a bound against two ends that answer each other without end.
        for (int round = 0; round < 20; ++round) {
            std::vector<core::Json> forB = std::exchange(a.outbox, {});
            std::vector<core::Json> forA = std::exchange(b.outbox, {});
            if (forA.empty() && forB.empty()) return;
            for (const core::Json& frame : forB) b.carrier.received(frameText(frame));
            for (const core::Json& frame : forA) a.carrier.received(frameText(frame));
        }
        FAIL() << "the handshake never went quiet";
    }
    End a;
    End b;
};

TEST(PairingCarrier, EachHostIsAskedForTheHandshakesStepsInOrderUpToItsLinkOrItsFailure) {
    struct Case {
        const char* label;
        std::string profileB;
        // Runs once the first exchange has gone quiet, when each side has been asked to confirm or
        // has failed.
        std::function<void(Wire&)> users;
        std::vector<std::string> a;
        std::vector<std::string> b;
    };
    // When a approves first, no step follows until b's accept arrives; a then sends paired and is
    // paired, and b is paired on receiving it. If only b approves, its accept stays unanswered.
    // After differing profiles the approvals add nothing.
    const std::vector<Case> cases = {
        {"both confirm, the inviter first", "Loja Azul",
         [](Wire& w) {
             w.a.carrier.approve();
             w.exchange();
             w.b.carrier.approve();
         },
         {"send hello", "send proposal", "confirm Loja Azul", "send paired", "paired " + kDeviceB + " a"},
         {"send hello", "confirm Loja Azul", "send accept", "paired " + kDeviceA + " b"}},
        {"only the joining device confirms", "Loja Azul", [](Wire& w) { w.b.carrier.approve(); },
         {"send hello", "send proposal", "confirm Loja Azul"},
         {"send hello", "confirm Loja Azul", "send accept"}},
        {"the profiles differ", "Loja Verde",
         [](Wire& w) {
             w.a.carrier.approve();
             w.b.carrier.approve();
         },
         {"send hello", "fail " + kProfileMessage},
         {"send hello", "fail " + kProfileMessage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Wire wire(c.profileB);
        wire.exchange();
        c.users(wire);
        wire.exchange();
        EXPECT_EQ(wire.a.asked, c.a);
        EXPECT_EQ(wire.b.asked, c.b);
    }
}

} // namespace pairing_carrier_test
