/*
 * Checks two sources of timers used through the same make, start, stop and isActive calls: one
 * driven by the real Qt event loop, the other by a manual clock that moves when advance is called.
 * The event loop test has to wait and allow for coarse timing, while the manual tests can name the
 * exact millisecond of a firing.
 */
#include "app/shell/ui/timer_source.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "support/manual_timers.h"
#include "support/qt_app.h"

namespace {

using std::chrono::milliseconds;

TEST(EventLoopTimers, FireAfterTheIntervalOnceOrUntilStopped) {
    qtApp();
    int once = 0;
    auto single = app::eventLoopTimers().make(milliseconds(40), true, [&once] { ++once; });
    EXPECT_FALSE(single->isActive()) << "made stopped";
    QElapsedTimer clock;
    clock.start();
    single->start();
    EXPECT_TRUE(single->isActive());
    // qWaitFor keeps the event loop turning, without which the timer could not fire; 5000 ms is
    // only a ceiling for slow machines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return once == 1; }, 5000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 38);
    EXPECT_FALSE(single->isActive());

    int ticks = 0;
    auto repeating = app::eventLoopTimers().make(milliseconds(5), false, [&ticks] { ++ticks; });
    repeating->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    EXPECT_TRUE(repeating->isActive());
    repeating->stop();
    EXPECT_FALSE(repeating->isActive());
    const int stoppedAt = ticks;
    drainEvents();
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(ManualTimers, FireInDeadlineOrderOnlyAsTheClockMoves) {
    ManualTimers timers;
    std::vector<std::string> fired;
    auto late = timers.make(milliseconds(300), true, [&] { fired.push_back("late"); });
    auto early = timers.make(milliseconds(100), true, [&] { fired.push_back("early"); });
    auto poll = timers.make(milliseconds(120), false, [&] { fired.push_back("poll"); });
    late->start();
    early->start();
    poll->start();
    EXPECT_EQ(timers.running(), 3);
    timers.advance(milliseconds(99));
    EXPECT_TRUE(fired.empty());
    timers.advance(milliseconds(1));
    EXPECT_EQ(fired, (std::vector<std::string>{"early"}));
    // The clock goes from 100 to 360. poll falls due at 120, 240 and 360 and late at 300, which
    // gives the order below; a deadline equal to the new time counts as reached.
    timers.advance(milliseconds(260));
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "poll", "poll", "late", "poll"}));
    EXPECT_FALSE(late->isActive());
    EXPECT_TRUE(poll->isActive());
    EXPECT_EQ(timers.running(), 1);
}

TEST(ManualTimers, ARestartCountsFromNowAndAStoppedOrGoneTimerNeverFires) {
    ManualTimers timers;
    int saves = 0;
    auto pause = timers.make(milliseconds(350), true, [&saves] { ++saves; });
    pause->start();
    timers.advance(milliseconds(300));
    // Restarting at 300 moves the deadline to 300 + 350 = 650, so 649 stays quiet and 650 fires.
    pause->start();
    timers.advance(milliseconds(349));
    EXPECT_EQ(saves, 0) << "the restart moved the deadline";
    timers.advance(milliseconds(1));
    EXPECT_EQ(saves, 1);

    pause->start();
    pause->stop();
    timers.advance(milliseconds(1000));
    EXPECT_EQ(saves, 1);

    pause->start();
    // Destroying a timer while it runs must also take it off the running count.
    pause.reset();
    timers.advance(milliseconds(1000));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(timers.running(), 0);

    // A callback may stop or delete its own timer, or restart it.
    std::unique_ptr<app::Timer> self;
    int runs = 0;
    // The lambda holds self by reference and destroys the timer from inside its own third run, at
    // 30 ms. advance still has 70 ms to go and must not touch that timer again.
    self = timers.make(milliseconds(10), false, [&] {
        if (++runs == 3) self.reset();
    });
    self->start();
    timers.advance(milliseconds(100));
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(self);
}

} // namespace
