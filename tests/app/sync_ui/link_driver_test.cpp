// The driver of a link's session: two drivers wired to each other through
// their connections, with store calls the test answers when it wants. An
// answer meant for an earlier session, a message that cannot go, and an
// ended session.
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/ui/link_driver.h"
#include "app/sync/ui/session_messages.h"

namespace link_driver_test {

using namespace app::sync;

const std::string kLink = "00112233445566778899aabbccddeeff";
const std::string kDeviceA(32, 'a');
const std::string kDeviceB(32, 'b');

struct End : LinkHost {
    explicit End(char side) : side(side), driver(*this) {}

    bool sendText(const std::string& text) override {
        asked.push_back("send");
        if (!channelTakes) return false;
        outbox.push_back(text);
        return true;
    }
    void askOffers(SessionAction&, OffersDone done) override {
        asked.push_back("ask offers");
        offers.push_back(std::move(done));
    }
    void store(SessionAction&, StoredDone done) override {
        asked.push_back("store");
        stores.push_back(std::move(done));
    }
    void authenticated(const std::string& remote) override { asked.push_back("authenticated " + remote); }
    void mesh(const core::Json&) override { asked.push_back("mesh"); }
    void changed() override { asked.push_back("changed"); }
    void status() override { asked.push_back("status"); }
    void log(const std::string&) override {}
    void fail(const std::string& text) override { asked.push_back("fail " + text); }
    void rest() override { asked.push_back("rest"); }
    void wake() override { asked.push_back("wake"); }

    void open() {
        driver.open({kLink, side, "commercial", side == 'a' ? kDeviceA : kDeviceB, std::nullopt}, [this] { return now; },
                    SessionTimings{}, {});
    }
    // Whether the host was asked for `what` since `from`.
    bool askedFor(const std::string& what, std::size_t from = 0) const {
        return std::find(asked.begin() + std::ptrdiff_t(from), asked.end(), what) != asked.end();
    }

    char side;
    std::int64_t now = 1000;
    bool channelTakes = true;
    std::vector<std::string> asked;
    std::vector<std::string> outbox;
    std::deque<OffersDone> offers;
    std::deque<StoredDone> stores;
    LinkDriver driver;
};

struct Wire {
    Wire() {
        a.open();
        b.open();
        exchange();
    }
    void exchange() {
        for (int round = 0; round < 50; ++round) {
            std::vector<std::string> forB = std::exchange(a.outbox, {});
            std::vector<std::string> forA = std::exchange(b.outbox, {});
            if (forA.empty() && forB.empty()) return;
            for (const std::string& text : forB) b.driver.received(text);
            for (const std::string& text : forA) a.driver.received(text);
        }
    }
    End a{'a'};
    End b{'b'};
};

TEST(LinkDriver, TwoDriversAuthenticateAndAskTheirStoresForOffers) {
    Wire wire;
    EXPECT_TRUE(wire.a.askedFor("authenticated " + kDeviceB));
    EXPECT_TRUE(wire.b.askedFor("authenticated " + kDeviceA));
    EXPECT_EQ(wire.a.driver.meetingLink(), Meeting::Link::Live);
    EXPECT_FALSE(wire.a.offers.empty()) << "the store is asked what to offer";
}

// An answer of the store that comes once its session was replaced changes
// nothing of the new one; the new session's own answer is carried out.
TEST(LinkDriver, AStoreAnswerForAnEarlierSessionIsDropped) {
    Wire wire;
    ASSERT_FALSE(wire.a.offers.empty());
    OffersDone earlier = std::move(wire.a.offers.front());
    wire.a.offers.clear();
    wire.a.open();
    wire.b.open();
    wire.exchange();
    ASSERT_FALSE(wire.a.offers.empty());
    const std::size_t before = wire.a.asked.size();
    earlier({}, {}, nullptr);
    EXPECT_EQ(wire.a.asked.size(), before) << "the earlier session's answer was carried out";
    wire.a.offers.front()({}, {}, nullptr);
    EXPECT_GT(wire.a.asked.size(), before) << "the current session's answer did nothing";
}

// A message the channel does not take ends the round with the send's
// failure, and the session is over for the host.
TEST(LinkDriver, AMessageTheChannelDoesNotTakeEndsTheSession) {
    End a('a');
    a.channelTakes = false;
    a.open();
    EXPECT_EQ(a.asked, (std::vector<std::string>{"send", "fail " + sendFailedText()}));
    a.driver.failed();
    EXPECT_EQ(a.driver.session(), nullptr);
    EXPECT_EQ(a.driver.meetingLink(), Meeting::Link::None);
    EXPECT_FALSE(a.driver.channelLost("fim")) << "no session to tell";
    EXPECT_FALSE(a.driver.sendFrame({{"kind", "mesh"}}));
}

} // namespace link_driver_test
