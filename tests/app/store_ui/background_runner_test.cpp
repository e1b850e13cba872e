/*
 * Checks the runner that carries store work to a worker thread and brings its outcome back to the
 * UI thread. Work given to it runs on the worker and returns a function, which the runner then
 * calls on the UI thread before asking for a refresh or a patch of the books. The runner stays
 * busy until the shown callback it handed out is called, and meanwhile refuses a second action.
 * The tests keep that callback in pendingShown and call it themselves, so they can look at the
 * state in between. Outcomes arrive through the event loop, so a test has to turn it while
 * waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include <QFutureWatcher>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "core/errors.h"
#include "support/data_root.h"
#include "support/held_store.h"
#include "support/qt_app.h"

namespace app {
namespace {

class BackgroundRunnerTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The application therefore exists
    // before the runner, and the runner goes before the ledger, the events and pendingShown that
    // its callbacks use.
    QApplication& qt = qtApp();
    TempDataRoot root{"runner"};
    std::optional<Ledger> ledger{Ledger::open()};
    // What happened, in order, as the UI thread saw it.
    std::vector<std::string> events;
    // The refresh of the books; it ends when the test says so.
    std::function<void()> pendingShown;
    // Neither callback shows anything; they record what was asked for. A refresh stays open until
    // the test calls pendingShown, which is what keeps the runner busy.
    BackgroundRunner runner{ledger,
                            [this](std::function<void()> shown) {
                                events.push_back("refresh");
                                pendingShown = std::move(shown);
                            },
                            [this](const std::string& message) { events.push_back("notice " + message); }};

    // Turns the event loop while it waits, for at most five seconds, and returns false if the
    // condition has not come true. Sleeping instead would hold back the very events that deliver a
    // worker's outcome.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
};

TEST_F(BackgroundRunnerTest, BusyLastsUntilTheRefreshedBooksAreShown) {
    const QThread* ui = QThread::currentThread();
    // Shared and captured by value, so the worker's closure owns the slot it writes to even if an
    // assertion ends the test early.
    auto workerThread = std::make_shared<const QThread*>(nullptr);
    ASSERT_TRUE(runner.run(nullptr, [this, workerThread](Ledger& store) -> std::function<void()> {
        *workerThread = QThread::currentThread();
        store.addContact(Contact{"Oficina Sul", true, std::nullopt});
        return [this] { events.push_back("applied"); };
    }, "falhou"));
    EXPECT_TRUE(runner.busy());
    // The refresh request marks that the worker's part and the applying are both over, so the
    // thread and the events can be read from here on.
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(pendingShown); }));
    EXPECT_NE(*workerThread, ui) << "the store is written off the UI thread";
    EXPECT_EQ(events, (std::vector<std::string>{"applied", "refresh"}));
    EXPECT_TRUE(runner.busy()) << "busy until the refreshed books are shown";
    EXPECT_FALSE(runner.run(nullptr, [](Ledger&) -> std::function<void()> { return {}; }, "x"))
        << "a second action waits for the refresh of the first";
    // Stands for the books having been shown. The runner becomes free within this call, with no
    // turn of the event loop.
    pendingShown();
    EXPECT_FALSE(runner.busy());
    EXPECT_EQ(ledger->readContacts().size(), 1u);
}

TEST_F(BackgroundRunnerTest, FailuresAreShownAndSkipTheRefresh) {
    struct Case {
        const char* name;
        std::function<void()> work;  // on the worker
        std::function<void()> apply; // on the UI thread
        std::string shown;
    };
    // Only a refusal is shown in its own words. A format error or another exception gives the
    // caller's general text, "falhou". In the last case the work succeeds and the applying throws,
    // which counts as a failure too and asks for no refresh.
    const std::vector<Case> cases = {
        {"refusal", [] { throw Refusal("Confira a conta e sua data inicial."); }, {},
         "notice Confira a conta e sua data inicial."},
        {"format error of a record", [] { throw core::FormatException("Invalid UTF-8 text in record x"); }, {},
         "notice falhou"},
        {"other failure", [] { throw std::runtime_error("disk"); }, {}, "notice falhou"},
        {"refusal while applying", [] {}, [] { throw core::FileSystemException("write failed", "/x"); },
         "notice falhou"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The case is captured by copy, so the worker does not depend on the loop's variable. When
        // work throws, the return is not reached and nothing is applied.
        ASSERT_TRUE(runner.run(nullptr, [c](Ledger&) -> std::function<void()> {
            c.work();
            return c.apply;
        }, "falhou"));
        ASSERT_TRUE(waitFor([&] { return !runner.busy(); }));
        EXPECT_EQ(events, (std::vector<std::string>{c.shown}));
    }
    // A caller's own failure display replaces the default notice.
    events.clear();
    // With a display of its own the caller gets the same text the notice would have had, and the
    // default notice stays silent.
    std::string own;
    runner.run(nullptr, [](Ledger&) -> std::function<void()> { throw std::runtime_error("x"); }, "falhou",
               [&own](const std::string& message) { own = message; });
    ASSERT_TRUE(waitFor([&] { return !runner.busy(); }));
    EXPECT_EQ(own, "falhou");
    EXPECT_TRUE(events.empty());
}

TEST_F(BackgroundRunnerTest, NothingIsAppliedForAnOwnerThatIsGone) {
    auto owner = std::make_unique<QObject>();
    bool failedShown = false;
    ASSERT_TRUE(runner.run(owner.get(), [this](Ledger&) -> std::function<void()> {
        return [this] { events.push_back("applied"); };
    }, "falhou"));
    // The first action has not been reported yet, so this one is turned away by its return value
    // and its work is not queued.
    ASSERT_TRUE(runner.run(nullptr, [](Ledger&) -> std::function<void()> { return {}; }, "x") == false);
    // The event loop has not turned since the action began, so the owner is surely gone before the
    // outcome can be applied, however fast the worker was.
    owner.reset();
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(pendingShown); }));
    // The write itself took place, so the refresh is still due; what is dropped is the part that
    // would touch the owner.
    EXPECT_EQ(events, (std::vector<std::string>{"refresh"})) << "the books are still read again";
    pendingShown();
    pendingShown = {};

    // The same for a failure: a display that belongs to an owner which is gone is not called, yet
    // the runner becomes free.
    owner = std::make_unique<QObject>();
    ASSERT_TRUE(runner.run(owner.get(), [](Ledger&) -> std::function<void()> { throw std::runtime_error("x"); },
                           "falhou", [&failedShown](const std::string&) { failedShown = true; }));
    owner.reset();
    ASSERT_TRUE(waitFor([&] { return !runner.busy(); }));
    EXPECT_FALSE(failedShown);
}

TEST_F(BackgroundRunnerTest, ATaskOfSeveralStepsHoldsBusyUntilItEnds) {
    const QThread* ui = QThread::currentThread();
    // The steps add to this list without a lock. The second step is started from the UI part of
    // the first, so the two do not overlap, and the list is read after both are done.
    auto threads = std::make_shared<std::vector<const QThread*>>();
    std::shared_ptr<RunnerTask> task = runner.start(nullptr, "falhou");
    ASSERT_TRUE(task);
    EXPECT_FALSE(runner.start(nullptr, "x")) << "one action at a time";
    // The step's closure refers to the task weakly. A shared pointer held there could keep the
    // task alive through its own step, and it would not end by itself.
    std::weak_ptr<RunnerTask> watched = task;
    bool between = false;
    task->step([&, threads](Ledger& store) -> std::function<void()> {
        threads->push_back(QThread::currentThread());
        store.addContact(Contact{"Oficina Sul", true, std::nullopt});
        return [&, threads] {
            // A dialog would come here; the runner stays busy meanwhile.
            between = runner.busy() && !runner.run(nullptr, [](Ledger&) -> std::function<void()> { return {}; }, "x");
            if (auto self = watched.lock()) {
                // The next step is started from the UI part of the previous one. As the last step,
                // it is followed by the refresh the test waits for.
                self->last([threads](Ledger& store) -> std::function<void()> {
                    threads->push_back(QThread::currentThread());
                    store.addContact(Contact{"Padaria Norte", true, std::nullopt});
                    return {};
                }, true);
            }
        };
    });
    // The test gives up its own reference while the step is under way. The task lives on through
    // it, otherwise the weak pointer would be empty above and the second contact would be missing.
    task.reset();
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(pendingShown); }));
    EXPECT_TRUE(between);
    ASSERT_EQ(threads->size(), 2u);
    for (const QThread* thread : *threads) EXPECT_NE(thread, ui);
    EXPECT_TRUE(runner.busy()) << "busy until the refreshed books are shown";
    pendingShown();
    EXPECT_FALSE(runner.busy());
    EXPECT_EQ(ledger->readContacts().size(), 2u);
}

TEST_F(BackgroundRunnerTest, ATaskEndsOnAFailureOrWhenNothingKeepsIt) {
    // A failing step shows its message and what would follow never runs.
    bool followed = false;
    std::shared_ptr<RunnerTask> task = runner.start(nullptr, "falhou");
    ASSERT_TRUE(task);
    task->step([&followed](Ledger&) -> std::function<void()> {
        // The exception leaves the step before it can return its UI part, so followed has to stay
        // false.
        throw Refusal("Confira o arquivo.");
        return [&followed] { followed = true; };
    });
    task.reset();
    ASSERT_TRUE(waitFor([&] { return !runner.busy(); }));
    EXPECT_FALSE(followed);
    EXPECT_EQ(events, (std::vector<std::string>{"notice Confira o arquivo."}));

    // A task left without end (its dialog was cancelled) ends by itself.
    events.clear();
    task = runner.start(nullptr, "falhou");
    ASSERT_TRUE(task);
    // The UI part neither starts another step nor ends the task. With the test's reference dropped
    // as well, nothing holds the task afterwards, and its going frees the runner without a
    // refresh.
    task->step([](Ledger&) -> std::function<void()> { return [] {}; });
    task.reset();
    ASSERT_TRUE(waitFor([&] { return !runner.busy(); }));
    EXPECT_TRUE(events.empty());
    // The task returned here is a temporary that nobody keeps, so it goes at the end of this
    // statement.
    EXPECT_TRUE(runner.start(nullptr, "x")) << "free again";
}

TEST_F(BackgroundRunnerTest, WhenFreeWaitsForTheRunningAction) {
    int calls = 0;
    // Runs inside the call when the runner is free, so a caller cannot rely on it coming later.
    runner.whenFree(nullptr, [&calls] { ++calls; });
    EXPECT_EQ(calls, 1) << "at once while nothing runs";

    std::shared_ptr<RunnerTask> task = runner.start(nullptr, "x");
    ASSERT_TRUE(task);
    runner.whenFree(nullptr, [&calls] { ++calls; });
    auto owner = std::make_unique<QObject>();
    // Adds 100 so that a wrong call would show in the sum: calls would reach 102 instead of 2.
    runner.whenFree(owner.get(), [&calls] { calls += 100; });
    owner.reset();
    EXPECT_EQ(calls, 1);
    // Waiting calls are made before end returns, as the event loop does not turn between here and
    // the check.
    task->end();
    EXPECT_EQ(calls, 2) << "once the action ended, never for a screen that went";
    // Ending a task twice is harmless: the waiting calls are not made again.
    task->end();
    EXPECT_EQ(calls, 2);
}

TEST_F(BackgroundRunnerTest, AHandedWriteGoesBeforeTheWaitingActionsAndHoldsBusy) {
    // Unlike an action, a handed write is not refused while the runner is occupied; it is queued,
    // as the second one below shows.
    runner.hand("a contact", [](Ledger& store) { store.addContact(Contact{"Oficina Sul", true, std::nullopt}); });
    EXPECT_TRUE(runner.busy()) << "busy at once while nothing else runs";
    ASSERT_TRUE(waitFor([&] { return !runner.busy(); }));
    EXPECT_EQ(ledger->readContacts().size(), 1u);

    std::shared_ptr<RunnerTask> task = runner.start(nullptr, "x");
    ASSERT_TRUE(task);
    runner.hand("another contact",
                [](Ledger& store) { store.addContact(Contact{"Padaria Norte", true, std::nullopt}); });
    std::optional<std::size_t> seenByWaiter;
    // Records how many contacts exist when its turn comes. Two means that the handed write was
    // finished first; one would mean that the waiting action overtook it.
    runner.whenFree(nullptr, [&] { seenByWaiter = ledger->readContacts().size(); });
    task->end();
    EXPECT_TRUE(runner.busy()) << "the handed write runs before the waiting action";
    EXPECT_FALSE(seenByWaiter);
    ASSERT_TRUE(waitFor([&] { return seenByWaiter.has_value(); }));
    EXPECT_EQ(*seenByWaiter, 2u);
    EXPECT_TRUE(events.empty()) << "nothing is shown for a handed write";
}

TEST_F(BackgroundRunnerTest, ItsEndFinishesTheHandedWritesAfterTheRunningSteps) {
    // Holds the data folder so that the running step has to wait on the store, which keeps it
    // unfinished while the runner is being destroyed.
    auto held = std::make_unique<HeldStore>(root.folder());
    auto ending = std::make_unique<BackgroundRunner>(ledger, nullptr, nullptr);
    ASSERT_TRUE(ending->run(nullptr, [](Ledger& store) -> std::function<void()> {
        store.addContact(Contact{"Oficina Sul", true, std::nullopt});
        return {};
    }, "x", {}, false));
    auto seen = std::make_shared<std::optional<std::size_t>>();
    // Notes the count before adding its own contact. One means that the first step had already
    // written; an empty value would mean that the handed write did not run.
    ending->hand("a contact", [seen](Ledger& store) {
        *seen = store.readContacts().size();
        store.addContact(Contact{"Padaria Norte", true, std::nullopt});
    });
    // Released only once the running step waits on the store, so the end
    // surely comes while that step still runs.
    std::thread other = held->releaseOnceWaitedOn();
    // The destructor returns only after both writes, as the checks below read the results without
    // turning the event loop. It blocks this thread, so the store has to be released from the
    // other one.
    ending.reset();
    other.join();
    EXPECT_EQ(*seen, std::optional<std::size_t>(1)) << "written after the step that was running";
    EXPECT_EQ(ledger->readContacts().size(), 2u);
}

TEST_F(BackgroundRunnerTest, AQuietReadNeitherTakesTheRunnerNorShowsItsFailure) {
    auto owner = std::make_unique<QObject>();
    std::optional<std::size_t> read;
    // A quiet read follows the same two parts as an action, work on the worker and applying on the
    // UI thread, but leaves the runner free for others meanwhile.
    ASSERT_TRUE(runner.readQuietly(owner.get(), [&read](Ledger& store) -> std::function<void()> {
        const std::size_t contacts = store.readContacts().size();
        // The count is copied into the closure, so the UI part does not go back to the store.
        return [&read, contacts] { read = contacts; };
    }, {}));
    EXPECT_FALSE(runner.busy());
    ASSERT_TRUE(waitFor([&] { return read.has_value(); }));

    // Starts with a word no failure would pass, so the wait can tell that the display was called
    // even when it is given no text.
    std::string failure = "none";
    ASSERT_TRUE(runner.readQuietly(owner.get(), [](Ledger&) -> std::function<void()> {
        throw std::runtime_error("disk");
    }, [&failure](const std::string& message) { failure = message; }));
    ASSERT_TRUE(waitFor([&] { return failure != "none"; }));
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(events.empty()) << "a poll's failure is the caller's alone";

    bool applied = false;
    ASSERT_TRUE(runner.readQuietly(owner.get(), [&applied](Ledger&) -> std::function<void()> {
        return [&applied] { applied = true; };
    }, {}));
    owner.reset();
    // The read's outcome has been handled once its watcher is gone.
    ASSERT_TRUE(waitFor([&] { return runner.findChildren<QFutureWatcherBase*>().isEmpty(); }));
    // Lets the workers finish and then delivers what they may still have posted, so that a late
    // call would show before the check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(applied) << "nothing is applied for an owner that is gone";
}

TEST_F(BackgroundRunnerTest, WithoutOpenDataNothingRuns) {
    std::optional<Ledger> closed;
    // The runner is given a ledger that is not open, so it refuses the action on the spot and the
    // empty callbacks are not needed.
    BackgroundRunner idle(closed, {}, {});
    bool ran = false;
    EXPECT_FALSE(idle.run(nullptr, [&ran](Ledger&) -> std::function<void()> {
        ran = true;
        return {};
    }, "x"));
    // Whatever had been queued on the workers has run and reported by now.
    finishWorkers();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(idle.busy());
}

// A write that names its records hands them, with the marks around it, to
// the patch instead of a whole refresh; one that names none, or a runner
// without a patch, refreshes; busy lasts until either is shown.
TEST_F(BackgroundRunnerTest, AWriteThatNamesItsRecordsIsPatchedInElseTheBooksAreReadAgain) {
    std::optional<BackgroundRunner::Written> patched;
    std::function<void()> patchShown;
    BackgroundRunner patching{ledger,
                              [this](std::function<void()> shown) {
                                  events.push_back("refresh");
                                  pendingShown = std::move(shown);
                              },
                              [&](BackgroundRunner::Written written, std::function<void()> shown) {
                                  events.push_back("patch");
                                  patched = std::move(written);
                                  patchShown = std::move(shown);
                              },
                              [this](const std::string& message) { events.push_back("notice " + message); }};
    const auto addContact = [](const std::string& name, bool named) {
        // Builds the work for one contact and copies the name and flag into it. Returning no
        // record set asks for a full refresh.
        return [name, named](Ledger& store) -> std::optional<RecordSet> {
            store.addContact(Contact{name, true, std::nullopt});
            if (!named) return std::nullopt;
            // A contact with the same fields gives the same id, so the record can be named without
            // reading it back from the store.
            const Contact added{name, true, std::nullopt};
            return RecordSet{{added.id(), "{}"}};
        };
    };
    struct Case {
        const char* name;
        BackgroundRunner* runner;
        bool named;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"records named, with a patch", &patching, true, "patch"},
        {"no records named", &patching, false, "refresh"},
        {"records named, no patch", &runner, true, "refresh"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        patched.reset();
        // Read before the write starts, to compare with the mark the runner hands to the patch.
        const std::string mark = ledger->changeMark();
        // The number gives each case a contact of its own, Cliente 1 to Cliente 3. A repeated name
        // would have the same id and would not be a new record.
        const std::string name = "Cliente " + std::to_string(++n);
        ASSERT_TRUE(c.runner->runWriting(nullptr, addContact(name, c.named), "falhou", {},
                                         [this] { events.push_back("then"); }));
        // Two events are due, the caller's own follow-up and then the refresh or patch, so the
        // order can be checked once both are in.
        ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
        EXPECT_EQ(events, (std::vector<std::string>{"then", c.expected}));
        EXPECT_TRUE(c.runner->busy()) << "busy until the books are shown";
        if (c.expected == "patch") {
            ASSERT_TRUE(patched.has_value());
            // The two marks enclose exactly this write: the first is the state seen before it, the
            // second the ledger's present one, and they differ.
            EXPECT_EQ(patched->markBefore, mark);
            EXPECT_EQ(patched->markAfter, ledger->changeMark());
            EXPECT_NE(patched->markAfter, mark);
            ASSERT_EQ(patched->records.size(), 1u);
            EXPECT_EQ(patched->records[0].first, Contact(name, true, std::nullopt).id());
            patchShown();
        } else {
            pendingShown();
        }
        EXPECT_FALSE(c.runner->busy());
    }
    // A failed write shows its failure and neither patches nor refreshes.
    events.clear();
    ASSERT_TRUE(patching.runWriting(
        nullptr, [](Ledger&) -> std::optional<RecordSet> { throw Refusal("Confira a conta e sua data inicial."); },
        "falhou", {}, [this] { events.push_back("then"); }));
    ASSERT_TRUE(waitFor([&] { return !patching.busy(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"notice Confira a conta e sua data inicial."}));
}

} // namespace
} // namespace app
