// The meeting as a state machine over an injected clock: the signalling
// messages on either side, the candidates that come early, a device back in
// the room, the limits, and events of an earlier generation.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/meeting.h"
#include "core/json.h"

namespace meeting_machine_test {

using namespace app::sync;
using Kind = MeetingAction::Kind;
using Link = Meeting::Link;

// The text of the Fail action both when the socket cannot be opened and when the service does not
// answer in time. Whole strings are compared, so a reworded message has to change here too.
const std::string kServiceDown = "Não foi possível acessar o serviço de encontro. Confira a internet.";
// Expected when the other device was found but no channel opened within the limit that finding it
// started.
const std::string kNoDirect =
    "O encontro funcionou, mas a conexão direta não abriu. Confira a mesma rede e bloqueios de comunicação.";
// Expected when a new notice of the peer arrives while this side still holds an open channel: the
// old one is failed with this text before the two meet again.
const std::string kChannelGone = "Canal direto encerrado. Aguardando reconexão.";

std::string peer() { return R"({"kind":"peer"})"; }
// Built through the JSON writer rather than pasted into a literal, so line breaks or quotes in an
// SDP are escaped.
std::string offer(const std::string& sdp) { return core::compactJson(core::Json{{"kind", "offer"}, {"sdp", sdp}}); }
std::string answer(const std::string& sdp) { return core::compactJson(core::Json{{"kind", "answer"}, {"sdp", sdp}}); }
// The key "candidate" appears at two levels: the outer one holds an object, the inner one the line
// itself. The line becomes the action's text, while sdpMid and sdpMLineIndex become its mid and
// mlineIndex.
std::string ice(const std::string& line) {
    return core::compactJson(
        core::Json{{"kind", "ice"}, {"candidate", {{"candidate", line}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}}});
}

// Comparing the whole list of kinds checks three things at once: which actions came, their order,
// and that nothing else came with them.
std::vector<Kind> kinds(const MeetingActions& actions) {
    std::vector<Kind> out;
    for (const MeetingAction& a : actions) out.push_back(a.kind);
    return out;
}

// The text of every action of a kind, in order.
std::vector<std::string> texts(const MeetingActions& actions, Kind kind) {
    // Stays empty when no action has the kind, so comparing with an empty list proves that the
    // kind is absent, whatever other actions there are.
    std::vector<std::string> out;
    for (const MeetingAction& a : actions) {
        if (a.kind == kind) out.push_back(a.text);
    }
    return out;
}

// The clock given to the meeting captures `this`, so a Clocked must stay where it was built: a
// copy's meeting would go on reading the time of the first object.
struct Clocked {
    explicit Clocked(char side, bool invitation = false)
        : meeting(side, invitation, [this] { return now; }) {}
    // Started in `room` and connected to the service.
    int joined(const std::string& room = "sala") {
        // Start comes first because it sets the generation that connected() must carry. The
        // actions of both calls are dropped. Later events have to pass the returned number, or the
        // meeting ignores them.
        meeting.start(room, Link::None);
        meeting.connected(meeting.generation());
        return meeting.generation();
    }
    // Declared before the meeting, so it already holds 1000 if the constructor reads the clock. A
    // start other than zero also tells an absolute deadline from a bare duration: 1000 + 15000 is
    // 16000, not 15000.
    std::int64_t now = 1000;
    Meeting meeting;
};

TEST(MeetingMachine, AStartJoinsTheRoomOnceAndNotOverALiveLink) {
    Clocked side('a');
    const MeetingActions first = side.meeting.start("sala-1", Link::None);
    // The order is part of the contract: what is left of an earlier attempt is reset before the
    // channel is opened, and the socket comes last.
    EXPECT_EQ(kinds(first), (std::vector<Kind>{Kind::Reset, Kind::Log, Kind::OpenChannel, Kind::OpenSocket}));
    EXPECT_EQ(texts(first, Kind::OpenSocket), std::vector<std::string>{"sala-1"});
    EXPECT_EQ(texts(first, Kind::Log), std::vector<std::string>{"Iniciando encontro do vínculo salvo."});
    EXPECT_TRUE(side.meeting.isSettingUp());
    EXPECT_TRUE(side.meeting.start("sala-1", Link::None).empty()) << "still setting up";
    // Ends the setting up, so from here on it is the link's state alone that makes a start do
    // nothing.
    side.meeting.connected(side.meeting.generation());
    for (const Link link : {Link::Live, Link::Closing}) {
        EXPECT_TRUE(side.meeting.start("sala-1", link).empty());
    }
    // A rested link does not hold a start back. Only the first action is compared here.
    EXPECT_EQ(kinds(side.meeting.start("sala-1", Link::Rested)).front(), Kind::Reset);

    // The invitation flag changes the log line of the same start, and makes connected() ask for
    // Waiting as well.
    Clocked invited('b', true);
    EXPECT_EQ(texts(invited.meeting.start("123456", Link::None), Kind::Log),
              std::vector<std::string>{"Iniciando encontro por PIN."});
    EXPECT_EQ(kinds(invited.meeting.connected(invited.meeting.generation())), (std::vector<Kind>{Kind::Log, Kind::Waiting}));
}

// What each side does with each message once the other device is found.
TEST(MeetingMachine, EachSideTakesOnlyItsOwnPartOfTheNegotiation) {
    // An empty `text` means that the text of the actions is not compared, not that it must be
    // empty.
    struct Case {
        char side;
        std::string message;
        std::vector<Kind> expected;
        std::string text;
    };
    // Side a offers when the peer appears and takes only answers; side b logs the peer and takes
    // only offers. A description meant for the other role gives no action and no failure, and so
    // does a kind such as "welcome". An extra field in a peer notice is ignored.
    const std::vector<Case> cases = {
        {'a', peer(), {Kind::Log, Kind::Offer}, ""},
        {'b', peer(), {Kind::Log}, ""},
        {'a', answer("v=0 a"), {Kind::TakeAnswer}, "v=0 a"},
        {'b', answer("v=0 a"), {}, ""},
        {'b', offer("v=0 o"), {Kind::TakeOffer}, "v=0 o"},
        {'a', offer("v=0 o"), {}, ""},
        {'a', R"({"kind":"welcome"})", {}, ""},
        {'b', R"({"kind":"peer","extra":1})", {Kind::Log}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.side) + " " + c.message);
        // A new meeting for each case, because an offer already made would change what the next
        // peer notice does.
        Clocked side(c.side);
        const int g = side.joined();
        const MeetingActions actions = side.meeting.signalled(g, c.message, Link::None);
        EXPECT_EQ(kinds(actions), c.expected);
        // Also keeps front() away from the cases that expect no action, since their text is empty.
        if (!c.text.empty()) {
            EXPECT_EQ(actions.front().text, c.text);
        }
    }
}

