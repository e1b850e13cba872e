/*
 * Starts requests on a LatestWork from the UI thread and checks which outcome comes back to it.
 * Work runs on a pool thread, and its result or exception waits in the event queue until the UI
 * thread processes events. A request that was superseded, dropped or orphaned reaches neither
 * callback. Where order matters, a latch holds a worker back until the test has made its move, so
 * the outcome does not hang on thread timing.
 */
#include "app/store/ui/latest_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "support/latch.h"
#include "support/qt_app.h"

namespace app {
namespace {

class LatestWorkTest : public ::testing::Test {
protected:
    QApplication& qt = qtApp();
    // Every worker has ended and what it posted has been handed out.
    static void drain() {
        // The order matters: a worker posts its outcome before it ends, so once the pool is idle
        // everything is queued and one pass delivers it. The other way round, a late post would
        // stay undelivered.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    void TearDown() override { drain(); }
};

TEST_F(LatestWorkTest, OnlyTheNewestRequestIsApplied) {
    LatestWork latest;
    QSignalSpy settled(&latest, &LatestWork::settled);
    const QThread* ui = QThread::currentThread();
    std::vector<std::string> applied;
    std::vector<const QThread*> applyThreads;
    // What a worker touches is shared and captured by value, because a failed ASSERT leaves the
    // test while the worker may still run. Plain locals are captured by reference only in the
    // callbacks.
    auto workThread = std::make_shared<std::atomic<const QThread*>>(nullptr);
    auto firstDone = std::make_shared<std::atomic<bool>>(false);
    auto latch = std::make_shared<Latch>();

    latest.start([latch, firstDone] {
        latch->wait();
        *firstDone = true;
        return std::string("older");
    }, [&](std::string result) { applied.push_back(result); });
    latest.start([workThread] {
        *workThread = QThread::currentThread();
        return std::string("newer");
    }, [&](std::string result) {
        applied.push_back(result);
        applyThreads.push_back(QThread::currentThread());
    });
    // Holds even if the newer work has already finished: its result cannot be applied before the
    // event loop turns.
    EXPECT_TRUE(latest.running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !applied.empty(); }, 5000));
    EXPECT_EQ(applied, std::vector<std::string>{"newer"});
    EXPECT_FALSE(*firstDone) << "the newer result came first";
    EXPECT_FALSE(latest.running());
    EXPECT_EQ(settled.count(), 1);
    EXPECT_NE(workThread->load(), ui) << "the work runs off the UI thread";
    EXPECT_EQ(applyThreads, std::vector<const QThread*>{ui}) << "the result is applied on the UI thread";

    // The older result arrives after the newer one and is dropped.
    latch->open();
    // Without draining, the checks below could pass merely because the older result had not
    // arrived yet.
    drain();
    EXPECT_TRUE(*firstDone);
    EXPECT_FALSE(latch->openedByGuard());
    EXPECT_EQ(applied, std::vector<std::string>{"newer"});
    EXPECT_EQ(settled.count(), 1);
}

TEST_F(LatestWorkTest, AnApplyMayStartTheNextRequest) {
    LatestWork latest;
    std::vector<int> applied;
    std::function<void(int)> apply = [&](int n) {
        applied.push_back(n);
        // Starts from inside the callback that delivers the previous result: 1 starts work giving
        // 2, 2 gives 3, and 3 starts nothing. The end of the outer request must not clear the one
        // just begun.
        if (n < 3) latest.start([n] { return n + 1; }, apply);
    };
    latest.start([] { return 1; }, apply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() == 3; }, 5000));
    EXPECT_EQ(applied, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(latest.running());
}

