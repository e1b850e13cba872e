// Three devices as three processes of the headless engine, each with its own
// data folder: a pairs with b and b with c through the relay, the mesh links
// a with c, records cross on that link while b is down, and a device that
// was unlinked is refused by the others.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "sync_test_support.h"

namespace {

using namespace sync_test;

// When an unlink comes while records cross.
enum class Moment { AtOnce, OneOnB, OneOnC, WhileBComesBack };

class SyncMesh : public RelayTest {
protected:
    // Three devices meshed, records in flight from a, and a unlinks c at `moment`.
    void unlinkRound(Moment moment);

    // Invitation on `from`, PIN typed on `to`, the same code on both, both
    // users confirm.
    void pair(Node& from, Node& to) {
        from.command("invite Loja");
        std::string pin;
        ASSERT_TRUE(waitFor([&] { return (pin = from.reported("pin")).size() == 6; }, 15000));
        to.command("find " + pin);
        ASSERT_TRUE(waitFor([&] { return !from.reported("code").empty() && !to.reported("code").empty(); }, 15000));
        EXPECT_EQ(from.reported("code"), to.reported("code"));
        to.command("approve");
        from.command("approve");
        ASSERT_TRUE(waitFor([&] { return linkedTo(from, to) && linkedTo(to, from); }, 20000))
            << from.reported("links") << " / " << to.reported("links");
    }

