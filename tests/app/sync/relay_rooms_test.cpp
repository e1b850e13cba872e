// The relay's rooms: which paths it takes, who meets whom, where messages
// go, and the limits on rooms and on PIN joins.
#include <gtest/gtest.h>

#include "app/sync/relay_rooms.h"

namespace {

using app::sync::RelayRooms;
using Refusal = RelayRooms::Refusal;

const std::string kKey(64, 'e');

TEST(RelayRooms, OnlyThePairAndLinkPathsNameARoom) {
    struct Case {
        std::string path;
        std::optional<std::string> room;
    };
    const std::vector<Case> cases{
        {"/v1/pair/012345/a", "pair/012345"},
        {"/v1/pair/012345/b", "pair/012345"},
        {"/v1/link/" + kKey + "/b", "link/" + kKey},
        {"/v1/pair/01234/a", std::nullopt},
        {"/v1/pair/0123456/a", std::nullopt},
        {"/v1/pair/01234x/a", std::nullopt},
        {"/v1/pair/012345/c", std::nullopt},
        {"/v1/pair/012345/a/", std::nullopt},
        {"/v2/pair/012345/a", std::nullopt},
        {"/v1/link/" + std::string(64, 'E') + "/a", std::nullopt},
        {"/v1/link/" + std::string(63, 'e') + "/a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto parsed = app::sync::parseRelayPath(c.path);
        ASSERT_EQ(parsed.has_value(), c.room.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->room, *c.room);
        }
    }
}

TEST(RelayRooms, TwoSidesMeetAndAReturningSideReplacesItsStaleConnection) {
    RelayRooms rooms({2, 12});
    const std::string link = "/v1/link/" + kKey + "/";
    EXPECT_FALSE(rooms.join(1, link + "a", "x", 0).met);
    EXPECT_EQ(rooms.peerOf(1), std::nullopt);
    const auto met = rooms.join(2, link + "b", "y", 0).met;
    ASSERT_TRUE(met);
    EXPECT_EQ(*met, std::make_pair(RelayRooms::Connection{1}, RelayRooms::Connection{2}));
    EXPECT_EQ(rooms.peerOf(1), 2u);
    EXPECT_EQ(rooms.peerOf(2), 1u);

    const auto again = rooms.join(3, link + "a", "x", 0);
    EXPECT_EQ(again.replaced, 1u);
    EXPECT_EQ(rooms.peerOf(2), 3u);
    EXPECT_EQ(rooms.peerOf(1), std::nullopt);
    rooms.leave(1); // the stale one closing frees nothing
    EXPECT_EQ(rooms.peerOf(2), 3u);
    rooms.leave(2);
    rooms.leave(3);
    EXPECT_EQ(rooms.roomCount(), 0);

    // The room limit counts rooms, not sides.
    EXPECT_EQ(rooms.join(4, "/v1/pair/000001/a", "x", 0).refused, Refusal::none);
    EXPECT_EQ(rooms.join(5, "/v1/pair/000002/a", "x", 0).refused, Refusal::none);
    EXPECT_EQ(rooms.join(6, "/v1/pair/000003/a", "x", 0).refused, Refusal::full);
    EXPECT_EQ(rooms.join(7, "/v1/pair/000002/b", "x", 0).refused, Refusal::none);
    EXPECT_EQ(rooms.join(8, "/v1/nothing", "x", 0).refused, Refusal::badPath);
}

TEST(RelayRooms, PinJoinsAreLimitedPerAddressAndMinuteWithoutGrowingForEveryAddress) {
    RelayRooms rooms({100000, 2});
    RelayRooms::Connection next = 0;
    const auto pinJoin = [&](const std::string& address, std::int64_t at) {
        const RelayRooms::Connection connection = next++;
        const Refusal refused = rooms.join(connection, "/v1/pair/123456/b", address, at).refused;
        rooms.leave(connection);
        return refused;
    };
    EXPECT_EQ(pinJoin("10.0.0.1", 0), Refusal::none);
    EXPECT_EQ(pinJoin("10.0.0.1", 1000), Refusal::none);
    EXPECT_EQ(pinJoin("10.0.0.1", 59'999), Refusal::tooManyPinJoins);
    EXPECT_EQ(pinJoin("10.0.0.2", 59'999), Refusal::none) << "another address counts apart";
    EXPECT_EQ(pinJoin("10.0.0.1", 60'000), Refusal::none) << "the first join is a minute old";
    // Guesses from ever new addresses: the expired ones are let go.
    for (int i = 0; i < 5000; ++i) pinJoin("2001:db8::" + std::to_string(i), 120'000 + i * 60'000);
    EXPECT_LT(rooms.countedAddresses(), 2000u);
}

// What could be a guess counts: a join as the joining side, found or not,
// and one into a room its inviter holds. An inviter opening rooms of its
// own, however many, takes nothing from the joins it may make.
TEST(RelayRooms, OnlyPinJoinsThatCanReachSomeoneCountTowardsTheLimit) {
    RelayRooms rooms({100000, 2});
    RelayRooms::Connection next = 0;
    const auto join = [&](const std::string& path) { return rooms.join(next++, path, "10.0.0.1", 0).refused; };
    for (int pin = 100000; pin < 100010; ++pin) {
        EXPECT_EQ(join("/v1/pair/" + std::to_string(pin) + "/a"), Refusal::none) << pin;
    }
    EXPECT_EQ(join("/v1/pair/100000/b"), Refusal::none) << "the joining side of a held room";
    EXPECT_EQ(join("/v1/pair/999999/b"), Refusal::none) << "a joining side that finds no one";
    EXPECT_EQ(join("/v1/pair/100001/b"), Refusal::tooManyPinJoins);
    EXPECT_EQ(join("/v1/pair/100002/a"), Refusal::tooManyPinJoins) << "the inviter's side of a held room";
    EXPECT_EQ(join("/v1/pair/200000/a"), Refusal::none) << "a room of its own";
}

} // namespace
