// The mesh: merging member lists and seeds, the limits checked before
// anything changes, removals that travel, and the pair keys.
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

} // namespace
