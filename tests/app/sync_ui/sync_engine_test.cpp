// Two sync engines, each over its own data folder, meet through the relay
// on 127.0.0.1, pair with a confirmation on both sides, exchange records
// both ways over their direct channel, keep a conflict and unlink.
#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "sync_test_support.h"

namespace {

using namespace sync_test;

class SyncEngineTest : public RelayTest {
protected:
    void pair(Device& a, Device& b) {
        a.engine.invitePhone("Loja Azul", "commercial");
        ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 10000));
        b.engine.findPairing(*a.engine.pairingCode());
        ASSERT_TRUE(waitFor([&] { return a.engine.comparisonCode() && b.engine.comparisonCode(); }, 10000))
            << a.engine.diagnosticLog();
        EXPECT_EQ(*a.engine.comparisonCode(), *b.engine.comparisonCode());
        b.engine.approvePairing();
        // Nothing is saved before both users confirmed.
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(a.engine.linkedDevices().empty());
        EXPECT_TRUE(b.engine.linkedDevices().empty());
        a.engine.approvePairing();
        ASSERT_TRUE(waitFor([&] { return a.engine.pairingRevision() == 1 && b.engine.pairingRevision() == 1; }, 10000));
        ASSERT_TRUE(waitFor([&] { return a.engine.authenticatedCount() == 1 && b.engine.authenticatedCount() == 1; },
                            10000))
            << b.engine.diagnosticLog();
    }
};

