// The driver of a meeting over a line of the test's own and an injected
// clock: which of the meeting's steps go to the line and which to the
// connection, events of an earlier generation, a line that cannot open, the
// timer following the meeting's next limit, and nothing after a stop.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/ui/meeting_driver.h"
#include "core/json.h"
#include "support/qt_app.h"

namespace meeting_driver_test {

using namespace app::sync;
using Event = LineEvent::Kind;

// Compared whole with the text after "host: fail ", so the driver's wording must match to the
// letter. This one is expected when the socket cannot open or the service never answers, the next
// one when negotiation fails.
const std::string kServiceDown = "Não foi possível acessar o serviço de encontro. Confira a internet.";
const std::string kNoDirect = "Não foi possível conectar diretamente os aparelhos. Confira a rede.";

// Every call of the driver, on the line or on the connection, as one line
// each, in order.
using Calls = std::vector<std::string>;

// Opens no socket and no channel: each request becomes one string in the list shared with the
// connection's side, so a single comparison checks both the calls and their order across the two.
class RecordingLine : public PeerLine {
public:
    // The base is built before the members, so it copies `told` while it is still whole; only then
    // is it moved into `told_`.
    RecordingLine(std::function<void(const LineEvent&)> told, Calls& calls, bool& unreachable)
        : PeerLine(told), told_(std::move(told)), calls_(calls), unreachable_(unreachable) {}
    void openSocket(const QUrl& url, int generation) override {
        // Throws before recording, so a socket that could not open leaves no "line: socket" entry.
        if (unreachable_) throw std::runtime_error("no network here");
        calls_.push_back("line: socket " + url.toString().toStdString() + " #" + std::to_string(generation));
    }
    // The result says whether the step was the line's. A false records nothing here; steps such as
    // Reset or Log then show up as "host:" entries through `met`.
    bool negotiate(const MeetingAction& action, DirectTransport, int generation) override {
        using Kind = MeetingAction::Kind;
        switch (action.kind) {
        case Kind::OpenChannel: calls_.push_back("line: channel #" + std::to_string(generation)); return true;
        case Kind::Offer: calls_.push_back("line: offer"); return true;
        case Kind::TakeOffer: calls_.push_back("line: take offer " + action.text); return true;
        case Kind::TakeAnswer: calls_.push_back("line: take answer " + action.text); return true;
        case Kind::AddCandidate: calls_.push_back("line: candidate " + action.text); return true;
        default: return false;
        }
    }
    void closeChannel() override { calls_.push_back("line: close channel"); }
    void closeAll() override { calls_.push_back("line: close all"); }
    bool inRoom() const override { return true; }
    // Raises an event as the line would, directly in the caller's stack, so whatever the driver
    // does in reply is already in the list when this returns.
    void tell(Event kind, int generation, std::string text = {}) { told_({kind, generation, std::move(text), false}); }

private:
    std::function<void(const LineEvent&)> told_;
    // Both references point into the Rig, which must outlive the line: a test can flip
    // `unreachable` after the line was made.
    Calls& calls_;
    bool& unreachable_;
};

// Names the steps the connection is expected to get. A step meant for the line that reached it by
// mistake would read "host: line's own step" and fail the comparison.
std::string kindName(MeetingAction::Kind kind) {
    using Kind = MeetingAction::Kind;
    switch (kind) {
    case Kind::Reset: return "reset";
    case Kind::Waiting: return "waiting";
    case Kind::EndSession: return "end session";
    case Kind::Meet: return "meet";
    case Kind::Wake: return "wake";
    case Kind::Log: return "log";
    case Kind::Fail: return "fail";
    case Kind::Expired: return "expired";
    default: return "line's own step";
    }
}

// A connection with its driver; `stopOn` makes the connection give up the
// meeting when it is asked for that kind of step.
struct Rig : MeetingHost {
    explicit Rig(bool invitation = false)
        : driver(*this, 'a', invitation, [this] { return now; }, [this](std::function<void(const LineEvent&)> told) {
              auto made = std::make_unique<RecordingLine>(std::move(told), calls, unreachable);
              // The plain pointer is kept before ownership goes to the driver, so tests can raise
              // events on a line they do not own.
              line = made.get();
              return made;
          }) {}

