// Two devices as two processes of the headless engine, each with its own
// data folder, linked through the relay: thousands of records cross both
// ways, one device is killed with SIGKILL in the middle and, restarted,
// loses nothing; edits made on both sides afterwards reach the other. A
// pair with nothing to send rests, and a record typed on either side then
// still crosses.
#include <gtest/gtest.h>

#include "sync_test_support.h"

namespace {

using namespace sync_test;

class SyncProcesses : public RelayTest {};

TEST_F(SyncProcesses, ThousandsOfRecordsBothWaysSurviveAKilledPeer) {
    Folder a;
    Folder b;
    const std::string key = core::newRandomId();
    seedLink(a.root, key, "a", core::newRandomId());
    seedLink(b.root, key, "b", core::newRandomId());
    const int each = 600;
    for (int i = 0; i < each; ++i) {
        writeText(a.root / newEntryName(), entry("a " + std::to_string(i), 1));
        writeText(b.root / newEntryName(), entry("b " + std::to_string(i), 1));
    }
    const std::size_t total = 2 * each + 1;

    QElapsedTimer clock;
    clock.start();
    Node nodeA(a.root, endpoint);
    auto nodeB = std::make_unique<Node>(b.root, endpoint);
    ASSERT_TRUE(waitFor([&] { return records(b.root).size() > std::size_t(each) + 150; }, 120000));
    nodeB->kill();
    const auto survived = records(b.root); // every file parses: nothing half written
    nodeB = std::make_unique<Node>(b.root, endpoint);
    for (const auto& [name, text] : survived) ASSERT_EQ(records(b.root).at(name), text);

    ASSERT_TRUE(waitFor([&] { return records(a.root).size() == total && records(b.root) == records(a.root); }, 240000))
        << "a: " << records(a.root).size() << " b: " << records(b.root).size();
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::printf("[ figures  ] %d records each way in %.1f s (%.0f records/s, one restart included)\n", each, seconds,
                2 * each / seconds);

    // Edits on both sides while both run.
    const auto before = records(a.root);
    int edited = 0;
    for (const auto& [name, text] : before) {
        if (name == "empresa.json") continue;
        const fs::path& side = edited % 2 ? a.root : b.root;
        writeText(side / name, entry("edited " + std::to_string(edited), 1000 + edited));
        if (++edited == 100) break;
    }
    ASSERT_TRUE(waitFor([&] {
        const auto onA = records(a.root);
        return onA == records(b.root) && onA != before;
    }, 60000));
    int seen = 0;
    for (const auto& [name, text] : records(a.root)) seen += text.find("\"edited ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(seen, 100);
}

TEST_F(SyncProcesses, ARestingPairCarriesARecordTypedOnEitherSide) {
    Folder a;
    Folder b;
    const std::string key = core::newRandomId();
    seedLink(a.root, key, "a", core::newRandomId());
    seedLink(b.root, key, "b", core::newRandomId());
    for (int i = 0; i < 20; ++i) writeText(a.root / newEntryName(), entry("a " + std::to_string(i), 1));
    Node nodeA(a.root, endpoint, 2000);
    Node nodeB(b.root, endpoint, 2000);
    const std::string upToDate = "1 Todos os aparelhos conectados estão atualizados.";
    auto rested = [&] {
        return nodeA.reported("resting") == "1" && nodeB.reported("resting") == "1" &&
               nodeA.reported("status") == upToDate && nodeB.reported("status") == upToDate;
    };
    ASSERT_TRUE(waitFor(rested, 60000)) << nodeA.reported("status") << " / " << nodeB.reported("status");
    EXPECT_EQ(records(a.root), records(b.root));

    for (Node* writer : {&nodeB, &nodeA}) {
        const fs::path& reader = writer == &nodeA ? b.root : a.root;
        const std::string name = newEntryName();
        writeText(writer->root() / name, entry("typed while resting", 2));
        ASSERT_TRUE(waitFor([&] { return fs::exists(reader / name) && records(reader).count(name); }, 30000));
        EXPECT_EQ(readText(reader / name), entry("typed while resting", 2));
        ASSERT_TRUE(waitFor(rested, 30000)) << "rests again: " << nodeA.reported("status");
    }
}

} // namespace
