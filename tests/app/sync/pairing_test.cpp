// The pairing handshake as a state machine: two invitations wired to each
// other through their plain frames, the users' confirmations, and the
// hellos a peer may get wrong.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/pairing.h"
#include "app/sync/sync_frames.h"
#include "core/json.h"

namespace pairing_machine_test {

using namespace app::sync;
using Kind = PairingAction::Kind;

const std::string kDeviceA(32, 'a');
const std::string kDeviceB(32, 'b');
const std::string kProfileMessage =
    "Use o mesmo nome de empresa ou perfil nos dois aparelhos. Corrija em Configurações do perfil.";

// One side: its machine and what it asked for.
struct End {
    // The id and profile are this side's own; what it learns of the other side arrives through the
    // actions.
    End(char side, std::string profile, std::string device)
        : pairing(Pairing::Own{side, "commercial", std::move(profile), std::move(device)}) {}
    Pairing pairing;
    std::vector<core::Json> outbox;
    std::vector<std::string> failures;
    // Runs parallel to `failures`: the entry at one index says whether that failure also asks for
    // the connection to be closed.
    std::vector<bool> closes;
    std::vector<std::string> logs;
    std::optional<std::string> confirmProfile;
    std::optional<std::string> code;
    std::optional<app::SyncLink> link;
    std::optional<std::string> remote;

    // Plays the host: every list of actions the machine returns has to pass through here, or its
    // frames never reach the other side.
    void take(const PairingActions& actions) {
        for (const PairingAction& a : actions) {
            switch (a.kind) {
            case Kind::Send: outbox.push_back(a.frame); break;
            case Kind::Confirm:
                confirmProfile = a.profile;
                code = a.code;
                break;
            case Kind::Paired:
                // A later link would overwrite the first, so a second pairing is caught here
                // before it is stored.
                EXPECT_FALSE(link) << "paired twice";
                link = a.link;
                remote = a.remote;
                break;
            case Kind::Fail:
                failures.push_back(a.text);
                closes.push_back(a.close);
                break;
            case Kind::Log: logs.push_back(a.text); break;
            }
        }
    }
};

// The inviter and the joining device on one channel; `toB` may change
// what a sends.
struct Wire {
    Wire(std::string profileA = "Loja Azul", std::string profileB = "Loja Azul", std::string bindingA = "x",
         std::string bindingB = "x")
        : a('a', std::move(profileA), kDeviceA), b('b', std::move(profileB), kDeviceB) {
        // Opened only after both sides are built. Each hello now waits in its outbox and is not
        // delivered until exchange() runs.
        a.take(a.pairing.opened(std::move(bindingA)));
        b.take(b.pairing.opened(std::move(bindingB)));
    }
    End a;
    End b;
    // May be set after construction and still reach the hello, which is queued but not yet sent.
    // When empty, frames pass unchanged.
    std::function<core::Json(core::Json)> toB;

