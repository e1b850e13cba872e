// Feeds a link session the messages of a peer: arbitrary texts, one a line,
// first to a session still greeting, then to one past a real greeting. The
// session must only ever send, ask the store, fail or ignore, and once it
// has failed it does nothing more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/sync/link_session.h"
#include "app/sync/sync_frames.h"

namespace {

using app::sync::LinkSession;
using app::sync::SessionActions;
using Kind = app::sync::SessionAction::Kind;

const std::string kLink = "00112233445566778899aabbccddeeff";

void check(LinkSession& session, const SessionActions& actions) {
    for (const auto& action : actions) {
        if (action.kind == Kind::Fail && !session.hasEnded()) __builtin_trap();
    }
}

// Both sides greeted: a's session, authenticated, and b's messages so far.
void greet(LinkSession& a, LinkSession& b) {
    std::vector<std::string> toA;
    std::vector<std::string> toB;
    auto take = [](const SessionActions& actions, std::vector<std::string>& out) {
        for (const auto& action : actions) {
            if (action.kind == Kind::Send) out.push_back(action.text);
        }
    };
    take(a.opened(), toB);
    take(b.opened(), toA);
    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> forA = std::move(toA);
        std::vector<std::string> forB = std::move(toB);
        toA.clear();
        toB.clear();
        for (const std::string& text : forB) take(b.received(text), toA);
        for (const std::string& text : forA) take(a.received(text), toB);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1) {
        messages.push_back(input.substr(start, end - start));
    }
    messages.push_back(input.substr(start));

    std::int64_t now = 0;
    auto clock = [&now] { return now; };
    LinkSession greeting({kLink, 'a', "commercial", std::string(32, 'a'), std::nullopt}, clock);
    greeting.opened();
    LinkSession a({kLink, 'a', "commercial", std::string(32, 'a'), std::nullopt}, clock);
    LinkSession b({kLink, 'b', "commercial", std::string(32, 'b'), std::nullopt}, clock);
    greet(a, b);
    for (const std::string& text : messages) {
        for (LinkSession* session : {&greeting, &a}) {
            const bool ended = session->hasEnded();
            const SessionActions actions = session->received(text);
            if (ended && !actions.empty()) __builtin_trap();
            check(*session, actions);
            // Store calls answered with nothing, as an empty store would.
            if (session->waitingForStore()) {
                check(*session, session->offered({}, {}));
                check(*session, session->stored({}));
            }
        }
        now += 1000;
        check(a, a.tick());
    }
    return 0;
}
