// The engine's store worker: calls run off the calling thread one after
// another, answers come back in the same order, an answer for an owner that
// is gone is dropped, and stopping waits for what was queued.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/ui/store_worker.h"
#include "support/qt_app.h"
#include "sync_test_support.h"

namespace {

using app::sync::StoreOutcome;
using app::sync::StoreWorker;
using namespace sync_test;

TEST(StoreWorker, RunsInOrderOffThisThreadAndAnswersInOrder) {
    qtApp();
    Folder folder;
    app::Ledger ledger(folder.root);
    StoreWorker worker(ledger);
    const auto caller = std::this_thread::get_id();
    std::vector<int> ran;
    std::vector<int> answered;
    std::atomic<bool> offThread{true};
    QObject owner;
    for (int i = 0; i < 50; ++i) {
        worker.run<int>(
            &owner,
            [&, i](app::Ledger&) {
                if (std::this_thread::get_id() == caller) offThread = false;
                // A slow first call, so the others queue up behind it.
                if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ran.push_back(i);
                return i;
            },
            [&](StoreOutcome<int> outcome) { answered.push_back(outcome.get()); });
    }
    // Queued behind the fifty; the caller waits for it.
    EXPECT_EQ(worker.call<std::size_t>([&](app::Ledger&) { return ran.size(); }), 50u);
    ASSERT_TRUE(waitFor([&] { return answered.size() == 50; }, 5000));
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[i] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(answered, expected);
    EXPECT_TRUE(offThread);
}

TEST(StoreWorker, FailuresComeBackGoneOwnersHearNothingAndStopWaits) {
    qtApp();
    Folder folder;
    app::Ledger ledger(folder.root);
    StoreWorker worker(ledger);
    std::string failure;
    QObject owner;
    worker.run<bool>(
        &owner, [](app::Ledger&) -> bool { throw std::runtime_error("disk"); },
        [&](StoreOutcome<bool> outcome) {
            try {
                outcome.get();
            } catch (const std::runtime_error& error) {
                failure = error.what();
            }
        });
    bool heard = false;
    {
        QObject gone;
        worker.run<bool>(&gone, [](app::Ledger&) { return true; }, [&](StoreOutcome<bool>) { heard = true; });
    }
    std::atomic<bool> finished{false};
    worker.post([&](app::Ledger&) {
        // A slow last call: a stop that did not wait would find it unfinished.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    worker.stop();
    EXPECT_TRUE(finished) << "stop waits for the queue";
    // The answers come in order: once the failure is heard, the one for the
    // gone owner has been delivered or dropped too.
    waitFor([&] { return !failure.empty(); }, 5000);
    drainEvents();
    EXPECT_EQ(failure, "disk");
    EXPECT_FALSE(heard);
}

// The engine's owner opens its data again after a restore and assigns the
// new ledger over the one the worker was made from, possibly while a call
// runs there: the worker keeps the folder it was given, untouched by that.
TEST(StoreWorker, KeepsItsLedgerWhenTheOwnersIsReassignedMidCall) {
    qtApp();
    Folder folder;
    Folder other;
    app::Ledger ledger(folder.root);
    StoreWorker worker(ledger);
    std::promise<void> started;
    std::promise<void> reassigned;
    std::shared_future<void> reassignedDone = reassigned.get_future().share();
    std::filesystem::path seen;
    bool answered = false;
    QObject owner;
    worker.run<std::filesystem::path>(
        &owner,
        [&started, reassignedDone](app::Ledger& inCall) {
            started.set_value();
            reassignedDone.wait();
            return inCall.root();
        },
        [&](StoreOutcome<std::filesystem::path> outcome) {
            seen = outcome.get();
            answered = true;
        });
    started.get_future().wait();
    ledger = app::Ledger(other.root);
    reassigned.set_value();
    ASSERT_TRUE(waitFor([&] { return answered; }, 5000));
    EXPECT_EQ(seen, folder.root);
    EXPECT_EQ(worker.call<std::filesystem::path>([](app::Ledger& later) { return later.root(); }), folder.root);
}

} // namespace