    static bool linkedTo(const Node& node, const Node& other) {
        const std::string device = other.reported("device");
        return !device.empty() && node.reported("links").find(device + ":") != std::string::npos;
    }
    // The keys of the links saved in a data folder.
    static std::set<std::string> linkKeys(const fs::path& root) {
        std::set<std::string> keys;
        for (const core::Json& link : core::parseJson(readText(root / "vinculos-unificados.json"))) {
            keys.insert(core::stringAt(link, "link").value_or(""));
        }
        return keys;
    }
    static bool meshLinkedTo(const Node& node, const Node& other) {
        return node.reported("links").find(other.reported("device") + ":true") != std::string::npos;
    }
    static std::int64_t meshEpoch(const fs::path& root) {
        return core::intAt(core::parseObject(readText(root / ".sync-mesh.json")), "epoch").value_or(0);
    }
    // a and b each keep one link, the same one, on the new epoch.
    static bool oneKey(const fs::path& a, const fs::path& b) {
        const std::set<std::string> ofA = linkKeys(a);
        const std::set<std::string> ofB = linkKeys(b);
        return ofA.size() == 1 && ofA == ofB && meshEpoch(a) == 1 && meshEpoch(b) == 1;
    }
    // Three paired devices, each meshed with the other two.
    void meshOfThree(Node& a, Node& b, Node& c) {
        ASSERT_TRUE(waitFor([&] { return !a.reported("device").empty() && !c.reported("device").empty(); }, 10000));
        pair(a, b);
        pair(b, c);
        ASSERT_TRUE(waitFor([&] {
            return meshLinkedTo(a, c) && meshLinkedTo(c, a) && meshLinkedTo(a, b) && meshLinkedTo(b, a);
        }, 60000)) << a.reported("links") << " / " << b.reported("links");
    }
};

// A vehicle record carrying two JPEG attachments of `bytes` bytes each.
std::string vehicleWithPhotos(const std::string& name, std::size_t bytes) {
    core::Bytes photo(bytes, 0x20);
    photo[0] = 0xFF;
    photo[1] = 0xD8;
    const std::string data = core::base64Encode(photo);
    core::Json attachments = core::Json::array();
    for (const char* file : {"frente.jpg", "lado.jpg"}) {
        attachments.push_back({{"name", file}, {"mime", "image/jpeg"}, {"data", data}});
    }
    return core::compactJson(core::Json{{"id", name}, {"name", "Prius 2019"}, {"purpose", "resale"},
                                        {"condition", "running"}, {"document", "registered"},
                                        {"attachments", attachments}, {"wifiRevision", 1}});
}

TEST_F(SyncMesh, ARecordCrossesTheMeshLinkAndAnUnlinkedDeviceIsRefused) {
    Folder a;
    Folder b;
    Folder c;
    Node nodeA(a.root, endpoint);
    auto nodeB = std::make_unique<Node>(b.root, endpoint);
    Node nodeC(c.root, endpoint);
    ASSERT_TRUE(waitFor([&] { return !nodeA.reported("device").empty() && !nodeC.reported("device").empty(); }, 10000));
    pair(nodeA, *nodeB);
    pair(*nodeB, nodeC);

    // a never paired with c: the mesh links them.
    ASSERT_TRUE(waitFor([&] { return meshLinkedTo(nodeA, nodeC) && meshLinkedTo(nodeC, nodeA); }, 60000))
        << nodeA.reported("links") << " / " << nodeC.reported("links");
    ASSERT_TRUE(waitFor([&] { return records(a.root) == records(c.root) && records(b.root) == records(a.root); }, 30000));

    // With b down, only the mesh link can carry records between a and c.
    nodeB->kill();
    const std::string fromC = newEntryName();
    writeText(c.root / fromC, entry("written on c", 1));
    ASSERT_TRUE(waitFor([&] { return fs::exists(a.root / fromC); }, 60000));
    EXPECT_EQ(readText(a.root / fromC), entry("written on c", 1));
    writeText(a.root / fromC, entry("edited on a", 2));
    ASSERT_TRUE(waitFor([&] { return readText(c.root / fromC) == entry("edited on a", 2); }, 60000))
        << nodeA.reported("status") << " / " << nodeC.reported("status") << " / " << readText(c.root / fromC);

    // a unlinks c; b, back up, learns it from a and refuses c as well.
    nodeB = std::make_unique<Node>(b.root, endpoint);
    ASSERT_TRUE(waitFor([&] { return readText(b.root / fromC) == entry("edited on a", 2); }, 60000));
    const std::string deviceC = nodeC.reported("device");
    nodeA.command("unlink " + deviceC);
    ASSERT_TRUE(waitFor([&] { return !linkedTo(nodeA, nodeC) && !linkedTo(*nodeB, nodeC); }, 60000))
        << nodeA.reported("links") << " / " << nodeB->reported("links");
    // b shows the link gone before its store's thread has written the
    // removal to its mesh file.
    EXPECT_TRUE(waitFor([&] {
        const auto meshOfB = core::parseObject(readText(b.root / ".sync-mesh.json"));
        if (!meshOfB.contains("removed")) return false;
        const auto& removed = meshOfB.at("removed");
        return std::find(removed.begin(), removed.end(), core::Json(deviceC)) != removed.end();
    }, 10000)) << readText(b.root / ".sync-mesh.json");

    const std::string late = newEntryName();
    writeText(c.root / late, entry("after the unlink", 1));
    const std::string onA = newEntryName();
    writeText(a.root / onA, entry("a after the unlink", 1));
    ASSERT_TRUE(waitFor([&] { return fs::exists(b.root / onA); }, 60000)) << "a and b still exchange";
    // c goes on trying its links, but once a and b keep none of them and c
    // holds no session, nothing of c can cross any more.
    ASSERT_TRUE(waitFor([&] {
        const std::set<std::string> ofC = linkKeys(c.root);
        for (const fs::path* root : {&a.root, &b.root}) {
            for (const std::string& key : linkKeys(*root)) {
                if (ofC.count(key) != 0) return false;
            }
        }
        return nodeC.reported("status").rfind("0 ", 0) == 0;
    }, 30000)) << nodeC.reported("status") << " / " << readText(a.root / "vinculos-unificados.json") << " / "
               << readText(b.root / "vinculos-unificados.json");
    EXPECT_FALSE(fs::exists(a.root / late));
    EXPECT_FALSE(fs::exists(b.root / late));
}

// b is down while a unlinks c, and a restarts before b is back: a keeps on
// its disk only the new key to b, and b only the old one to a. They meet on
// the old key, b takes the new seed from a, and both end on one epoch and
// one key, and go on exchanging on it.
TEST_F(SyncMesh, AMemberAwayWhileAnotherIsUnlinkedEndsOnTheSameKey) {
    Folder a;
    Folder b;
    Folder c;
    auto nodeA = std::make_unique<Node>(a.root, endpoint);
    auto nodeB = std::make_unique<Node>(b.root, endpoint);
    Node nodeC(c.root, endpoint);
    ASSERT_TRUE(waitFor([&] { return !nodeA->reported("device").empty() && !nodeC.reported("device").empty(); }, 10000));
    pair(*nodeA, *nodeB);
    pair(*nodeB, nodeC);
    ASSERT_TRUE(waitFor([&] {
        return meshLinkedTo(*nodeA, nodeC) && meshLinkedTo(nodeC, *nodeA) && meshLinkedTo(*nodeA, *nodeB) &&
               meshLinkedTo(*nodeB, *nodeA);
    }, 60000)) << nodeA->reported("links") << " / " << nodeB->reported("links");
    const std::string deviceC = nodeC.reported("device");

    nodeB->kill();
    nodeA->command("unlink " + deviceC);
    auto epochOf = [](const fs::path& root) {
        return core::intAt(core::parseObject(readText(root / ".sync-mesh.json")), "epoch").value_or(0);
    };
    ASSERT_TRUE(waitFor([&] { return !linkedTo(*nodeA, nodeC) && epochOf(a.root) == 1; }, 20000))
        << nodeA->reported("links");
    nodeA = std::make_unique<Node>(a.root, endpoint);
    nodeB = std::make_unique<Node>(b.root, endpoint);

    auto oneKey = [&] {
        std::set<std::string> shared;
        const std::set<std::string> ofB = linkKeys(b.root);
        for (const std::string& key : linkKeys(a.root)) {
            if (ofB.count(key) != 0) shared.insert(key);
        }
        return shared.size() == 1 && linkKeys(a.root).size() == 1 && ofB.size() == 1 && epochOf(b.root) == 1;
    };
    ASSERT_TRUE(waitFor([&] { return oneKey() && !linkedTo(*nodeB, nodeC); }, 90000))
        << readText(a.root / "vinculos-unificados.json") << " / " << readText(b.root / "vinculos-unificados.json")
        << " / " << nodeB->reported("links") << " / " << nodeB->reported("status");
    const std::string onA = newEntryName();
    writeText(a.root / onA, entry("a after the unlink", 1));
    ASSERT_TRUE(waitFor([&] { return fs::exists(b.root / onA); }, 60000))
        << nodeA->reported("status") << " / " << nodeB->reported("status");
    EXPECT_EQ(readText(b.root / onA), entry("a after the unlink", 1));
    EXPECT_TRUE(oneKey());
}

// The unlink comes while 13 MB of records cross from a to both others,
// at several moments of their crossing, and once while b is coming back:
// a and b end on one epoch and one key with every record whole, and c,
// unlinked, gets nothing written after.
// Each moment has a relay and processes of its own.
class SyncMeshUnlink : public SyncMesh, public ::testing::WithParamInterface<Moment> {};

TEST_P(SyncMeshUnlink, AnUnlinkWithRecordsInFlightLeavesTheOthersOnOneKeyWithNothingLost) {
    unlinkRound(GetParam());
}

// Two rounds one after the other in one process and on one relay, the
// second the moment that once failed after earlier rounds: nothing the first
// leaves (its processes, channels, sockets, or the relay's rooms and its
// count of PIN joins from this one address) holds up the second.
TEST_F(SyncMesh, ASecondUnlinkRoundOnTheSameRelayFindsNothingLeftOfTheFirst) {
    for (const Moment moment : {Moment::AtOnce, Moment::WhileBComesBack}) {
        SCOPED_TRACE(moment == Moment::AtOnce ? "the first round" : "the second round");
        unlinkRound(moment);
        if (HasFatalFailure()) return;
    }
}

void SyncMesh::unlinkRound(Moment moment) {
    {
        Folder a;
        Folder b;
        Folder c;
        Node nodeA(a.root, endpoint);
        auto nodeB = std::make_unique<Node>(b.root, endpoint);
        Node nodeC(c.root, endpoint);
        meshOfThree(nodeA, *nodeB, nodeC);
        if (HasFatalFailure()) return;
        const std::string deviceC = nodeC.reported("device");

        std::map<std::string, std::string> heavy;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "veiculo-" + core::newRandomId() + ".json";
            heavy[name] = vehicleWithPhotos(name, 1'625'000);
            writeText(a.root / name, heavy[name]);
        }
        std::size_t total = 0;
        for (const auto& [name, text] : heavy) total += text.size();
        ASSERT_GE(total, 13'000'000u);
        auto holdsOne = [&](const fs::path& root) {
            return std::any_of(heavy.begin(), heavy.end(), [&](const auto& record) {
                return readText(root / record.first) == record.second;
            });
        };
        if (moment == Moment::OneOnB || moment == Moment::OneOnC) {
            const fs::path& first = moment == Moment::OneOnB ? b.root : c.root;
            ASSERT_TRUE(waitFor([&] { return holdsOne(first); }, 60000));
        }
        // The session of a with b meets anew around the unlink.
        if (moment == Moment::WhileBComesBack) nodeB = std::make_unique<Node>(b.root, endpoint);
        const std::size_t onBAtUnlink = std::count_if(heavy.begin(), heavy.end(), [&](const auto& record) {
            return readText(b.root / record.first) == record.second;
        });
        nodeA.command("unlink " + deviceC);
        SCOPED_TRACE("b held " + std::to_string(onBAtUnlink) + " of 3 at the unlink");

        ASSERT_TRUE(waitFor([&] { return oneKey(a.root, b.root) && !linkedTo(*nodeB, nodeC); }, 90000))
            << readText(a.root / "vinculos-unificados.json") << " / " << readText(b.root / "vinculos-unificados.json")
            << " / " << nodeA.reported("status") << " / " << nodeB->reported("status");
        ASSERT_TRUE(waitFor([&] {
            for (const auto& [name, text] : heavy) {
                if (readText(b.root / name) != text) return false;
            }
            return true;
        }, 90000)) << nodeA.diagnosticLog() << "\n---\n" << nodeB->diagnosticLog();

        const std::string onA = newEntryName();
        writeText(a.root / onA, entry("a after the unlink", 1));
        ASSERT_TRUE(waitFor([&] { return readText(b.root / onA) == entry("a after the unlink", 1); }, 60000))
            << nodeA.reported("status") << " / " << nodeB->reported("status");
        // c keeps no key that a or b still use, and holds no session.
        ASSERT_TRUE(waitFor([&] {
            const std::set<std::string> ofC = linkKeys(c.root);
            for (const fs::path* root : {&a.root, &b.root}) {
                for (const std::string& key : linkKeys(*root)) {
                    if (ofC.count(key) != 0) return false;
                }
            }
            return nodeC.reported("status").rfind("0 ", 0) == 0;
        }, 30000)) << nodeC.reported("status");
        EXPECT_FALSE(fs::exists(c.root / onA));
        EXPECT_TRUE(oneKey(a.root, b.root));
        // Every record of the three folders reads whole; what c got of the
        // records in flight is each the record as written.
        for (const fs::path* root : {&a.root, &b.root, &c.root}) EXPECT_NO_THROW(records(*root));
        EXPECT_EQ(records(a.root), records(b.root));
        for (const auto& [name, text] : heavy) {
            if (fs::exists(c.root / name)) {
                EXPECT_EQ(readText(c.root / name), text) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, SyncMeshUnlink,
                         ::testing::Values(Moment::AtOnce, Moment::OneOnB, Moment::OneOnC, Moment::WhileBComesBack),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             switch (info.param) {
                             case Moment::AtOnce: return std::string("AsTheRecordsAreWritten");
                             case Moment::OneOnB: return std::string("OnceBHoldsOne");
                             case Moment::OneOnC: return std::string("OnceCHoldsOne");
                             case Moment::WhileBComesBack: return std::string("WhileBComesBack");
                             }
                             return std::string("Unknown");
                         });

} // namespace
