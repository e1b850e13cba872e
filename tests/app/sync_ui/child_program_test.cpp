// A child program started by the tests: what it writes comes back, and
// starting one leaves this process's threads as they were: a store worker
// started after a child, and one started while another already runs, take
// their calls from this thread and answer them in order.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/ui/store_worker.h"
#include "sync_test_support.h"

namespace {

using app::sync::StoreOutcome;
using app::sync::StoreWorker;
using namespace sync_test;

// The line the relay announces its port with, once it came.
std::string relayAnnouncement(ChildProgram& relay) {
    std::string output;
    waitFor([&] {
        output += relay.takeOutput();
        return output.find('\n') != std::string::npos || !relay.running();
    }, 10000);
    return output;
}

TEST(ChildProgram, StartingOneLeavesTheStoreWorkersHandOffsAsTheyWere) {
    qtApp();
    // Before any thread of the test's own exists.
    ChildProgram first(SYNC_RELAY, {"127.0.0.1", "0"});
    ASSERT_TRUE(first.started());
    EXPECT_NE(relayAnnouncement(first).find("listening on 127.0.0.1:"), std::string::npos);

    Folder folder;
    app::Ledger ledger(folder.root);
    StoreWorker running(ledger);
    // While a worker's thread runs; a thread is started after it.
    ChildProgram second(SYNC_RELAY, {"127.0.0.1", "0"});
    EXPECT_NE(relayAnnouncement(second).find("listening on 127.0.0.1:"), std::string::npos);
    StoreWorker later(ledger);

    QObject owner;
    std::vector<int> ran;
    std::vector<int> answered;
    for (int i = 0; i < 40; ++i) {
        StoreWorker& worker = i % 2 ? later : running;
        worker.run<int>(
            &owner,
            [&ran, i](app::Ledger&) {
                ran.push_back(i);
                return i;
            },
            [&answered](StoreOutcome<int> outcome) { answered.push_back(outcome.get()); });
        // One worker at a time touches ran.
        worker.call<bool>([](app::Ledger&) { return true; });
    }
    ASSERT_TRUE(waitFor([&] { return answered.size() == 40; }, 10000));
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) expected[i] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(answered, expected);

    first.kill();
    EXPECT_FALSE(first.running());
    EXPECT_TRUE(second.running());
}

} // namespace