// Every start reads the mesh and saves it back. When nothing changed the
// file stays as it was, and the books' change mark with it: a screen
// holding the books read before the start keeps them.
TEST_F(SyncEngineTest, AStartThatChangesNothingLeavesTheMeshAndTheBooksMark) {
    Device a(endpoint);
    a.engine.enableAutomaticSync();
    const fs::path mesh = a.root / ".sync-mesh.json";
    ASSERT_TRUE(waitFor([&] { return fs::exists(mesh) && !a.engine.deviceId().empty(); }, 10000));
    const std::string device = a.engine.deviceId();
    a.engine.dispose();
    struct stat before {};
    ASSERT_EQ(::stat(mesh.c_str(), &before), 0);
    const std::string mark = a.ledger.changeMark();

    app::sync::RazEvudo again(a.ledger, true, endpoint);
    again.enableAutomaticSync();
    ASSERT_TRUE(waitFor([&] { return again.deviceId() == device; }, 10000));
    // What it queued reaches the disk before the engine ends.
    again.dispose();
    struct stat after {};
    ASSERT_EQ(::stat(mesh.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the mesh was written again";
    EXPECT_EQ(a.ledger.changeMark(), mark);
}

TEST_F(SyncEngineTest, PairExchangeBothWaysKeepAConflictAndUnlink) {
    Device a(endpoint);
    Device b(endpoint);
    a.engine.enableAutomaticSync();
    b.engine.enableAutomaticSync();
    EXPECT_EQ(a.engine.status(), "Vincule seus aparelhos para sincronizar.");
    pair(a, b);
    ASSERT_EQ(a.engine.linkedDevices().size(), 1u);
    EXPECT_EQ(app::linkValue(a.engine.linkedDevices()[0], "remote"), b.engine.deviceId());

    const int count = 300;
    for (int i = 0; i < count; ++i) {
        const std::string hex = core::newRandomId();
        writeText((i % 2 ? a.root : b.root) / ("lancamento-" + hex + ".json"), entry("item " + std::to_string(i), 1));
    }
    int changes = 0;
    b.engine.onChanged = [&] { ++changes; };
    b.engine.syncNow();
    a.engine.syncNow();
    ASSERT_TRUE(waitFor([&] { return recordNames(a.root) == recordNames(b.root) && recordNames(a.root).size() == count + 1; },
                        60000))
        << a.engine.diagnosticLog();
    // The books are told once the burst of changes has settled.
    EXPECT_TRUE(waitFor([&] { return changes >= 1; }, 20000));

    // Mesh links take the place of the direct link on both sides.
    ASSERT_TRUE(waitFor([&] {
        const auto links = a.engine.linkedDevices();
        return links.size() == 1 && app::linkValue(links[0], "mesh") == "true" && a.engine.authenticatedCount() == 1 &&
               b.engine.authenticatedCount() == 1;
    }, 20000)) << a.engine.diagnosticLog();

    // Separate edits of one entry: both end alike and the versions are kept.
    const std::string shared = *recordNames(a.root).rbegin();
    writeText(a.root / shared, entry("edited on a", 50));
    writeText(b.root / shared, entry("edited on b", 60));
    a.engine.syncNow();
    b.engine.syncNow();
    ASSERT_TRUE(waitFor([&] { return readText(a.root / shared) == entry("edited on b", 60) &&
                                     readText(b.root / shared) == entry("edited on b", 60); }, 20000));
    const auto keptA = a.ledger.sync().readSyncConflicts();
    const auto keptB = b.ledger.sync().readSyncConflicts();
    // Each device that saw the clash keeps both edits; when the edits cross
    // on the wire, both devices see it.
    for (const auto* kept : {&keptA, &keptB}) {
        if (kept->empty()) continue;
        std::set<std::string> contents;
        for (const auto& item : *kept) contents.insert(item.contents);
        EXPECT_EQ(contents, (std::set<std::string>{entry("edited on a", 50), entry("edited on b", 60)}));
    }
    EXPECT_GE(keptA.size() + keptB.size(), 2u);

    const std::string key = *app::linkValue(a.engine.linkedDevices()[0], "link");
    bool unlinked = false;
    a.engine.unlinkDevice(key, [&](std::exception_ptr failure) { unlinked = !failure; });
    EXPECT_TRUE(a.engine.linkedDevices().empty());
    ASSERT_TRUE(waitFor([&] { return unlinked; }, 10000)) << "on the disk, off the UI thread";
    EXPECT_TRUE(a.engine.mesh().isRemoved(b.engine.deviceId()));
    EXPECT_TRUE(a.ledger.sync().readSyncLinks(true).empty());

    // Closed, the engine leaves the version history whole in its file.
    a.engine.dispose();
    for (const auto& item : fs::directory_iterator(a.root)) EXPECT_NE(item.path().extension(), ".journal");
    const core::Json state = core::parseObject(readText(a.root / ".sync-state.json"));
    for (const std::string& name : recordNames(a.root)) EXPECT_NE(core::find(state, name), nullptr) << name;
}

// Linked devices that have nothing to send rest: the direct connection
// closes without a failure and the status still reads as up to date. A
// record typed on either side makes that side meet again, and the other,
// resting, follows as soon as it sees its peer back in the room.
TEST_F(SyncEngineTest, ARestingLinkReadsUpToDateAndMeetsAgainForARecordTypedOnEitherSide) {
    Device a(endpoint);
    Device b(endpoint);
    const std::string key = core::newRandomId();
    seedLink(a.root, key, "a", core::newRandomId());
    seedLink(b.root, key, "b", core::newRandomId());
    app::sync::SessionTimings timings;
    timings.restMs = 1500;
    for (Device* side : {&a, &b}) {
        side->engine.setSessionTimings(timings);
        side->engine.enableAutomaticSync();
    }
    const std::string upToDate = "Todos os aparelhos conectados estão atualizados.";
    const std::set<std::string> meeting = {upToDate, "Sincronizando dados entre os aparelhos.",
                                           "Aguardando os aparelhos vinculados abertos na mesma rede."};
    std::set<std::string> shown;
    auto resting = [&] {
        for (Device* side : {&a, &b}) shown.insert(side->engine.status());
        return a.engine.restingCount() == 1 && b.engine.restingCount() == 1;
    };
    ASSERT_TRUE(waitFor(resting, 40000)) << a.engine.diagnosticLog() << "\n" << b.engine.diagnosticLog();
    shown.clear();
    for (Device* side : {&a, &b}) {
        EXPECT_EQ(side->engine.status(), upToDate);
        EXPECT_EQ(side->engine.authenticatedCount(), 1);
        EXPECT_NE(side->engine.diagnosticLog().find("Vínculo em repouso até haver registros para enviar."), std::string::npos);
    }

    struct Case {
        const char* label;
        Device& writer;
        Device& reader;
    };
    for (const Case& c : {Case{"typed on a", a, b}, Case{"typed on b", b, a}}) {
        const std::string name = newEntryName();
        writeText(c.writer.root / name, entry(c.label, 1));
        ASSERT_TRUE(waitFor([&] {
            resting();
            return fs::exists(c.reader.root / name);
        }, 20000)) << c.label << "\n" << c.writer.engine.diagnosticLog() << "\n" << c.reader.engine.diagnosticLog();
        EXPECT_EQ(readText(c.reader.root / name), entry(c.label, 1)) << c.label;
        EXPECT_NE(c.writer.engine.diagnosticLog().find("Registro a enviar: retomando o vínculo em repouso."),
                  std::string::npos) << c.label;
        EXPECT_NE(c.reader.engine.diagnosticLog().find("O outro aparelho voltou: retomando o vínculo em repouso."),
                  std::string::npos) << c.label;
        ASSERT_TRUE(waitFor(resting, 30000)) << c.label << ": rests again";
    }
    // Meeting again showed no failure on either side.
    for (const std::string& status : shown) EXPECT_TRUE(meeting.count(status)) << status;
}

// The relay tells a resting side who comes, never who goes: whichever side
// of a resting pair quits, the one left meets again within the check and
// stops reading as up to date with it.
TEST_F(SyncEngineTest, ASideOfARestingPairThatQuitsIsNoticedByTheOther) {
    struct Case {
        const char* label;
        bool aQuits;
    };
    for (const Case& c : {Case{"a quits", true}, Case{"b quits", false}}) {
        auto a = std::make_unique<Device>(endpoint);
        auto b = std::make_unique<Device>(endpoint);
        const std::string key = core::newRandomId();
        seedLink(a->root, key, "a", core::newRandomId());
        seedLink(b->root, key, "b", core::newRandomId());
        app::sync::SessionTimings timings;
        timings.restMs = 1500;
        timings.restCheckMs = 8000;
        timings.restCheckSlackMs = 4000;
        for (Device* side : {a.get(), b.get()}) {
            side->engine.setSessionTimings(timings);
            side->engine.enableAutomaticSync();
        }
        const std::string upToDate = "Todos os aparelhos conectados estão atualizados.";
        ASSERT_TRUE(waitFor([&] { return a->engine.restingCount() == 1 && b->engine.restingCount() == 1; }, 40000))
            << c.label << "\n" << a->engine.diagnosticLog() << "\n" << b->engine.diagnosticLog();
        std::unique_ptr<Device>& quitter = c.aQuits ? a : b;
        Device& left = c.aQuits ? *b : *a;
        EXPECT_EQ(left.engine.status(), upToDate) << c.label;
        quitter.reset();
        EXPECT_TRUE(waitFor([&] {
            return left.engine.restingCount() == 0 && left.engine.authenticatedCount() == 0 &&
                   left.engine.status() != upToDate;
        }, 30000)) << c.label << "\n" << left.engine.diagnosticLog();
    }
}

TEST_F(SyncEngineTest, AWrongPinOrADifferentProfileNeverLinks) {
    Device a(endpoint);
    Device b(endpoint);
    writeText(b.root / "empresa.json", R"({"name":"Outra Loja","usage":"commercial"})");
    a.engine.invitePhone("Loja Azul", "commercial");
    ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 10000));
    b.engine.findPairing(*a.engine.pairingCode());
    ASSERT_TRUE(waitFor([&] {
        return b.engine.pairingMessage() ==
               std::optional<std::string>("Use o mesmo nome de empresa ou perfil nos dois aparelhos. Corrija em "
                                          "Configurações do perfil.");
    }, 10000)) << b.engine.diagnosticLog();
    EXPECT_FALSE(b.engine.comparisonCode());
    try {
        b.engine.findPairing("12a456");
        ADD_FAILURE() << "accepted";
    } catch (const app::Refusal& e) {
        EXPECT_EQ(e.message(), "Digite os seis números do PIN.");
    }
}

// Two households' worth of pairings one after the other from this one
// address, on a relay that lets two PIN joins a minute through: each
// pairing's joining side counts, its inviter's own room does not, so the
// second pairing is not refused for the first one's joins.
TEST(SyncRelayPinLimit, ASecondPairingRightAfterTheFirstIsNotTakenForGuessing) {
    qtApp();
    app::sync::SignalRelay::Limits limits;
    limits.pinJoinsPerMinute = 2;
    app::sync::SignalRelay relay(limits);
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());
    for (const char* round : {"the first pairing", "the second pairing"}) {
        SCOPED_TRACE(round);
        Device a(endpoint);
        Device b(endpoint);
        a.engine.enableAutomaticSync();
        b.engine.enableAutomaticSync();
        a.engine.invitePhone("Loja Azul", "commercial");
        ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 10000));
        b.engine.findPairing(*a.engine.pairingCode());
        ASSERT_TRUE(waitFor([&] { return a.engine.comparisonCode() && b.engine.comparisonCode(); }, 10000))
            << a.engine.diagnosticLog() << "\n" << b.engine.diagnosticLog();
        EXPECT_EQ(*a.engine.comparisonCode(), *b.engine.comparisonCode());
    }
}

} // namespace