TEST(MeetingMachine, CandidatesBeforeTheDescriptionFollowItInOrder) {
    // The description that releases the candidates differs by side: an answer for a, an offer for
    // b.
    for (const char sideName : {'a', 'b'}) {
        SCOPED_TRACE(std::string(1, sideName));
        Clocked side(sideName);
        const int g = side.joined();
        side.meeting.signalled(g, peer(), Link::None);
        // An early candidate is neither refused nor passed on. The meeting keeps it without a word
        // until the description is there.
        EXPECT_TRUE(side.meeting.signalled(g, ice("c1"), Link::None).empty());
        EXPECT_TRUE(side.meeting.signalled(g, ice("c2"), Link::None).empty());
        const MeetingActions described =
            side.meeting.signalled(g, sideName == 'a' ? answer("s") : offer("s"), Link::None);
        // The description has to lead, because a WebRTC connection cannot add a remote candidate
        // before it has the remote description.
        EXPECT_EQ(kinds(described), (std::vector<Kind>{sideName == 'a' ? Kind::TakeAnswer : Kind::TakeOffer,
                                                       Kind::AddCandidate, Kind::AddCandidate}));
        EXPECT_EQ(texts(described, Kind::AddCandidate), (std::vector<std::string>{"c1", "c2"}));
        // The place of a candidate in the session must survive the wait along with its line.
        EXPECT_EQ(described.back().mid, "0");
        EXPECT_EQ(described.back().mlineIndex, 0);
        // With the description known, a candidate goes straight through. Getting c3 alone also
        // shows that c1 and c2 were released once and are not kept.
        EXPECT_EQ(texts(side.meeting.signalled(g, ice("c3"), Link::None), Kind::AddCandidate),
                  std::vector<std::string>{"c3"});
    }
}

