// Two WebRTC data channels in one process, negotiated by handing each
// other's offer, answer and candidates across as the relay would: they
// open on 127.0.0.1, carry text both ways in order, refuse a message over
// 65,536 bytes without closing, agree on the binding of the connection,
// and one side's close reaches the other.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/sync/ui/webrtc_channel.h"
#include "support/qt_app.h"
#include "sync_test_support.h"

namespace {

using app::sync::WebRtcChannel;

using sync_test::waitFor;

// One end with what it received and saw.
struct End {
    WebRtcChannel channel;
    std::vector<QString> received;
    bool opened = false;
    bool closed = false;
    std::vector<QString> states;
    End() {
        QObject::connect(&channel, &WebRtcChannel::stateChanged, [this](const QString& state) { states.push_back(state); });
        QObject::connect(&channel, &WebRtcChannel::message, [this](const QString& text) { received.push_back(text); });
        QObject::connect(&channel, &WebRtcChannel::opened, [this] { opened = true; });
        QObject::connect(&channel, &WebRtcChannel::closed, [this] { closed = true; });
    }
};

// The offerer's and the answerer's descriptions and candidates cross as
// the relay carries them; candidates wait for the description they follow.
void negotiate(End& a, End& b) {
    struct Candidate {
        QString text, mid;
        int index;
    };
    auto toB = std::make_shared<std::vector<Candidate>>();
    auto bReady = std::make_shared<bool>(false);
    QObject::connect(&a.channel, &WebRtcChannel::described, [&b, toB, bReady](const QString& type, const QString& sdp) {
        ASSERT_EQ(type, "offer");
        b.channel.takeOffer(sdp);
        *bReady = true;
        for (const Candidate& c : *toB) b.channel.addRemoteCandidate(c.text, c.mid, c.index);
    });
    QObject::connect(&a.channel, &WebRtcChannel::candidateFound, [&b, toB, bReady](const QString& c, const QString& mid, int i) {
        if (*bReady) b.channel.addRemoteCandidate(c, mid, i);
        else toB->push_back({c, mid, i});
    });
    QObject::connect(&b.channel, &WebRtcChannel::described, [&a](const QString& type, const QString& sdp) {
        ASSERT_EQ(type, "answer");
        a.channel.takeAnswer(sdp);
    });
    QObject::connect(&b.channel, &WebRtcChannel::candidateFound,
                     [&a](const QString& c, const QString& mid, int i) { a.channel.addRemoteCandidate(c, mid, i); });
    a.channel.offer();
}

TEST(WebRtcChannel, OpensCarriesTextBothWaysAndRefusesOversizedMessages) {
    qtApp();
    ASSERT_TRUE(app::sync::webRtcAvailable());
    End a;
    End b;
    negotiate(a, b);
    ASSERT_TRUE(waitFor([&] { return a.opened && b.opened; }, 20000));
    EXPECT_TRUE(a.channel.isOpen());
    // The connection states come over for the log.
    ASSERT_TRUE(waitFor([&] { return !a.states.empty() && !b.states.empty(); }, 5000));
    EXPECT_TRUE(std::find(b.states.begin(), b.states.end(), "connected") != b.states.end()) << b.states.size();

    // Both ends see the same two certificates, the offerer's first.
    EXPECT_FALSE(a.channel.binding().empty());
    EXPECT_EQ(a.channel.binding(), b.channel.binding());
    EXPECT_EQ(a.channel.binding().rfind("sha-256 ", 0), 0u) << a.channel.binding();

    const QString largest(int(WebRtcChannel::kMaxMessageBytes), QChar('x'));
    const QString nonAscii = QStringLiteral("Água e 車検 ✓");
    ASSERT_TRUE(a.channel.send(QStringLiteral("first")));
    ASSERT_TRUE(a.channel.send(largest));
    // One byte over, counted in UTF-8: two-byte letters push it past.
    EXPECT_FALSE(a.channel.send(largest + "x"));
    EXPECT_FALSE(a.channel.send(QString(int(WebRtcChannel::kMaxMessageBytes / 2) + 1, QChar(0x00E1))));
    ASSERT_TRUE(a.channel.send(nonAscii));
    ASSERT_TRUE(b.channel.send(QStringLiteral("back")));
    ASSERT_TRUE(waitFor([&] { return a.received.size() == 1 && b.received.size() == 3; }, 10000)) << b.received.size();
    EXPECT_EQ(b.received[0], "first");
    EXPECT_EQ(b.received[1], largest);
    EXPECT_EQ(b.received[2], nonAscii);
    EXPECT_EQ(a.received[0], "back");
    EXPECT_TRUE(a.channel.isOpen());
    EXPECT_TRUE(b.channel.isOpen());
}

TEST(WebRtcChannel, ClosingOneSideIsNoticedByTheOther) {
    qtApp();
    End a;
    End b;
    negotiate(a, b);
    ASSERT_TRUE(waitFor([&] { return a.opened && b.opened; }, 20000));
    b.channel.close();
    EXPECT_FALSE(b.channel.isOpen());
    EXPECT_FALSE(b.channel.send(QStringLiteral("after close")));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitFor([&] { return a.closed; }, 10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(a.channel.isOpen());
    // The side that closed reports nothing of its own close.
    EXPECT_FALSE(b.closed);
}

// Megabytes still queued for a peer that went away: closing this side must
// leave this thread running (its stop once waited on the element's stream,
// held by a send that never drains, and the whole program stood still).
TEST(WebRtcChannel, ClosingWithMegabytesQueuedForAGonePeerLeavesThisThreadRunning) {
    qtApp();
    End a;
    auto b = std::make_unique<End>();
    negotiate(a, *b);
    ASSERT_TRUE(waitFor([&] { return a.opened && b->opened; }, 20000));
    const QString piece(int(WebRtcChannel::kMaxMessageBytes), QChar('x'));
    for (int i = 0; i < 320; ++i) ASSERT_TRUE(a.channel.send(piece)) << i;
    // b goes (its pipeline stops a moment after its close) while a still
    // has most of it to send; a's close is not waited for, it queues behind.
    b.reset();
    waitFor([] { return false; }, 1500);
    a.channel.close();
    // Past the stop of a's pipeline (a moment after the close), timers on
    // this thread still fire.
    int beats = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(100);
    EXPECT_TRUE(waitFor([&] { return beats >= 10; }, 20000)) << beats;
}

TEST(WebRtcChannel, AnUnreadableDescriptionIsRefused) {
    qtApp();
    End b;
    EXPECT_ANY_THROW(b.channel.takeOffer(QStringLiteral("tolvek-direct-1 token=00")));
}

} // namespace