TEST_F(LatestWorkTest, AFailureOfTheNewestReachesTheErrorCallbackOnTheUiThread) {
    struct Case {
        const char* name;
        std::function<int()> work;
        std::string shown;
    };
    // The int is not a std::exception, so it takes the catch-all branch below and is recorded as
    // "other".
    const std::vector<Case> cases = {
        {"standard exception", []() -> int { throw std::runtime_error("disk"); }, "disk"},
        {"anything thrown", []() -> int { throw 7; }, "other"},
    };
    const QThread* ui = QThread::currentThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LatestWork latest;
        QSignalSpy settled(&latest, &LatestWork::settled);
        bool applied = false;
        std::vector<std::string> failures;
        const QThread* failedOn = nullptr;
        latest.start(c.work, [&](int) { applied = true; }, [&](std::exception_ptr failure) {
            failedOn = QThread::currentThread();
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures.emplace_back(e.what());
            } catch (...) {
                failures.emplace_back("other");
            }
        });
        // Waits for the request to end, not for a failure, so a callback that was never called
        // shows up in the checks below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !latest.running(); }, 5000));
        EXPECT_EQ(failures, std::vector<std::string>{c.shown});
        EXPECT_EQ(failedOn, ui);
        EXPECT_FALSE(applied);
        EXPECT_EQ(settled.count(), 1);
    }
}

TEST_F(LatestWorkTest, TheFailureOfASupersededRequestIsDroppedToo) {
    LatestWork latest;
    auto latch = std::make_shared<Latch>();
    int failures = 0;
    std::vector<int> applied;
    // The return type is spelled out because a body that only throws would deduce void.
    latest.start([latch]() -> int {
        latch->wait();
        throw std::runtime_error("stale");
    }, [&](int n) { applied.push_back(n); }, [&](std::exception_ptr) { ++failures; });
    latest.start([] { return 2; }, [&](int n) { applied.push_back(n); }, [&](std::exception_ptr) { ++failures; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !applied.empty(); }, 5000));
    // Opened only after the newer result was applied, so the throw comes from a request already
    // superseded.
    latch->open();
    drain();
    EXPECT_EQ(applied, std::vector<int>{2});
    EXPECT_EQ(failures, 0);
}

TEST_F(LatestWorkTest, DroppedRequestsHandNothingOver) {
    LatestWork latest;
    QSignalSpy settled(&latest, &LatestWork::settled);
    auto latch = std::make_shared<Latch>();
    bool handed = false;
    latest.start([latch] {
        latch->wait();
        return 1;
    }, [&](int) { handed = true; }, [&](std::exception_ptr) { handed = true; });
    // The request stops counting as running at once, though its worker is still held by the latch.
    // Dropping is not settling, hence the count of 0 below.
    latest.drop();
    EXPECT_FALSE(latest.running());
    latch->open();
    drain();
    EXPECT_FALSE(handed);
    EXPECT_EQ(settled.count(), 0);
}

TEST_F(LatestWorkTest, DestroyingTheOwnerWhileItsWorkRunsNeitherWaitsNorApplies) {
    auto latch = std::make_shared<Latch>();
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    bool handed = false;
    auto latest = std::make_unique<LatestWork>();
    latest->start([latch, started, finished] {
        *started = true;
        latch->wait();
        *finished = true;
        return std::vector<int>(1000, 1);
    }, [&](std::vector<int>) { handed = true; }, [&](std::exception_ptr) { handed = true; });
    // The work must be under way before the owner goes; otherwise this would only test a request
    // that had not begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->load(); }, 5000));
    latest.reset();
    // The latch is still closed here, so reset() returned while the worker was blocked.
    EXPECT_FALSE(*finished) << "the owner's end waited for its work";
    EXPECT_FALSE(latch->openedByGuard());
    latch->open();
    drain();
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(handed);
}

TEST_F(LatestWorkTest, AResultPostedBeforeTheOwnerWentIsNotApplied) {
    bool handed = false;
    auto latest = std::make_unique<LatestWork>();
    latest->start([] { return 1; }, [&](int) { handed = true; });
    // The result is on its way to the UI thread, not yet handed over.
    QThreadPool::globalInstance()->waitForDone();
    // The worker has ended, but no events were processed since start(), so the request still
    // counts as running.
    EXPECT_TRUE(latest->running());
    latest.reset();
    // Gives the queued result its chance to be delivered; it must find its owner gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(handed);
}

} // namespace
} // namespace app
