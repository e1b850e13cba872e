// The link session as a state machine: two sessions wired to each other
// through a list of messages that a test may tamper with, a store each that
// answers at once, and one clock for both.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/sync/link_session.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"

namespace {

using namespace app::sync;
using app::SyncIncoming;
using app::SyncOffer;
using app::SyncReceipt;
using Kind = SessionAction::Kind;

const std::string kLink = "00112233445566778899aabbccddeeff";
const std::string kDeviceA(32, 'a');
const std::string kDeviceB(32, 'b');
const std::string kInvalid = "Não foi possível validar a sincronização. Os dados locais foram preservados.";
const std::string kInterrupted = "A conexão direta foi interrompida. Confira se ambos estão abertos na mesma rede.";

std::string recordName(int i) {
    std::string digits = std::to_string(i);
    return "contato-" + std::string(32 - digits.size(), '0') + digits + ".json";
}

// One side: its session, what it sent, and a store of records to offer.
struct Side {
    Side(char side, const std::string& own, std::int64_t& now, SessionTimings timings = {})
        : peer{kLink, side, "commercial", own, std::nullopt}, clock([&now] { return now; }), timings(timings),
          session(peer, clock, timings) {}

    // A fresh session of the same link, as a new connection starts one.
    void reconnect() { session = LinkSession(peer, clock, timings); }

    LinkSession::Peer peer;
    SessionClock clock;
    SessionTimings timings;
    LinkSession session;
    std::vector<std::string> outbox;
    std::vector<std::string> sentKinds;
    std::map<std::string, std::string> records;      // name -> envelope, to offer
    std::map<std::string, std::string> acknowledged; // name -> fingerprint
    std::map<std::string, std::string> received;     // name -> envelope
    std::function<std::exception_ptr(const std::string& name)> refuse;
    std::vector<std::string> failures;
    std::vector<std::string> logs;
    int authenticated = 0;
    int meshes = 0;
    int rests = 0;
    int wakes = 0;
    std::int64_t restedAt = -1;
    std::int64_t wokeAt = -1;
    int offersAsked = 0;
    std::size_t lastAskCount = 0;
    std::size_t lastAskBytes = 0;
    // With hold set, store calls wait in `held` until answer() takes the first.
    bool hold = false;
    std::deque<SessionAction> held;
    std::vector<std::size_t> storeSizes; // records given to each store call

    void answer() {
        SessionAction a = std::move(held.front());
        held.pop_front();
        serve(a);
    }

    void run(SessionActions actions) {
        for (SessionAction& a : actions) {
            if (a.kind == Kind::Store) storeSizes.push_back(a.records.size());
            if (hold && (a.kind == Kind::Store || a.kind == Kind::AskOffers)) {
                held.push_back(std::move(a));
                continue;
            }
            serve(a);
        }
    }

    void serve(SessionAction& a) {
        {
            switch (a.kind) {
            case Kind::Send:
                outbox.push_back(a.text);
                sentKinds.push_back(a.frameKind);
                break;
            case Kind::AskOffers: {
                ++offersAsked;
                lastAskCount = a.count;
                lastAskBytes = a.bytes;
                std::vector<SyncOffer> offers;
                std::size_t bytes = 0;
                for (const auto& [name, envelope] : records) {
                    if (!offers.empty() && bytes >= a.bytes) break;
                    const std::string fingerprint = core::wifiFingerprint(envelope);
                    if (acknowledged[name] == fingerprint) continue;
                    if (auto skip = a.skip.find(name);
                        skip != a.skip.end() && (skip->second.empty() || skip->second == fingerprint)) {
                        continue;
                    }
                    if (offers.size() < a.count) {
                        bytes += envelope.size();
                        offers.push_back({name, envelope});
                    }
                }
                run(session.offered(std::move(offers), {}));
                break;
            }
            case Kind::Store: {
                std::vector<SyncReceipt> receipts;
                for (const SyncIncoming& record : a.records) {
                    SyncReceipt receipt;
                    receipt.failure = refuse ? refuse(record.name) : nullptr;
                    if (!receipt.failure) {
                        receipt.changed = received[record.name] != record.envelope;
                        received[record.name] = record.envelope;
                    }
                    receipts.push_back(receipt);
                }
                for (const auto& [name, fingerprint] : a.confirmations) acknowledged[name] = fingerprint;
                run(session.stored(std::move(receipts)));
                break;
            }
            case Kind::Authenticated:
                ++authenticated;
                break;
            case Kind::Mesh:
                ++meshes;
                break;
            case Kind::Fail:
                failures.push_back(a.text);
                break;
            case Kind::Rest:
                ++rests;
                restedAt = clock();
                break;
            case Kind::Wake:
                ++wakes;
                if (wokeAt < 0) wokeAt = clock();
                break;
            case Kind::Log:
                logs.push_back(a.text);
                break;
            default:
                break;
            }
        }
    }
    std::vector<std::string> takeOutbox() { return std::exchange(outbox, {}); }
};

// A pair of sessions on one link with a shared clock.
struct Pair {
    explicit Pair(SessionTimings forA = {}, SessionTimings forB = {})
        : a('a', kDeviceA, now, forA), b('b', kDeviceB, now, forB) {}
    std::int64_t now = 0;
    Side a;
    Side b;

