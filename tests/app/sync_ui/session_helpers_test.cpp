// The small helpers a connection leans on: which records a round of offers
// holds back, and the name a connection goes by in the diagnostic log.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/ui/session_messages.h"
#include "app/sync/ui/session_store.h"

namespace {

using app::SyncLink;

TEST(SessionOffers, ARecordIsHeldBackOnlyWhileItIsTheVersionThePeerRefused) {
    const std::map<std::string, std::string> skip{{"every", ""}, {"one", "f1"}};
    struct Case {
        const char* name;
        const char* fingerprint;
        bool skipped;
    };
    const Case cases[] = {
        {"every", "f9", true},  // no fingerprint: every version waits
        {"one", "f1", true},    // the version the peer refused
        {"one", "f2", false},   // changed since: offered again
        {"other", "f1", false}, // not in the list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::sync::skippedOffer(skip, c.name, c.fingerprint), c.skipped) << c.name << " " << c.fingerprint;
    }
}

TEST(SessionLog, AConnectionIsNamedByItsLinksPlaceOrAsAnInvitation) {
    SyncLink first;
    app::setLinkValue(first, "link", "k1");
    SyncLink second;
    app::setLinkValue(second, "link", "k2");
    const std::vector<SyncLink> links{first, second};
    EXPECT_EQ(app::sync::connectionLabel(links, nullptr), "Convite");
    EXPECT_EQ(app::sync::connectionLabel(links, &first), "Aparelho 1");
    EXPECT_EQ(app::sync::connectionLabel(links, &second), "Aparelho 2");
}

} // namespace