// The other device told as present again, by how this side's link stands.
TEST(MeetingMachine, ADeviceBackInTheRoomIsMetAnew) {
    // `link` is what the caller reports with the notice, while `channelOpen` and `offeredBefore`
    // are brought about by earlier events of the same meeting.
    struct Case {
        const char* name;
        Link link;
        bool channelOpen;
        bool offeredBefore;
        std::vector<Kind> expected;
    };
    // Three answers to the same notice. With an offer already out, Meet is enough. With a channel
    // in use, that channel is failed first. When the link rests or is closing, the old session
    // ends and a new channel opens before the usual Log and Offer.
    const std::vector<Case> cases = {
        {"after this side offered", Link::None, false, true, {Kind::Meet}},
        {"over an authenticated link", Link::Live, true, false, {Kind::Fail, Kind::Meet}},
        {"over an open channel still greeting", Link::None, true, false, {Kind::Fail, Kind::Meet}},
        {"while the rest closes", Link::Closing, true, false,
         {Kind::Log, Kind::EndSession, Kind::OpenChannel, Kind::Log, Kind::Offer}},
        {"to a rested link", Link::Rested, false, false,
         {Kind::Log, Kind::EndSession, Kind::OpenChannel, Kind::Log, Kind::Offer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clocked side('a');
        const int g = side.joined();
        // This first notice draws the offer, so the one under test is the second of its
        // generation.
        if (c.offeredBefore) side.meeting.signalled(g, peer(), Link::None);
        if (c.channelOpen) side.meeting.channelOpened(g);
        // The rest is reported to the meeting itself as well as passed as Link::Rested with the
        // notice below.
        if (c.link == Link::Rested) side.meeting.rested(true);
        const MeetingActions actions = side.meeting.signalled(g, peer(), c.link);
        EXPECT_EQ(kinds(actions), c.expected);
        // No case expects an empty list, so front() is valid on the expected side.
        if (c.expected.front() == Kind::Fail) {
            EXPECT_EQ(actions.front().text, kChannelGone);
        }
    }
    // An invitation has no link to resume: a second notice only offers again.
    Clocked invited('a', true);
    const int g = invited.joined("123456");
    invited.meeting.signalled(g, peer(), Link::None);
    // Meet stands alone here, without the Log and Offer that the first notice brought.
    EXPECT_EQ(kinds(invited.meeting.signalled(g, peer(), Link::None)), std::vector<Kind>{Kind::Meet});
}

TEST(MeetingMachine, ARestedLinkNegotiatesNothingUntilThePeerIsBack) {
    Clocked side('b');
    const int g = side.joined();
    side.meeting.signalled(g, peer(), Link::None);
    side.meeting.channelOpened(g);
    // True says that the device still sits in the link's room, where a peer notice can reach it,
    // so nothing has to be woken.
    EXPECT_TRUE(side.meeting.rested(true).empty()) << "still in the room";
    // For side b in a fresh negotiation only the offer would give an action: the answer belongs to
    // the other role, and the candidate would wait for a description.
    for (const std::string& message : {offer("s"), answer("s"), ice("c")}) {
        EXPECT_TRUE(side.meeting.signalled(g, message, Link::Rested).empty()) << message;
    }
    // Out of the room no notice could arrive, so the rest has to end at once.
    EXPECT_EQ(kinds(side.meeting.rested(false)), std::vector<Kind>{Kind::Wake});
    Clocked invited('a', true);
    invited.joined("123456");
    // The invitation did join a room, but a PIN's room is not where the link's peer returns, so
    // even true leads to Wake.
    EXPECT_EQ(kinds(invited.meeting.rested(true)), std::vector<Kind>{Kind::Wake}) << "not the link's room";
}

// The service lost under each state of the link.
TEST(MeetingMachine, ALostServiceFailsOnlyAMeetingStillWaiting) {
    // `connected` says whether the service had answered before the loss, `closed` whether the
    // socket closed rather than gave an error.
    struct Case {
        const char* name;
        bool connected;
        bool closed;
        Link link;
        std::vector<Kind> expected;
        std::string text;
    };
    // A live or closing link no longer needs the service, so its loss gives no action. A rested
    // one relies on the room to hear of the peer and is woken. While setting up, an error fails
    // the meeting but a plain close does not.
    const std::vector<Case> cases = {
        {"error while setting up", false, false, Link::None, {Kind::Fail}, "Serviço de encontro indisponível. Confira a internet."},
        {"close while setting up", false, true, Link::None, {}, ""},
        {"error in the room", true, false, Link::None, {Kind::Fail}, "Serviço de encontro indisponível. Confira a internet."},
        {"close in the room", true, true, Link::None, {Kind::Fail}, "Encontro encerrado. Gere outro PIN se o convite expirou."},
        {"close over a live link", true, true, Link::Live, {}, ""},
        {"error while the rest closes", true, false, Link::Closing, {}, ""},
        {"close of a rested link", true, true, Link::Rested, {Kind::Wake}, ""},
        {"error of a rested link", true, false, Link::Rested, {Kind::Wake}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clocked side('a');
        side.meeting.start("sala", Link::None);
        // Read directly instead of through joined(), because some cases lose the socket before the
        // service has connected.
        const int g = side.meeting.generation();
        if (c.connected) side.meeting.connected(g);
        const MeetingActions actions = side.meeting.socketLost(g, c.closed, c.link);
        EXPECT_EQ(kinds(actions), c.expected);
        if (!c.text.empty()) {
            EXPECT_EQ(actions.front().text, c.text);
        }
    }
    Clocked unreachable('a');
    unreachable.meeting.start("sala", Link::None);
    // The error's name goes only into the log; the Fail action carries the general text for the
    // user.
    const MeetingActions actions = unreachable.meeting.unreachable(unreachable.meeting.generation(), "SocketError");
    EXPECT_EQ(texts(actions, Kind::Log), std::vector<std::string>{"Falha ao abrir encontro: SocketError."});
    EXPECT_EQ(texts(actions, Kind::Fail), std::vector<std::string>{kServiceDown});
    EXPECT_FALSE(unreachable.meeting.isSettingUp());
}

TEST(MeetingMachine, EachLimitEndsOnlyTheWaitItGuards) {
    // The service never answers.
    Clocked silent('a');
    silent.meeting.start("sala", Link::None);
    // The deadline is a point on the clock, not a time left: started at 1000, it stands at 16000.
    ASSERT_EQ(silent.meeting.nextDeadline(), 1000 + 15000);
    // The clock reads 15999, one short of the limit. The next step makes it 16000, so the limit
    // strikes on being reached, not on being passed.
    silent.now += 14999;
    EXPECT_TRUE(silent.meeting.tick().empty());
    silent.now += 1;
    const MeetingActions timedOut = silent.meeting.tick();
    // Running out of time is told as an unreachable service would be, with only the name in the
    // log to tell them apart.
    EXPECT_EQ(texts(timedOut, Kind::Log), std::vector<std::string>{"Falha ao abrir encontro: TimeoutException."});
    EXPECT_EQ(texts(timedOut, Kind::Fail), std::vector<std::string>{kServiceDown});
    EXPECT_FALSE(silent.meeting.isSettingUp());
    EXPECT_TRUE(silent.meeting.tick().empty()) << "told once";

    // Found, but the channel never opens; then found again and it opens.
    Clocked found('a');
    const int g = found.joined();
    EXPECT_FALSE(found.meeting.nextDeadline()) << "a link waits in its room without a limit";
    // Finding the peer is what sets the limit: there was none while the link waited alone in its
    // room.
    found.meeting.signalled(g, peer(), Link::None);
    found.now += 25000;
    EXPECT_EQ(texts(found.meeting.tick(), Kind::Fail), std::vector<std::string>{kNoDirect});
    // Joining again works because the failure ended the earlier attempt. The new generation number
    // has to be used from here on.
    const int again = found.joined();
    found.meeting.signalled(again, peer(), Link::None);
    // An open channel lifts the limit, so even 60000 more on the clock, far past the 25000, brings
    // nothing.
    found.meeting.channelOpened(again);
    found.now += 60000;
    EXPECT_TRUE(found.meeting.tick().empty());

    // An invitation expires in its room, unless it became a link first.
    for (const bool linked : {false, true}) {
        // No peer is found in either round, so the invitation's own limit is the only one that can
        // strike. Becoming a link first removes it.
        Clocked invited('a', true);
        invited.joined("123456");
        if (linked) invited.meeting.becomeLink();
        invited.now += 300000;
        const MeetingActions expired = invited.meeting.tick();
        EXPECT_EQ(texts(expired, Kind::Expired),
                  linked ? std::vector<std::string>{} : std::vector<std::string>{"O convite expirou. Gere outro QR e PIN."});
    }
}

TEST(MeetingMachine, AnEventOfAnEarlierGenerationChangesNothing) {
    Clocked side('a');
    const int old = side.joined();
    // Leaves an offer behind in the old generation, so that the last check can tell whether it
    // leaks into the next one.
    side.meeting.signalled(old, peer(), Link::None);
    side.meeting.stop();
    EXPECT_FALSE(side.meeting.nextDeadline()) << "a stopped meeting has no limit left";
    const int current = side.joined();
    // Stops the test here if the numbers are equal, since the old events would then be current
    // ones.
    ASSERT_NE(old, current);
    EXPECT_TRUE(side.meeting.connected(old).empty());
    EXPECT_TRUE(side.meeting.signalled(old, answer("s"), Link::None).empty());
    EXPECT_TRUE(side.meeting.signalled(old, peer(), Link::None).empty());
    EXPECT_TRUE(side.meeting.channelOpened(old).empty());
    // The same error with the current number would fail the meeting, as it is in its room without
    // a link. The empty result therefore comes from the generation alone.
    EXPECT_TRUE(side.meeting.socketLost(old, false, Link::None).empty());
    EXPECT_TRUE(side.meeting.unreachable(old, "x").empty());
    // The current one still offers: the earlier offer was not this one's.
    EXPECT_EQ(kinds(side.meeting.signalled(current, peer(), Link::None)), (std::vector<Kind>{Kind::Log, Kind::Offer}));
}

TEST(MeetingMachine, AnUnreadableMessageFailsTheNegotiation) {
    // Broken at three depths: no JSON at all, an SDP that is a number, and a candidate whose inner
    // line is a number. The test plays side b because only that side reads an offer.
    for (const std::string& message : {std::string("not json"), std::string(R"({"kind":"offer","sdp":7})"),
                                       std::string(R"({"kind":"ice","candidate":{"candidate":3}})")}) {
        SCOPED_TRACE(message);
        Clocked side('b');
        const int g = side.joined();
        const MeetingActions actions = side.meeting.signalled(g, message, Link::None);
        // An assertion that stops the test, because front() and back() below need both actions to
        // exist.
        ASSERT_EQ(kinds(actions), (std::vector<Kind>{Kind::Log, Kind::Fail}));
        EXPECT_EQ(actions.back().text, "Não foi possível conectar diretamente os aparelhos. Confira a rede.");
        // rfind with position 0 tests for a prefix. What follows it is the error's own wording,
        // which is left open.
        EXPECT_EQ(actions.front().text.rfind("Falha de negociação: ", 0), 0u);
    }
}

} // namespace meeting_machine_test