    void exchange() {
        // Replies made in a round go out in the next one. The bound turns an endless exchange into
        // a test failure instead of a hang.
        for (int round = 0; round < 20; ++round) {
            std::vector<core::Json> forB = std::exchange(a.outbox, {});
            std::vector<core::Json> forA = std::exchange(b.outbox, {});
            if (forA.empty() && forB.empty()) return;
            // Only the way from a to b is altered; b's frames reach a as they were sent.
            for (core::Json& frame : forB) b.take(b.pairing.received(frameText(toB ? toB(frame) : frame)));
            for (const core::Json& frame : forA) a.take(a.pairing.received(frameText(frame)));
        }
        FAIL() << "the handshake never went quiet";
    }
};

// Both users confirm, in either order: both sides hold the same link, each
// naming the other, and nothing is had before the second confirmation.
TEST(Pairing, BothConfirmationsInEitherOrderGiveBothSidesOneLink) {
    for (bool inviterFirst : {true, false}) {
        SCOPED_TRACE(inviterFirst ? "the inviter confirms first" : "the joining device confirms first");
        // The names differ in case and in the blanks around them, and still count as the same
        // profile.
        Wire wire("Loja Azul", "  loja azul ");
        wire.exchange();
        // The codes are dereferenced below, so the test has to stop here if either is missing.
        ASSERT_TRUE(wire.a.code && wire.b.code);
        EXPECT_EQ(*wire.a.code, *wire.b.code);
        EXPECT_EQ(wire.a.code->size(), 6u);
        // Each user is shown the name as the other device spells it, blanks included, not a
        // normalised form.
        EXPECT_EQ(wire.a.confirmProfile, "  loja azul ");
        EXPECT_EQ(wire.b.confirmProfile, "Loja Azul");
        End& first = inviterFirst ? wire.a : wire.b;
        End& second = inviterFirst ? wire.b : wire.a;
        first.take(first.pairing.approve());
        wire.exchange();
        // Holds in both orders: whichever side confirms first, its approval alone gives neither of
        // them a link.
        EXPECT_FALSE(wire.a.link || wire.b.link) << "one confirmation saves nothing";
        second.take(second.pairing.approve());
        wire.exchange();
        ASSERT_TRUE(wire.a.link && wire.b.link);
        // Only the link's id is the same on both sides. The side and the profile are each device's
        // own view, and the profile keeps the other's spelling.
        EXPECT_EQ(app::linkValue(*wire.a.link, "link"), app::linkValue(*wire.b.link, "link"));
        EXPECT_TRUE(isHex32(*app::linkValue(*wire.a.link, "link")));
        EXPECT_EQ(app::linkValue(*wire.a.link, "side"), "a");
        EXPECT_EQ(app::linkValue(*wire.b.link, "side"), "b");
        EXPECT_EQ(app::linkValue(*wire.a.link, "profile"), "  loja azul ");
        EXPECT_EQ(app::linkValue(*wire.b.link, "profile"), "Loja Azul");
        EXPECT_EQ(wire.a.remote, kDeviceB);
        EXPECT_EQ(wire.b.remote, kDeviceA);
        EXPECT_TRUE(wire.a.failures.empty() && wire.b.failures.empty());
        // Once paired, nothing more is done.
        EXPECT_TRUE(wire.a.pairing.approve().empty());
        // The frame that completes a pairing has no effect when it arrives again.
        EXPECT_TRUE(wire.b.pairing.received(frameText({{"kind", "paired"}})).empty());
    }
}

// What the joining device does with an inviter's hello that is wrong.
TEST(Pairing, AHelloThatDoesNotFitFailsTheInvitationAsItSays) {
    // `change` edits the inviter's hello in place or replaces it altogether, and `closes` is the
    // flag expected with the failure.
    struct Case {
        const char* label;
        std::function<void(core::Json&)> change;
        std::optional<std::string> failure; // none: nothing fails
        bool closes;
    };
    // Another edition or usage also closes the connection, while the other failures leave that
    // flag false. The last case fails nothing, but b never gets a hello and so has no code.
    const std::vector<Case> cases = {
        {"another edition", [](core::Json& f) { f["edition"] = "household"; },
         "Use a mesma edição do Tolvek nos dois aparelhos.", true},
        {"another usage", [](core::Json& f) { f["usage"] = "personal"; },
         "Selecione o mesmo modo pessoal ou comercial nos dois aparelhos.", true},
        {"another profile", [](core::Json& f) { f["profile"] = "Loja Verde"; }, kProfileMessage, false},
        {"no profile", [](core::Json& f) { f.erase("profile"); }, kProfileMessage, false},
        {"the joining device's own id", [](core::Json& f) { f["device"] = kDeviceB; }, "Aparelho inválido.", false},
        {"a device id in capitals", [](core::Json& f) { f["device"] = std::string(32, 'A'); }, "Aparelho inválido.",
         false},
        {"no key", [](core::Json& f) { f.erase("key"); }, "Convite inválido.", false},
        {"a sealed frame", [](core::Json& f) { f = {{"kind", "encrypted"}, {"iv", "AAAA"}, {"body", "AAAA"}}; },
         "Vínculo ausente.", false},
        {"a frame of no kind it knows", [](core::Json& f) { f = {{"kind", "record"}}; }, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Wire wire;
        wire.toB = [&](core::Json frame) {
            // Frames of other kinds pass untouched, so whatever goes wrong comes from the hello
            // alone.
            if (core::stringAt(frame, "kind") == "hello") c.change(frame);
            return frame;
        };
        wire.exchange();
        if (c.failure) {
            // Comparing the whole list also shows that the failure is told once.
            EXPECT_EQ(wire.b.failures, std::vector<std::string>{*c.failure});
            EXPECT_EQ(wire.b.closes, std::vector<bool>{c.closes});
        } else {
            EXPECT_TRUE(wire.b.failures.empty());
        }
        EXPECT_FALSE(wire.b.code) << "no code to compare";
        // Confirming after a bad hello must not bring the handshake back to life: even with both
        // approvals neither side gets a link.
        wire.b.take(wire.b.pairing.approve());
        wire.a.take(wire.a.pairing.approve());
        wire.exchange();
        EXPECT_FALSE(wire.a.link || wire.b.link);
    }
}

// Messages that say nothing are logged and leave the handshake going.
TEST(Pairing, MessagesThatSayNothingLeaveTheHandshakeGoing) {
    // One text is not JSON, one is JSON but not an object, and one is an object whose kind is not
    // a string.
    for (const std::string& junk : {std::string("not json"), std::string("[1,2]"), std::string("{\"kind\":7}")}) {
        SCOPED_TRACE(junk);
        Wire wire;
        // The junk reaches b before the inviter's hello does, since that is still queued in a's
        // outbox. It must not use up b's wait for the hello.
        wire.b.take(wire.b.pairing.received(junk));
        EXPECT_TRUE(wire.b.failures.empty());
        wire.exchange();
        wire.a.take(wire.a.pairing.approve());
        wire.b.take(wire.b.pairing.approve());
        wire.exchange();
        // Links on both sides prove more than the absence of a failure: the handshake still runs
        // to its end.
        EXPECT_TRUE(wire.a.link && wire.b.link);
    }
}

// A relay that puts itself in the middle holds another channel with each
// side: the codes the users compare differ.
TEST(Pairing, AnotherBindingOnEachEndGivesAnotherCode) {
    Wire same("Loja", "Loja", "ends-1", "ends-1");
    same.exchange();
    // Only the bindings differ from the wire above. Neither side can notice that by itself, so the
    // handshake still gives both a code, and the mismatch shows when the users compare.
    Wire split("Loja", "Loja", "ends-1", "ends-2");
    split.exchange();
    // Shows that the split wire got as far as its codes, without which the comparison below would
    // have nothing to read.
    ASSERT_TRUE(same.a.code && same.b.code && split.a.code && split.b.code);
    EXPECT_EQ(*same.a.code, *same.b.code);
    EXPECT_NE(*split.a.code, *split.b.code);
}

} // namespace pairing_machine_test
