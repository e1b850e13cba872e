// The store's offer passes: every kind of change of the folder is offered,
// while what the store wrote itself is not looked over again; and a record
// received from a link's peer is not offered back to that peer unless this
// device holds another version of it.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/store/ledger_test_support.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

using namespace ledger_test;
using app::Ledger;

const std::string kSyncOfferPassLink(32, 'c');
const std::string kOther(32, 'd');

std::string entry(const std::string& description, std::int64_t revision) {
    return core::compactJson(core::Json{{"description", description}, {"amount", 1000}, {"isIncome", false},
                                        {"date", "2026-01-04T15:00:00.000Z"}, {"wifiRevision", revision}});
}

struct Device {
    TempFolder folder{fastTemporaryBase()};
    Ledger ledger{folder.path()};
    fs::path path(const std::string& name) const { return folder.path() / name; }
    std::vector<std::string> offered(const std::string& link = kSyncOfferPassLink) const {
        std::vector<std::string> names;
        for (const app::SyncOffer& offer : ledger.sync().nextSyncRecords(link, {}, 100)) names.push_back(offer.name);
        return names;
    }
    // Offers everything to the peer and takes its acknowledgements.
    void acknowledgeAll() const {
        for (const app::SyncOffer& offer : ledger.sync().nextSyncRecords(kSyncOfferPassLink, {}, 100)) {
            ledger.sync().confirmSyncRecord(kSyncOfferPassLink, offer.name, core::wifiFingerprint(offer.envelope));
        }
    }
};

TEST(SyncOfferPass, EveryChangeOfTheFolderIsOffered) {
    Device a;
    for (char digit : {'1', '2', '3'}) writeText(a.path(entryName(digit)), entry(std::string(1, digit), 1));
    a.acknowledgeAll();
    ASSERT_TRUE(a.offered().empty());

    struct Case {
        const char* label;
        std::function<void()> change;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"written in place", [&] { writeText(a.path(entryName('1')), entry("um", 2)); }, {entryName('1')}},
        {"replaced by a rename",
         [&] {
             writeText(a.path("novo.tmp"), entry("dois", 2));
             fs::rename(a.path("novo.tmp"), a.path(entryName('2')));
         },
         {entryName('2')}},
        {"new", [&] { writeText(a.path(entryName('4')), entry("quatro", 1)); }, {entryName('4')}},
        {"no record file", [&] { writeText(a.path("notas.txt"), "x"); }, {}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(a.offered(), c.offered) << c.label;
        a.acknowledgeAll();
        EXPECT_TRUE(a.offered().empty()) << c.label;
    }

    // An unreadable file is named, and offered once it is mended.
    writeText(a.path(entryName('5')), "{oops");
    std::vector<std::string> skipped;
    EXPECT_TRUE(a.ledger.sync().nextSyncRecords(kSyncOfferPassLink, {}, 100, &skipped).empty());
    EXPECT_EQ(skipped, std::vector<std::string>{entryName('5')});
    writeText(a.path(entryName('5')), entry("cinco", 1));
    EXPECT_EQ(a.offered(), std::vector<std::string>{entryName('5')});
}

TEST(SyncOfferPass, ARecordReceivedAsItCameIsNotOfferedBackToItsSender) {
    Device a;
    Device b;
    writeText(a.path(entryName('1')), entry("de a", 1));
    writeText(a.path(entryName('2')), entry("de a", 1));
    // b holds another version of the second, with no common ancestry: what
    // it keeps is not what a sent.
    writeText(b.path(entryName('2')), entry("de b", 1));
    std::vector<app::SyncIncoming> burst;
    for (const app::SyncOffer& offer : a.ledger.sync().nextSyncRecords(kSyncOfferPassLink, {}, 10)) {
        burst.push_back({offer.name, offer.envelope});
    }
    ASSERT_EQ(burst.size(), 2u);
    for (const app::SyncReceipt& receipt : b.ledger.sync().receiveSyncRecords(kSyncOfferPassLink, burst, "linux")) {
        EXPECT_FALSE(receipt.failure);
    }
    EXPECT_EQ(b.offered(), std::vector<std::string>{entryName('2')}) << "only the version a does not hold";
    // Another link's peer has neither.
    EXPECT_EQ(b.offered(kOther), (std::vector<std::string>{entryName('1'), entryName('2')}));
}

// The mesh link that takes over from the link a pairing saved reaches the
// same device: what that device acknowledged on the older link, before or
// after the takeover, is not sent again.
TEST(SyncOfferPass, WhatTheDeviceAcknowledgedOnALinkTakenOverStillCounts) {
    Device a;
    const std::string remote(32, 'e');
    a.ledger.sync().addSyncLink({{"link", kSyncOfferPassLink}, {"side", "a"}, {"usage", "commercial"}, {"remote", remote}});
    for (char digit : {'1', '2'}) writeText(a.path(entryName(digit)), entry(std::string(1, digit), 1));
    const std::vector<app::SyncOffer> offers = a.ledger.sync().nextSyncRecords(kSyncOfferPassLink, {}, 100);
    ASSERT_EQ(offers.size(), 2u);
    a.ledger.sync().confirmSyncRecord(kSyncOfferPassLink, offers[0].name, core::wifiFingerprint(offers[0].envelope));

    a.ledger.sync().addSyncLink({{"link", kOther}, {"side", "b"}, {"usage", "commercial"}, {"remote", remote},
                                 {"mesh", "true"}});
    EXPECT_EQ(a.offered(kOther), std::vector<std::string>{offers[1].name});
    // Still in flight on the older link when the new one took over.
    a.ledger.sync().confirmSyncRecord(kSyncOfferPassLink, offers[1].name, core::wifiFingerprint(offers[1].envelope));
    EXPECT_TRUE(a.offered(kOther).empty());
    writeText(a.path(entryName('3')), entry("3", 1));
    EXPECT_EQ(a.offered(kOther), std::vector<std::string>{entryName('3')});
}

} // namespace