    // Delivers what each side sent to the other until both are quiet; the
    // filter may change the list of messages of one direction.
    using Filter = std::function<std::vector<std::string>(std::vector<std::string>)>;
    void exchange(const Filter& toA = {}, const Filter& toB = {}) {
        for (int round = 0; round < 1000; ++round) {
            if (!connected) {
                a.takeOutbox();
                b.takeOutbox();
                return;
            }
            std::vector<std::string> forB = a.takeOutbox();
            std::vector<std::string> forA = b.takeOutbox();
            if (forA.empty() && forB.empty()) return;
            if (toB) forB = toB(std::move(forB));
            if (toA) forA = toA(std::move(forA));
            for (const std::string& text : forB) b.run(b.session.received(text));
            for (const std::string& text : forA) a.run(a.session.received(text));
        }
        FAIL() << "the sessions never went quiet";
    }
    void open() {
        a.run(a.session.opened());
        b.run(b.session.opened());
        exchange();
    }
    void tick(std::int64_t at) {
        now = at;
        a.run(a.session.tick());
        b.run(b.session.tick());
    }
    // The owners' part of a rest: the side that rests closes the
    // connection, and the other hears of it unless the close is lost.
    void closeOnRest(bool closeLost) {
        if (!connected || (!a.session.isRested() && !b.session.isRested())) return;
        connected = false;
        Side& other = a.session.isRested() ? b : a;
        if (!closeLost) other.run(other.session.channelLost("Canal direto encerrado. Aguardando reconexão."));
    }
    // Both pulse every two seconds until `until`.
    void pulseUntil(std::int64_t until, bool closeLost = false) {
        for (std::int64_t t = now + 2000; t <= until; t += 2000) {
            tick(t);
            exchange();
            closeOnRest(closeLost);
        }
    }
    // A new connection of the link: fresh sessions on both sides.
    void reconnect() {
        a.reconnect();
        b.reconnect();
        connected = true;
        open();
    }
    bool connected = true;
};

std::string envelope(const std::string& contents) {
    return core::compactJson(core::Json{{"contents", contents}, {"parents", core::Json::array()}, {"revision", 1}});
}

// Sessions of a version that never rests.
SessionTimings restless() {
    SessionTimings timings;
    timings.restMs = 0;
    return timings;
}

TEST(LinkSession, BothHellosAnsweredAuthenticateAndTheRecordsCross) {
    Pair pair(restless(), restless());
    pair.a.records[recordName(1)] = envelope("{\"name\":\"Ana\"}");
    pair.b.records[recordName(2)] = envelope("{\"name\":\"Bia\"}");
    pair.open();
    EXPECT_EQ(pair.a.authenticated, 1);
    EXPECT_EQ(pair.b.authenticated, 1);
    EXPECT_EQ(pair.b.received[recordName(1)], pair.a.records[recordName(1)]);
    EXPECT_EQ(pair.a.received[recordName(2)], pair.b.records[recordName(2)]);
    EXPECT_EQ(pair.a.acknowledged[recordName(1)], core::wifiFingerprint(pair.a.records[recordName(1)]));
    EXPECT_FALSE(pair.a.session.isBusy());
    EXPECT_FALSE(pair.b.session.isBusy());

    // Both idle: each said "idle" once; the pulses send only a keepalive
    // each time nothing went for five seconds, and the session lasts (on
    // devices that never rest).
    EXPECT_EQ(std::count(pair.a.sentKinds.begin(), pair.a.sentKinds.end(), "idle"), 1);
    pair.a.sentKinds.clear();
    for (int t = 2000; t <= 60000; t += 2000) {
        pair.tick(t);
        pair.exchange();
    }
    EXPECT_EQ(pair.a.sentKinds, std::vector<std::string>(10, "alive"));
    EXPECT_TRUE(pair.a.failures.empty());
    EXPECT_TRUE(pair.b.failures.empty());
    EXPECT_TRUE(pair.a.session.isAuthenticated());
}

// A peer that is gone while the channel stays up (a relay in the middle
// holding it open): an idle session ends after twenty seconds of hearing
// nothing, whether or not records wait.
TEST(LinkSession, AnIdleSessionThatHearsNothingForTwentySecondsEnds) {
    Pair pair;
    pair.open();
    ASSERT_TRUE(pair.a.session.isAuthenticated());
    auto lost = [](std::vector<std::string>) { return std::vector<std::string>{}; };
    struct Step {
        std::int64_t at;
        bool failed;
    };
    for (const Step& step : std::vector<Step>{{6000, false}, {12000, false}, {18000, false}, {20000, true}}) {
        pair.tick(step.at);
        pair.exchange(lost, {});
        EXPECT_EQ(!pair.a.failures.empty(), step.failed) << step.at;
    }
    EXPECT_EQ(pair.a.failures, std::vector<std::string>{kInterrupted});
    EXPECT_FALSE(pair.a.session.isAuthenticated());
}

// What b said in an earlier session of the same link: its hello, then its
// answer to a's hello.
std::vector<std::string> recordEarlierSession() {
    Pair earlier;
    earlier.a.run(earlier.a.session.opened());
    earlier.b.run(earlier.b.session.opened());
    std::vector<std::string> fromB = earlier.b.takeOutbox();
    for (const std::string& text : earlier.a.takeOutbox()) earlier.b.run(earlier.b.session.received(text));
    for (const std::string& text : earlier.b.takeOutbox()) fromB.push_back(text);
    return fromB;
}

TEST(LinkSession, AHelloReplayedFromAnEarlierSessionNeverAuthenticates) {
    const std::vector<std::string> old = recordEarlierSession();
    ASSERT_EQ(old.size(), 2u) << "hello and ready";

    struct Case {
        const char* label;
        std::vector<std::string> replayed;
        std::string failure;
        std::int64_t tickAt;
    };
    const std::vector<Case> cases = {
        {"the hello and its answer", old, kInvalid, 0},
        {"the hello alone, then silence", {old[0]}, kInterrupted, 26000},
    };
    for (const Case& c : cases) {
        std::int64_t now = 0;
        Side a('a', kDeviceA, now);
        a.run(a.session.opened());
        for (const std::string& text : c.replayed) a.run(a.session.received(text));
        EXPECT_FALSE(a.session.isAuthenticated()) << c.label;
        if (c.tickAt > 0) {
            now = c.tickAt;
            a.run(a.session.tick());
        }
        EXPECT_EQ(a.authenticated, 0) << c.label;
        EXPECT_EQ(a.failures, std::vector<std::string>{c.failure}) << c.label;
        EXPECT_TRUE(a.session.hasEnded()) << c.label;
    }
}

TEST(LinkSession, AFrameThatDoesNotOpenEndsTheSession) {
    using Messages = std::vector<std::string>;
    auto flip = [](Messages m) {
        core::Json frame = core::parseJson(m[0]);
        std::string body = frame["body"];
        body[4] = body[4] == 'A' ? 'B' : 'A';
        frame["body"] = body;
        m[0] = core::compactJson(frame);
        return m;
    };
    struct Case {
        const char* label;
        Pair::Filter tamper;
    };
    const std::vector<Case> cases = {
        {"flipped", flip},
        {"truncated", [](Messages m) { m[0].resize(m[0].size() / 2); return m; }},
        {"dropped", [](Messages m) { m.erase(m.begin()); return m; }},
        {"reordered", [](Messages m) { std::swap(m[0], m[1]); return m; }},
        {"replayed", [](Messages m) { m.insert(m.begin() + 1, m[0]); return m; }},
    };
    for (const Case& c : cases) {
        Pair pair;
        pair.open();
        ASSERT_TRUE(pair.a.session.isAuthenticated());
        for (int i = 1; i <= 3; ++i) pair.b.records[recordName(i)] = envelope("{\"n\":" + std::to_string(i) + "}");
        pair.tick(2000);
        bool tampered = false;
        pair.exchange(
            [&](Messages m) {
                if (tampered || m.size() < 2) return m;
                tampered = true;
                return c.tamper(std::move(m));
            },
            {});
        ASSERT_TRUE(tampered) << c.label;
        EXPECT_EQ(pair.a.failures, std::vector<std::string>{kInvalid}) << c.label;
        EXPECT_TRUE(pair.a.session.hasEnded()) << c.label;
        EXPECT_FALSE(pair.a.session.isAuthenticated()) << c.label;
        // Nothing after the broken frame was taken.
        EXPECT_LT(pair.a.received.size(), 3u) << c.label;
    }
}

// Frames that say nothing to an authenticated session but leave the
// sequence as it was are dropped: the session stays and what follows crosses.
TEST(LinkSession, FramesThatSayNothingLeaveTheAuthenticatedSessionAsItWas) {
    struct Case {
        const char* label;
        std::function<std::vector<std::string>(Side& b)> frames;
    };
    const core::Json hello = {
        {"kind", "hello"}, {"edition", "vehicles"}, {"usage", "commercial"}, {"device", kDeviceB},
        {"nonce", std::string(32, 'c')}};
    const std::vector<Case> cases = {
        {"not JSON", [](Side&) { return std::vector<std::string>{"{\"kind\":\"encr"}; }},
        {"a JSON list", [](Side&) { return std::vector<std::string>{"[1,2]"}; }},
        {"a broken fragment", [](Side&) { return std::vector<std::string>{R"({"kind":"chunk","id":1})"}; }},
        {"a plain hello", [&](Side&) { return std::vector<std::string>{core::compactJson(hello)}; }},
        {"a second sealed hello",
         [&](Side& b) {
             b.run(b.session.sendFrame(hello));
             return b.takeOutbox();
         }},
    };
    for (const Case& c : cases) {
        Pair pair;
        pair.open();
        ASSERT_TRUE(pair.a.session.isAuthenticated()) << c.label;
        const std::vector<std::string> frames = c.frames(pair.b);
        ASSERT_FALSE(frames.empty()) << c.label;
        for (const std::string& text : frames) pair.a.run(pair.a.session.received(text));
        EXPECT_TRUE(pair.a.failures.empty()) << c.label;
        EXPECT_TRUE(pair.a.session.isAuthenticated()) << c.label;

        pair.b.records[recordName(1)] = envelope("{\"n\":1}");
        pair.tick(2000);
        pair.exchange();
        EXPECT_EQ(pair.a.received[recordName(1)], pair.b.records[recordName(1)]) << c.label;
        EXPECT_TRUE(pair.a.failures.empty()) << c.label;
        EXPECT_TRUE(pair.b.failures.empty()) << c.label;
        EXPECT_EQ(pair.a.authenticated, 1) << c.label;
    }
}

TEST(LinkSession, ResendsAfterFiveSecondsAndEndsAfterTwentyOfSilence) {
    Pair pair;
    pair.open();
    pair.a.records[recordName(1)] = envelope("{\"n\":1}");
    // b hears nothing any more: what a sends is lost, and nothing comes back
    // after the greeting at 0.
    auto lost = [](std::vector<std::string>) { return std::vector<std::string>{}; };
    struct Step {
        std::int64_t at;
        int records; // record frames a sends at this tick
        bool failed;
    };
    const std::vector<Step> steps = {
        {2000, 1, false},  {4000, 0, false},  {6000, 0, false},  {8000, 1, false},
        {10000, 0, false}, {12000, 0, false}, {14000, 1, false}, {16000, 0, false},
        {18000, 0, false}, {20000, 0, true},
    };
    for (const Step& step : steps) {
        pair.a.sentKinds.clear();
        pair.tick(step.at);
        pair.exchange({}, lost);
        EXPECT_EQ(std::count(pair.a.sentKinds.begin(), pair.a.sentKinds.end(), "record"), step.records) << step.at;
        EXPECT_EQ(!pair.a.failures.empty(), step.failed) << step.at;
    }
    EXPECT_EQ(pair.a.failures, std::vector<std::string>{kInterrupted});
}

// The store is asked for many records at once; the window bounds what is in
// flight by count and by bytes, and refills from what the store gave before
// the store is asked again.
TEST(LinkSession, KeepsAWindowOfRecordsInFlight) {
    const SessionTimings timings;
    struct Case {
        const char* label;
        int records;
        std::size_t contentBytes;
        std::size_t inFlight; // at first
    };
    const std::size_t big = 100000;
    const std::size_t bigEnvelope = envelope(std::string(big, 'x')).size();
    const std::vector<Case> cases = {
        {"small records: the count bounds", int(timings.window) + 300, 10, timings.window},
        {"large records: the bytes bound", 60, big, timings.windowBytes / bigEnvelope},
    };
    for (const Case& c : cases) {
        Pair pair;
        pair.open();
        for (int i = 0; i < c.records; ++i) {
            pair.a.records[recordName(i)] = envelope(std::to_string(i) + std::string(c.contentBytes, 'x'));
        }
        // b takes what comes but answers nothing yet.
        std::vector<std::string> held;
        auto hold = [&](std::vector<std::string> m) {
            held.insert(held.end(), m.begin(), m.end());
            return std::vector<std::string>{};
        };
        pair.tick(2000);
        pair.exchange(hold, {});
        EXPECT_EQ(pair.a.session.inFlight(), c.inFlight) << c.label;
        EXPECT_EQ(pair.a.session.inFlight() + pair.a.session.queued(), std::size_t(c.records)) << c.label;
        EXPECT_EQ(pair.a.lastAskCount, timings.prefetch) << c.label;
        EXPECT_EQ(pair.a.lastAskBytes, timings.prefetchBytes) << c.label;
        const int asked = pair.a.offersAsked;
        pair.tick(3000);
        EXPECT_EQ(pair.a.offersAsked, asked) << c.label << ": records wait to go, nothing more is asked";

        // The acknowledgements come: the window refills until all crossed.
        for (int round = 0; round < 100 && !held.empty(); ++round) {
            std::vector<std::string> back = std::exchange(held, {});
            for (const std::string& text : back) pair.a.run(pair.a.session.received(text));
            pair.exchange(hold, {});
            EXPECT_LE(pair.a.session.inFlight(), timings.window) << c.label;
        }
        EXPECT_EQ(pair.b.received.size(), std::size_t(c.records)) << c.label;
        EXPECT_EQ(pair.a.acknowledged.size(), std::size_t(c.records)) << c.label;
        EXPECT_EQ(pair.a.session.inFlight(), 0u) << c.label;
    }
}

// What comes while a store call runs is opened and gathered for the next
// call, up to a burst, so a slow disk pays its flushes for many records at
// once; a frame sent after the records is applied only once they are stored,
// whichever store call was under way when it came.
TEST(LinkSession, WhatComesWhileTheStoreWorksMakesTheNextBurstAndTheFrameAfterItWaits) {
    const std::size_t burst = SessionTimings{}.burst;
    struct Case {
        const char* label;
        int records;
        bool offersUnderWay; // b's store is looking for its own offers when they come
        std::vector<std::size_t> storeSizes;
    };
    const std::vector<Case> cases = {
        {"while records are written", int(2 * burst + 9), false, {1, burst, burst, 8}},
        {"while the store looks for offers", 3, true, {3}},
        {"alone while the store looks for offers", 0, true, {}},
    };
    for (const Case& c : cases) {
        Pair pair;
        pair.open();
        for (int i = 0; i < c.records; ++i) pair.a.records[recordName(i)] = envelope("{\"n\":" + std::to_string(i) + "}");
        pair.b.hold = true;
        pair.b.storeSizes.clear();
        pair.now = 2000;
        pair.a.run(pair.a.session.tick());
        if (c.offersUnderWay) pair.b.run(pair.b.session.tick());
        pair.a.run(pair.a.session.sendFrame({{"kind", "mesh"}, {"members", core::Json::array()}}));
        pair.exchange();
        ASSERT_EQ(pair.b.held.size(), 1u) << c.label;
        EXPECT_EQ(pair.b.meshes, 0) << c.label;
        // How many records were stored when the frame after them was applied.
        std::optional<std::size_t> storedAtMesh;
        for (int answered = 0; !pair.b.held.empty() && answered < 100; ++answered) {
            pair.b.answer();
            pair.exchange();
            if (pair.b.meshes > 0 && !storedAtMesh) storedAtMesh = pair.b.received.size();
        }
        EXPECT_EQ(pair.b.storeSizes, c.storeSizes) << c.label;
        EXPECT_EQ(pair.b.meshes, 1) << c.label;
        EXPECT_EQ(storedAtMesh, std::size_t(c.records)) << c.label;
        EXPECT_EQ(pair.b.received.size(), std::size_t(c.records)) << c.label;
        EXPECT_EQ(pair.a.acknowledged.size(), std::size_t(c.records)) << c.label;
    }
}

// Records in flight are sent again only once the peer has neither been sent
// anything nor answered anything for five seconds: a peer that acknowledges
// as it writes is not flooded with its window again.
TEST(LinkSession, ResendsOnlyOnceThePeerStopsAnswering) {
    Pair pair;
    pair.open();
    const std::size_t burst = SessionTimings{}.burst;
    const int records = int(2 * burst + 100);
    for (int i = 0; i < records; ++i) pair.a.records[recordName(i)] = envelope("{\"n\":" + std::to_string(i) + "}");
    pair.b.hold = true;
    pair.now = 2000;
    pair.a.run(pair.a.session.tick());
    pair.exchange();
    ASSERT_EQ(pair.a.session.inFlight(), std::size_t(records));
    struct Step {
        std::int64_t at;
        bool answer; // b's store answers its first call
        std::size_t inFlight;
        int resent;
    };
    // b's store calls take 1, a burst, a burst and the rest.
    const std::size_t rest = std::size_t(records) - 1 - 2 * burst;
    const std::vector<Step> steps = {
        {4000, true, records - 1u, 0},  {6000, true, rest + burst, 0}, {8000, true, rest, 0},
        {10000, false, rest, 0},        {12000, false, rest, 0},       {14000, false, rest, int(rest)},
    };
    for (const Step& step : steps) {
        pair.a.sentKinds.clear();
        pair.now = step.at;
        if (step.answer) pair.b.answer();
        pair.a.run(pair.a.session.tick());
        pair.exchange();
        EXPECT_EQ(pair.a.session.inFlight(), step.inFlight) << step.at;
        EXPECT_EQ(std::count(pair.a.sentKinds.begin(), pair.a.sentKinds.end(), "record"), step.resent) << step.at;
    }
    EXPECT_TRUE(pair.a.failures.empty());
}

TEST(LinkSession, ARefusedRecordIsNamedUntilItCrosses) {
    Pair pair;
    const std::string name = recordName(7);
    pair.a.records[name] = envelope("{oops");
    bool broken = true;
    pair.b.refuse = [&](const std::string&) -> std::exception_ptr {
        if (!broken) return nullptr;
        return std::make_exception_ptr(core::FormatException("[json.exception.parse_error.101] parse error"));
    };
    pair.open();
    const std::string said = "Registro recusado: " + name + ".";
    EXPECT_EQ(pair.b.session.refusal(), said);
    EXPECT_EQ(pair.a.session.refusal(), said);
    EXPECT_EQ(pair.a.offersAsked > 0, true);
    // Not offered again while it is unchanged.
    pair.a.sentKinds.clear();
    pair.tick(2000);
    pair.exchange();
    EXPECT_EQ(std::count(pair.a.sentKinds.begin(), pair.a.sentKinds.end(), "record"), 0);

    // Fixed on a: it crosses, and neither side names it any more.
    broken = false;
    pair.a.records[name] = envelope("{\"name\":\"Ana\"}");
    pair.tick(4000);
    pair.exchange();
    EXPECT_EQ(pair.b.received[name], pair.a.records[name]);
    EXPECT_FALSE(pair.a.session.refusal());
    EXPECT_FALSE(pair.b.session.refusal());
}

// Sessions whose devices say "rest" after `quietMs` of both being idle.
SessionTimings restingAfter(std::int64_t quietMs) {
    SessionTimings timings;
    timings.restMs = quietMs;
    return timings;
}

int countOf(const std::vector<std::string>& kinds, const std::string& kind) {
    return int(std::count(kinds.begin(), kinds.end(), kind));
}

// A record of 2 MB crosses a channel that carries about 70 kB a second: its
// pieces reach b over 30 s, with what a says after them queued behind them,
// as on one ordered channel. a neither sends it again nor gives up on b,
// b does not take a for gone, and the record is stored and answered once.
TEST(LinkSession, ALargeRecordStillCrossingASlowChannelIsNeitherSentAgainNorTakenForSilence) {
    Pair pair;
    pair.open();
    const std::string name = recordName(1);
    pair.a.records[name] = envelope("{\"photo\":\"" + std::string(2'000'000, 'x') + "\"}");
    pair.tick(2000);
    std::deque<std::string> toB;
    for (std::string& text : pair.a.takeOutbox()) toB.push_back(std::move(text));
    const int pieces = countOf(pair.a.sentKinds, "record");
    ASSERT_GT(pieces, 100);
    const std::size_t perTick = toB.size() / 15 + 1;
    for (std::int64_t at = 4000; at <= 34000; at += 2000) {
        for (std::size_t i = 0; i < perTick && !toB.empty(); ++i) {
            pair.b.run(pair.b.session.received(toB.front()));
            toB.pop_front();
        }
        pair.tick(at);
        for (std::string& text : pair.a.takeOutbox()) toB.push_back(std::move(text));
        for (const std::string& text : pair.b.takeOutbox()) pair.a.run(pair.a.session.received(text));
        for (const std::string& text : pair.a.takeOutbox()) toB.push_back(text);
        ASSERT_TRUE(pair.a.failures.empty()) << at << ": " << pair.a.failures.front();
        ASSERT_TRUE(pair.b.failures.empty()) << at << ": " << pair.b.failures.front();
    }
    EXPECT_EQ(countOf(pair.a.sentKinds, "record"), pieces) << "sent once";
    EXPECT_EQ(pair.b.received[name], pair.a.records[name]);
    for (; !toB.empty(); toB.pop_front()) pair.b.run(pair.b.session.received(toB.front()));
    pair.exchange();
    EXPECT_EQ(pair.a.acknowledged[name], core::wifiFingerprint(pair.a.records[name]));
    EXPECT_EQ(pair.a.session.inFlight(), 0u);
}

// a says "rest" after 30 s of quiet; b, quiet for longer than it needs,
// answers at once and waits for a to close. Neither fails, neither the
// keepalive nor the silence limit goes on, and resting, a side only asks
// its store whether a record waits.
TEST(LinkSessionRest, BothSidesIdleForTheQuietPeriodRestWithoutAFailure) {
    const std::string kClosed = "Canal direto encerrado. Aguardando reconexão.";
    struct Case {
        const char* label;
        bool closeLost; // a's close never reaches b: b closes after restCloseMs
    };
    for (const Case& c : {Case{"the close reaches the other side", false}, Case{"the close is lost", true}}) {
        Pair pair(restingAfter(30000), restingAfter(60000));
        pair.a.records[recordName(1)] = envelope("{\"n\":1}");
        pair.b.records[recordName(2)] = envelope("{\"n\":2}");
        pair.open();
        ASSERT_EQ(pair.b.received.size(), 1u) << c.label;
        pair.pulseUntil(28000, c.closeLost);
        EXPECT_EQ(pair.a.rests + pair.b.rests, 0) << c.label << ": not quiet for long enough";
        EXPECT_EQ(countOf(pair.a.sentKinds, "rest"), 0) << c.label;

        pair.pulseUntil(30000, c.closeLost);
        EXPECT_EQ(countOf(pair.a.sentKinds, "rest"), 1) << c.label;
        EXPECT_EQ(countOf(pair.b.sentKinds, "rest"), 1) << c.label << ": the answer";
        EXPECT_TRUE(pair.a.session.isRested()) << c.label << ": said and heard it, a closes";
        EXPECT_EQ(pair.b.session.isRested(), !c.closeLost) << c.label;
        pair.b.sentKinds.clear();
        pair.pulseUntil(40000, c.closeLost);
        EXPECT_TRUE(pair.b.session.isRested()) << c.label;
        EXPECT_EQ(pair.a.rests, 1) << c.label;
        EXPECT_EQ(pair.b.rests, 1) << c.label;

        // Resting: nothing is sent and nothing ends, however long it lasts.
        pair.a.sentKinds.clear();
        const int asked = pair.a.offersAsked;
        pair.pulseUntil(200000, c.closeLost);
        EXPECT_TRUE(pair.a.sentKinds.empty()) << c.label;
        EXPECT_TRUE(pair.b.sentKinds.empty()) << c.label;
        EXPECT_EQ(pair.a.offersAsked - asked, 80) << c.label << ": one question of the store per pulse";
        EXPECT_EQ(pair.a.lastAskCount, 1u) << c.label;
        for (Side* side : {&pair.a, &pair.b}) {
            EXPECT_TRUE(side->failures.empty()) << c.label;
            EXPECT_TRUE(side->session.isRested()) << c.label;
            EXPECT_FALSE(side->session.isBusy()) << c.label;
            EXPECT_FALSE(side->session.message()) << c.label;
        }
        // A channel lost once rested is no failure either.
        pair.b.run(pair.b.session.channelLost(kClosed));
        EXPECT_TRUE(pair.b.failures.empty()) << c.label;
    }
}

// With the usual timings a quiet pair rests ten seconds after its last
// record, and a peer of a version that waits thirty answers the earlier
// side's "rest" at once: nothing new is said either way.
TEST(LinkSessionRest, AQuietPairRestsTenSecondsAfterItsLastRecordWhicheverSideWaitsLonger) {
    struct Case {
        const char* label;
        SessionTimings a;
        SessionTimings b;
    };
    const std::vector<Case> cases = {
        {"both usual", {}, {}},
        {"b waits thirty", {}, restingAfter(30000)},
        {"a waits thirty", restingAfter(30000), {}},
    };
    for (const Case& c : cases) {
        Pair pair(c.a, c.b);
        pair.a.records[recordName(1)] = envelope("{\"n\":1}");
        pair.open();
        ASSERT_EQ(pair.b.received.size(), 1u) << c.label;
        pair.pulseUntil(8000);
        EXPECT_EQ(pair.a.rests + pair.b.rests, 0) << c.label << ": not quiet for long enough";
        pair.pulseUntil(12000);
        EXPECT_EQ(pair.a.rests, 1) << c.label;
        EXPECT_EQ(pair.b.rests, 1) << c.label;
        for (Side* side : {&pair.a, &pair.b}) {
            EXPECT_TRUE(side->session.isRested()) << c.label;
            EXPECT_TRUE(side->failures.empty()) << c.label;
            EXPECT_EQ(countOf(side->sentKinds, "rest"), 1) << c.label;
        }
    }
}

// Both sides say "rest" at once and each hears the other's while its store
// looks for offers: both rested, and the close that follows is no failure.
TEST(LinkSessionRest, TwoRestsThatCrossAreAnAgreement) {
    Pair pair(restingAfter(30000), restingAfter(30000));
    pair.open();
    pair.pulseUntil(28000);
    pair.tick(30000);
    ASSERT_EQ(countOf(pair.a.sentKinds, "rest"), 1);
    ASSERT_EQ(countOf(pair.b.sentKinds, "rest"), 1);
    pair.b.hold = true;
    pair.b.run(pair.b.session.tick());
    ASSERT_EQ(pair.b.held.size(), 1u) << "b's store is looking for offers";
    pair.exchange();
    EXPECT_TRUE(pair.a.session.isRested());
    EXPECT_TRUE(pair.b.session.isRested());
    pair.closeOnRest(false);
    pair.b.answer();
    EXPECT_TRUE(pair.a.failures.empty());
    EXPECT_TRUE(pair.b.failures.empty());
    EXPECT_EQ(pair.b.wakes, 0);
}

// The peer closes once it heard a's "rest" after saying its own, and the
// close may reach a before that "rest" does: having said "rest" and still
// quiet, a takes the close as the agreement. Without having said it, the
// close is a failure as before.
TEST(LinkSessionRest, ACloseThatOvertakesThePeersRestIsTheAgreement) {
    const std::string kClosed = "Canal direto encerrado. Aguardando reconexão.";
    for (const bool saidRest : {true, false}) {
        SCOPED_TRACE(saidRest ? "a said rest" : "a said nothing");
        Pair pair(restingAfter(30000), restingAfter(30000));
        pair.open();
        pair.pulseUntil(28000);
        pair.now = 30000;
        if (saidRest) pair.a.run(pair.a.session.tick());
        ASSERT_EQ(countOf(pair.a.sentKinds, "rest"), saidRest ? 1 : 0);
        // b's answer is still on its way when the close comes.
        pair.exchange([](std::vector<std::string>) { return std::vector<std::string>{}; });
        ASSERT_EQ(countOf(pair.b.sentKinds, "rest"), saidRest ? 1 : 0);
        pair.a.run(pair.a.session.channelLost(kClosed));
        if (saidRest) {
            EXPECT_TRUE(pair.a.failures.empty());
            EXPECT_EQ(pair.a.rests, 1);
            EXPECT_TRUE(pair.a.session.isRested());
            EXPECT_FALSE(pair.a.session.message());
        } else {
            EXPECT_EQ(pair.a.failures, std::vector<std::string>{kClosed});
            EXPECT_EQ(pair.a.rests, 0);
        }
    }
}

// A record typed on either side while the rest is being agreed goes, and
// the link stays awake until it has been quiet again for the whole period.
TEST(LinkSessionRest, ARecordBeforeTheAgreementCancelsIt) {
    struct Case {
        const char* label;
        bool onProposer; // typed on a after it said "rest", else on b before it hears it
    };
    for (const Case& c : {Case{"typed on the side that hears the rest", false},
                          Case{"typed on the side that said it", true}}) {
        Pair pair(restingAfter(30000), restingAfter(60000));
        pair.open();
        pair.pulseUntil(28000);
        pair.now = 30000;
        pair.a.run(pair.a.session.tick());
        ASSERT_EQ(countOf(pair.a.sentKinds, "rest"), 1) << c.label;
        const std::string name = recordName(9);
        if (c.onProposer) {
            pair.a.records[name] = envelope("{\"late\":true}");
            pair.a.run(pair.a.session.tick());
        } else {
            pair.b.records[name] = envelope("{\"late\":true}");
        }
        pair.exchange();
        pair.closeOnRest(false);
        const std::map<std::string, std::string>& held = c.onProposer ? pair.b.received : pair.a.received;
        EXPECT_EQ(held.count(name), 1u) << c.label << ": the record crossed";
        pair.pulseUntil(58000);
        EXPECT_EQ(pair.a.rests + pair.b.rests, 0) << c.label;
        EXPECT_TRUE(pair.a.session.isAuthenticated() && pair.b.session.isAuthenticated()) << c.label;
        pair.pulseUntil(72000);
        EXPECT_TRUE(pair.a.session.isRested() && pair.b.session.isRested()) << c.label << ": quiet again";
        EXPECT_TRUE(pair.a.failures.empty() && pair.b.failures.empty()) << c.label;
    }
}

// An older version never says "rest" and takes it for a frame it does not
// know: the link stays awake with its keepalives, as between two such
// devices, and a channel that closes is a failure as ever.
TEST(LinkSessionRest, APeerThatNeverSaysRestIsNeverRestedAgainst) {
    Pair older(restless(), restless());
    older.open();
    older.a.sentKinds.clear();
    older.pulseUntil(120000);

    Pair pair(restingAfter(30000), restless());
    pair.open();
    pair.a.sentKinds.clear();
    pair.pulseUntil(120000);
    EXPECT_EQ(countOf(pair.a.sentKinds, "rest"), 1) << "said once, never answered";
    std::vector<std::string> besides = pair.a.sentKinds;
    std::erase(besides, "rest");
    EXPECT_EQ(besides, older.a.sentKinds) << "the keepalives of two older devices";
    EXPECT_EQ(pair.b.sentKinds, older.b.sentKinds);
    EXPECT_EQ(countOf(pair.b.sentKinds, "rest"), 0);
    EXPECT_EQ(pair.a.rests + pair.b.rests, 0);
    EXPECT_TRUE(pair.a.session.isAuthenticated() && pair.b.session.isAuthenticated());
    EXPECT_TRUE(pair.a.failures.empty() && pair.b.failures.empty());

    const std::string kClosed = "Canal direto encerrado. Aguardando reconexão.";
    pair.a.run(pair.a.session.channelLost(kClosed));
    EXPECT_EQ(pair.a.failures, std::vector<std::string>{kClosed});
    EXPECT_TRUE(pair.a.session.hasEnded());
}

// Resting, a record to send asks to meet again; the new connection carries
// it. A record the peer refused, unchanged, wakes nothing.
TEST(LinkSessionRest, ARestedLinkWakesForARecordToSendAndItCrosses) {
    struct Case {
        const char* label;
        bool onA;
    };
    for (const Case& c : {Case{"a record written on a", true}, Case{"a record written on b", false}}) {
        Pair pair(restingAfter(30000), restingAfter(30000));
        const std::string refused = recordName(3);
        pair.a.records[refused] = envelope("{oops");
        pair.b.refuse = [&](const std::string& name) -> std::exception_ptr {
            if (name != refused) return nullptr;
            return std::make_exception_ptr(app::Refusal("Registro inválido."));
        };
        pair.open();
        pair.pulseUntil(40000);
        ASSERT_TRUE(pair.a.session.isRested() && pair.b.session.isRested()) << c.label;
        pair.pulseUntil(100000);
        EXPECT_EQ(pair.a.wakes + pair.b.wakes, 0) << c.label << ": the refused record waits as it is";

        Side& writer = c.onA ? pair.a : pair.b;
        Side& reader = c.onA ? pair.b : pair.a;
        const std::string name = recordName(4);
        writer.records[name] = envelope("{\"while\":\"resting\"}");
        pair.pulseUntil(102000);
        EXPECT_EQ(writer.wakes, 1) << c.label;
        EXPECT_EQ(reader.wakes, 0) << c.label;
        pair.reconnect();
        EXPECT_EQ(reader.received[name], writer.records[name]) << c.label;
        EXPECT_EQ(writer.acknowledged[name], core::wifiFingerprint(writer.records[name])) << c.label;
        pair.pulseUntil(140000);
        EXPECT_TRUE(pair.a.session.isRested() && pair.b.session.isRested()) << c.label << ": and rests again";
        EXPECT_TRUE(pair.a.failures.empty() && pair.b.failures.empty()) << c.label;
    }
}

// A rested link cannot hear that its peer quit: now and then side "a"
// meets again, and the pair rests again once quiet.
TEST(LinkSessionRest, ARestedLinkMeetsAgainNowAndThenToSeeThePeerIsThere) {
    SessionTimings timings = restingAfter(30000);
    timings.restCheckMs = 300000;
    Pair pair(timings, timings);
    pair.open();
    pair.pulseUntil(40000);
    ASSERT_TRUE(pair.a.session.isRested() && pair.b.session.isRested());
    pair.pulseUntil(320000);
    EXPECT_EQ(pair.a.wakes + pair.b.wakes, 0) << "not yet";
    pair.pulseUntil(345000);
    EXPECT_EQ(pair.a.wakes, 1);
    EXPECT_EQ(pair.b.wakes, 0) << "one side is enough to meet";
    pair.reconnect();
    EXPECT_TRUE(pair.a.session.isAuthenticated() && pair.b.session.isAuthenticated());
    pair.pulseUntil(400000);
    EXPECT_TRUE(pair.a.session.isRested() && pair.b.session.isRested()) << "and rests again";
    EXPECT_TRUE(pair.a.failures.empty() && pair.b.failures.empty());
}

// Resting, neither side hears the other quit: the side left alone meets
// again (and so no longer reads as up to date) within the check, side "b"
// only after the slack in which a live side "a" would have met it.
TEST(LinkSessionRest, ASideWhoseRestedPeerQuitMeetsAgainWithinTheCheck) {
    SessionTimings timings = restingAfter(30000);
    timings.restCheckMs = 300000;
    timings.restCheckSlackMs = 30000;
    struct Case {
        const char* label;
        bool aQuits;
        std::int64_t after; // from its own rest
    };
    for (const Case& c : {Case{"a quits, b is left", true, 330000}, Case{"b quits, a is left", false, 300000}}) {
        Pair pair(timings, timings);
        pair.open();
        pair.pulseUntil(40000);
        ASSERT_TRUE(pair.a.session.isRested() && pair.b.session.isRested()) << c.label;
        Side& left = c.aQuits ? pair.b : pair.a;
        for (std::int64_t t = 42000; t <= 400000; t += 2000) {
            pair.now = t;
            left.run(left.session.tick());
        }
        EXPECT_EQ(left.wakes, 1) << c.label << ": one meeting, then the owner's fresh session waits";
        EXPECT_GE(left.wokeAt - left.restedAt, c.after) << c.label;
        EXPECT_LT(left.wokeAt - left.restedAt, c.after + 2000) << c.label << ": at the first pulse past it";
        EXPECT_TRUE(left.failures.empty()) << c.label;
    }
}

// A "rest" that opens before the peer answered this side's hello (sealed by
// a device that skipped its answer) is dropped like any other frame there.
TEST(LinkSessionRest, ARestBeforeAuthenticationIsIgnored) {
    std::int64_t now = 0;
    SessionTimings timings = restingAfter(1);
    Side a('a', kDeviceA, now, timings);
    a.run(a.session.opened());
    FrameCipher rogue(kLink, 'b');
    const core::Json own = rogue.open(core::parseJson(a.takeOutbox().at(0)));
    rogue.setPeerNonce(core::requireString(own, "nonce"));
    a.run(a.session.received(frameText(rogue.seal({{"kind", "hello"},
                                                  {"edition", "vehicles"},
                                                  {"usage", "commercial"},
                                                  {"device", kDeviceB},
                                                  {"nonce", rogue.ownNonce()}}))));
    a.run(a.session.received(frameText(rogue.seal({{"kind", "idle"}}))));
    a.run(a.session.received(frameText(rogue.seal({{"kind", "rest"}}))));
    for (now = 2000; now <= 20000; now += 2000) a.run(a.session.tick());
    EXPECT_EQ(a.rests, 0);
    EXPECT_FALSE(a.session.isResting());
    EXPECT_FALSE(a.session.isAuthenticated());
    EXPECT_TRUE(a.failures.empty());
    EXPECT_EQ(countOf(a.logs, "Mensagem não aplicada: IgnoredFrame. (nao-autenticado)"), 2);
}

TEST(LinkSession, TheRetryDelaysDoubleToThirtySecondsAndStartOverAfterAuthentication) {
    int jitter = 0;
    Backoff backoff([&] { return jitter; });
    struct Step {
        int jitter;
        std::int64_t delay;
    };
    const std::vector<Step> steps = {{0, 4000}, {2, 10000}, {1, 17000}, {0, 30000}, {2, 32000}, {0, 30000}};
    for (const Step& step : steps) {
        jitter = step.jitter;
        EXPECT_EQ(backoff.nextDelayMs(), step.delay);
    }
    backoff.reset();
    jitter = 0;
    EXPECT_EQ(backoff.nextDelayMs(), 4000);
}

} // namespace