    Meeting::Link linkState() const override { return Meeting::Link::None; }
    QUrl roomUrl(const std::string& room) const override { return QUrl(QString::fromStdString("ws://relay/" + room)); }
    DirectTransport transport() const override { return DirectTransport::LocalSocket; }
    void met(const MeetingAction& action) override {
        // Recorded before the possible stop, so the step that triggers it stands ahead of the
        // "line: close all" it causes. The space is added only when there is text, hence plain
        // "host: reset".
        calls.push_back("host: " + kindName(action.kind) + (action.text.empty() ? "" : " " + action.text));
        // Stops the driver from inside its own call to the host, while steps of the same start are
        // still to be carried out.
        if (stopOn && action.kind == *stopOn) driver.stop();
    }
    void channelReady() override { calls.push_back("host: ready"); }
    void channelMessage(const std::string& text) override { calls.push_back("host: message " + text); }
    void channelLost(const std::string& text) override { calls.push_back("host: lost " + text); }

    // Started in room "sala" and connected, with what that asked forgotten.
    void joined() {
        // The start comes first because it sets the generation the event has to carry. The list is
        // emptied last, so a case names only what follows the joining.
        driver.start("sala");
        line->tell(Event::Connected, driver.generation());
        calls.clear();
    }

    Calls calls;
    // Time moves only when a test changes this, so limits are exact: a start here is due at 1000
    // plus the timing in force.
    std::int64_t now = 1000;
    bool unreachable = false;
    std::optional<MeetingAction::Kind> stopOn;
    RecordingLine* line = nullptr;
    // Declared last so the fields its callbacks use are initialised before it is constructed and
    // still exist while it is destroyed.
    MeetingDriver driver;
};

std::string offer(const std::string& sdp) { return core::compactJson(core::Json{{"kind", "offer"}, {"sdp", sdp}}); }
std::string answer(const std::string& sdp) { return core::compactJson(core::Json{{"kind", "answer"}, {"sdp", sdp}}); }

TEST(MeetingDriver, TheMeetingsStepsGoToTheLineOrTheConnectionInOrder) {
    qtApp();
    struct Case {
        const char* label;
        std::function<void(Rig&)> input;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"a start",
         [](Rig& r) { r.driver.start("sala"); },
         {"line: close all", "host: reset", "host: log Iniciando encontro do vínculo salvo.", "line: channel #1",
          "line: socket ws://relay/sala #1"}},
        {"a start that cannot open its socket",
         [](Rig& r) {
             // Set before the start. The channel is asked for ahead of the socket, so "line:
             // channel #1" still appears; the exception then becomes a log entry and a failure
             // instead of leaving `start`.
             r.unreachable = true;
             r.driver.start("sala");
         },
         {"line: close all", "host: reset", "host: log Iniciando encontro do vínculo salvo.", "line: channel #1",
          "host: log Falha ao abrir encontro: Error.", "host: fail " + kServiceDown}},
        {"the other device found, then its answer, once joined",
         [](Rig& r) {
             r.joined();
             r.line->tell(Event::Signalled, r.driver.generation(), R"({"kind":"peer"})");
             r.line->tell(Event::Signalled, r.driver.generation(), answer("v=0"));
         },
         {"host: log Outro aparelho encontrado. Negociando conexão direta.", "line: offer", "line: take answer v=0"}},
        {"the channel opens, then talks and goes",
         [](Rig& r) {
             r.joined();
             const int g = r.driver.generation();
             r.line->tell(Event::ChannelOpened, g);
             r.line->tell(Event::ChannelMessage, g, "oi");
             r.line->tell(Event::Log, g, "ICE connected.");
             r.line->tell(Event::ChannelLost, g, "fim");
         },
         {"host: log Canal open.", "host: ready", "host: message oi", "host: log ICE connected.", "host: lost fim"}},
        {"the negotiation fails",
         [](Rig& r) {
             r.joined();
             r.line->tell(Event::NegotiationFailed, r.driver.generation(), "offer");
         },
         {"host: log Falha de negociação: offer.", "host: fail " + kNoDirect}},
        {"everything of an earlier generation",
         [](Rig& r) {
             r.joined();
             for (const Event kind : {Event::Signalled, Event::Connected, Event::SocketLost, Event::ChannelOpened,
                                      Event::ChannelMessage, Event::ChannelLost, Event::NegotiationFailed, Event::Log}) {
                 // The text is a valid offer, so only the old generation can be the reason that
                 // nothing is recorded.
                 r.line->tell(kind, r.driver.generation() - 1, offer("v=0"));
             }
         },
         {}},
        {"the connection gives up while the start is carried out",
         [](Rig& r) {
             // Reset passes, then the log entry matches and stops the driver: "line: close all"
             // follows, and the channel and socket steps of a normal start do not. The later event
             // and deadline add nothing either.
             r.stopOn = MeetingAction::Kind::Log;
             r.driver.start("sala");
             r.line->tell(Event::Connected, r.driver.generation());
             r.driver.deadline();
         },
         {"line: close all", "host: reset", "host: log Iniciando encontro do vínculo salvo.", "line: close all"}},
        {"a rest keeps the room",
         [](Rig& r) {
             r.joined();
             r.driver.rest(true);
         },
         {"line: close channel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh rig for each case, so generations count from #1 again and no calls carry over.
        Rig rig;
        c.input(rig);
        EXPECT_EQ(rig.calls, c.calls);
    }
}

// The timer follows the meeting's next limit, and its end is the machine's
// tick: the service that never answers, then an invitation that expires.
TEST(MeetingDriver, TheTimerIsDueAtTheMeetingsNextLimitAndItsEndIsCarriedOut) {
    qtApp();
    Rig link;
    link.driver.start("sala");
    // An assertion that ends the test, since the limit is dereferenced just below and must not be
    // empty.
    ASSERT_EQ(link.driver.dueAt(), 1000 + MeetingTimings{}.readyMs);
    link.calls.clear();
    // One millisecond short of the limit the deadline does nothing; at exactly the limit it fails
    // the meeting.
    link.now = *link.driver.dueAt() - 1;
    link.driver.deadline();
    EXPECT_EQ(link.calls, Calls{}) << "before its limit";
    link.now += 1;
    link.driver.deadline();
    EXPECT_EQ(link.calls, (Calls{"host: log Falha ao abrir encontro: TimeoutException.", "host: fail " + kServiceDown}));
    EXPECT_EQ(link.driver.dueAt(), std::nullopt);

    Rig invitation(true);
    invitation.driver.start("123456");
    // Once connected, the invitation's limit replaces the wait for the service. The clock has not
    // moved, so it is 1000 plus `inviteMs`.
    invitation.line->tell(Event::Connected, invitation.driver.generation());
    ASSERT_EQ(invitation.driver.dueAt(), 1000 + MeetingTimings{}.inviteMs);
    invitation.calls.clear();
    invitation.now = *invitation.driver.dueAt();
    invitation.driver.deadline();
    EXPECT_EQ(invitation.calls, Calls{"host: expired O convite expirou. Gere outro QR e PIN."});

    // Stopped, the driver has no limit and carries out nothing more.
    link.driver.start("sala");
    link.driver.stop();
    EXPECT_EQ(link.driver.dueAt(), std::nullopt);
    // Drops what the restart and the stop recorded. From here a passed limit, another start and a
    // channel event must all leave the list empty: a stop is final.
    link.calls.clear();
    link.now += MeetingTimings{}.readyMs;
    link.driver.deadline();
    link.driver.start("sala");
    link.line->tell(Event::ChannelOpened, link.driver.generation());
    EXPECT_EQ(link.calls, Calls{});
}

} // namespace meeting_driver_test
