/*
 * Makes data on a pool thread and posts a call that hands it to a QObject living on the UI thread.
 * The call runs there once events are processed, or is destroyed unrun if the receiver goes first.
 */
#include "app/store/ui/thread_handoff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "support/qt_app.h"

namespace app {
namespace {

// Under ThreadSanitizer (scripts/test --tsan) these also prove the hand-off
// is seen: what the worker made is read and freed on the UI thread.
TEST(ThreadHandoff, WhatAWorkerMadeReachesTheReceiversThreadWhole) {
    QApplication& qt = qtApp();
    (void)qt;
    QObject receiver;
    const QThread* ui = QThread::currentThread();
    std::vector<std::string> seen;
    const QThread* ranOn = nullptr;
    const QThread* workedOn = nullptr;
    startOnPool([&] {
        workedOn = QThread::currentThread();
        auto made = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < 100; ++i) made->push_back("linha " + std::to_string(i));
        // The copied pointer keeps the vector alive after the worker's closure ends.
        postTo(&receiver, [&, made] {
            ranOn = QThread::currentThread();
            seen = *made;
        });
    });
    // Polling needs no lock: the posted call fills the vector on this same thread, while the wait
    // processes events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_NE(workedOn, ui);
    EXPECT_EQ(ranOn, ui);
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen.back(), "linha 99");
}

TEST(ThreadHandoff, ACallWhoseReceiverWentIsDroppedUncalledWithWhatItHeld) {
    QApplication& qt = qtApp();
    (void)qt;
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    bool called = false;
    {
        QObject receiver;
        // Moved, not copied: a reference left in the test would keep the weak pointer from ever
        // expiring.
        startOnPool([&receiver, &called, held = std::move(held)] {
            postTo(&receiver, [&called, held] { called = *held == 7; });
        });
        // Waits while the receiver still lives and without processing events, so the call is
        // queued but not run when the scope ends.
        QThreadPool::globalInstance()->waitForDone();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(watch.expired()) << "the call went with its receiver, and what it held with it";
}

} // namespace
} // namespace app
