// The stops of closed channels: a stop that never ends holds neither the
// caller nor a settle past its limit, a delayed one is waited for, and one
// that throws still counts as done.
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/sync/ui/channel_stops.h"

namespace {

using app::sync::ChannelStops;
using namespace std::chrono_literals;

TEST(ChannelStops, AStuckStopHoldsNoOneAndASettleEndsAtItsLimit) {
    ChannelStops stops;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    // Added here and returning at once, though the stop cannot end yet.
    stops.add([released, &ran] {
        released.wait();
        ++ran;
    }, 0ms);
    EXPECT_FALSE(stops.settle(50ms)) << "a stuck stop was taken as done";
    EXPECT_EQ(ran.load(), 0);
    release.set_value();
    EXPECT_TRUE(stops.settle(60s));
    EXPECT_EQ(ran.load(), 1);
}

TEST(ChannelStops, ASettleWaitsForDelayedStopsAndCountsOneThatThrows) {
    ChannelStops stops;
    std::atomic<int> ran{0};
    stops.add([&ran] { ++ran; }, 200ms);
    stops.add([&ran] {
        ++ran;
        throw std::runtime_error("the element refused");
    }, 0ms);
    EXPECT_TRUE(stops.settle(60s));
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(stops.settle(0ms)) << "nothing is left";
}

} // namespace
