// The mesh: merging member lists and seeds, the limits checked before
// anything changes, removals that travel, and the pair keys.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/sync/device_mesh.h"
#include "app/sync/sync_frames.h"
#include "core/errors.h"

namespace {

using namespace app::sync;
using core::Json;

std::string id(char c) { return std::string(32, c); }

DeviceMesh device(char self, char seed) {
    DeviceMesh mesh = DeviceMesh::fromJson(nullptr);
    mesh.deviceId = id(self);
    mesh.seed = id(seed);
    mesh.setMember(id(self), {"Loja", "windows"});
    return mesh;
}

std::string outcome(DeviceMesh& mesh, const Json& frame) {
    try {
        return mesh.merge(frame) ? "changed" : "unchanged";
    } catch (const IgnoredFrame& e) {
        return "ignored:" + e.reason();
    } catch (const app::Refusal& e) {
        return e.message();
    }
}

TEST(DeviceMeshTest, PairedDevicesAgreeOnSeedMembersAndKeys) {
    DeviceMesh a = device('a', '9');
    DeviceMesh b = device('b', '1');
    EXPECT_EQ(outcome(a, b.message()), "changed");
    EXPECT_EQ(outcome(b, a.message()), "changed");
    EXPECT_EQ(a.seed, id('1'));
    EXPECT_EQ(a.members.size(), 2u);
    EXPECT_EQ(a.pairKey(id('b')), b.pairKey(id('a')));
    EXPECT_EQ(app::linkValue(a.meshLink(id('b')), "side"), "a");
    EXPECT_EQ(app::linkValue(b.meshLink(id('a')), "side"), "b");
    EXPECT_EQ(app::linkValue(a.meshLink(id('b')), "profile"), "Loja · windows");
    EXPECT_EQ(outcome(a, b.message()), "unchanged") << "the same news twice writes nothing";
}

TEST(DeviceMeshTest, RefusalsLeaveTheMeshAsItWas) {
    auto frame = [](int members, Json extra = Json::object()) {
        Json list = Json::object();
        for (int i = 0; i < members; ++i) {
            std::string key = id('0');
            key[31] = "0123456789abcdef"[i % 16];
            key[30] = "0123456789abcdef"[i / 16];
            list[key] = {{"profile", "P"}, {"platform", "android"}};
        }
        Json f = {{"kind", "mesh"}, {"seed", id('0')}, {"members", list}};
        for (auto& item : extra.items()) f[item.key()] = item.value();
        return f;
    };
    struct Case {
        const char* label;
        Json frame;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"13 members", frame(13), "Grupo inválido."},
        {"bad seed", frame(1, {{"seed", "XYZ"}}), "Grupo inválido."},
        {"upper-case member", frame(0, {{"members", {{id('A'), {{"profile", "P"}}}}}}), "Aparelho inválido."},
        {"long profile", frame(0, {{"members", {{id('d'), {{"profile", std::string(121, 'p')}}}}}}),
         "Identificação inválida."},
        {"twelve new beside this one", frame(12), "Limite de aparelhos do grupo excedido."},
        {"members not a map", frame(0, {{"members", Json::array()}}), "ignored:formato"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DeviceMesh mesh = device('a', '9');
        const Json before = mesh.toJson();
        EXPECT_EQ(outcome(mesh, c.frame), c.expected);
        EXPECT_EQ(mesh.toJson(), before);
    }
}

TEST(DeviceMeshTest, RemovalsTravelAndANewEpochReplacesTheSeed) {
    DeviceMesh a = device('a', '5');
    DeviceMesh b = device('b', '5');
    DeviceMesh c = device('c', '5');
    a.merge(b.message());
    a.merge(c.message());
    b.merge(a.message());
    EXPECT_TRUE(b.member(id('c')));

    // a unlinks c: a new seed under a higher epoch, and the removal, reach b.
    a.remove(id('c'));
    a.seed = id('f');
    a.epoch = 1;
    EXPECT_EQ(outcome(b, a.message()), "changed");
    EXPECT_EQ(b.seed, id('f')) << "a newer epoch wins over a lower seed";
    EXPECT_FALSE(b.member(id('c')));
    EXPECT_TRUE(b.isRemoved(id('c')));
    EXPECT_EQ(outcome(b, c.message()), "unchanged") << "the removed device is not taken back";
    EXPECT_NE(b.pairKey(id('c')), c.pairKey(id('b')));

    const Json stored = b.toJson();
    const DeviceMesh reread = DeviceMesh::fromJson(&stored);
    EXPECT_EQ(reread.toJson(), b.toJson());
}

// A member away when this device unlinks another still holds the older
// seed: this device keeps the older key of that member, through a restart
// too, until it met it under the new seed. A second unlink before then
// leaves it on the seed it holds.
TEST(DeviceMeshTest, AMemberAwayAtAnUnlinkIsMetOnTheKeyItStillHolds) {
    DeviceMesh a = device('a', '5');
    DeviceMesh b = device('b', '5');
    DeviceMesh d = device('d', '5');
    for (char other : {'b', 'c', 'd', 'e'}) a.merge(device(other, '5').message());
    b.merge(a.message());
    d.merge(a.message());

    auto keysOf = [](const DeviceMesh& mesh) {
        std::map<std::string, std::string> keys;
        for (const app::SyncLink& link : mesh.catchUpLinks()) {
            keys[*app::linkValue(link, "remote")] = *app::linkValue(link, "link");
            EXPECT_EQ(app::linkValue(link, "side"), "a");
            EXPECT_EQ(app::linkValue(link, "mesh"), "true");
        }
        return keys;
    };
    a.remove(id('c'));
    a.renewSeed(id('f'));
    EXPECT_EQ(a.epoch, 1);
    const std::map<std::string, std::string> waiting = {{id('b'), b.pairKey(id('a'))},
                                                        {id('d'), d.pairKey(id('a'))},
                                                        {id('e'), device('e', '5').pairKey(id('a'))}};
    EXPECT_EQ(keysOf(a), waiting);
    EXPECT_NE(a.pairKey(id('b')), b.pairKey(id('a')));
    const Json stored = a.toJson();
    EXPECT_EQ(keysOf(DeviceMesh::fromJson(&stored)), waiting) << "kept through a restart";

    // b meets a on the older key and takes the new seed: one key again.
    EXPECT_EQ(outcome(b, a.message()), "changed");
    EXPECT_EQ(b.pairKey(id('a')), a.pairKey(id('b')));
    EXPECT_TRUE(b.isRemoved(id('c')));
    EXPECT_TRUE(a.met(id('b')));
    EXPECT_FALSE(a.met(id('b')));

    // A second unlink: d is still where it was, b is behind on the seed it
    // took, and the removed e waits for nothing.
    a.remove(id('e'));
    a.renewSeed(id('0'));
    EXPECT_EQ(keysOf(a), (std::map<std::string, std::string>{{id('b'), b.pairKey(id('a'))},
                                                             {id('d'), d.pairKey(id('a'))}}));
}

} // namespace
