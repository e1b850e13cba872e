#include "core/parallel_indexes.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ForEachIndex, RunsEveryIndexOnceWhateverTheCount) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{33},
                                    std::size_t{1000}, std::size_t{4099}}) {
        std::vector<std::atomic<int>> runs(count);
        core::forEachIndex(count, 8, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "count " << count << " index " << i;
    }
}

TEST(ForEachIndex, FewItemsStayOnTheCallingThread) {
    std::set<std::thread::id> threads;
    std::mutex mutex;
    core::forEachIndex(100, 256, [&](std::size_t) {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// As a loop in order would: the failure of the lowest index wins, however
// the items were shared out and whichever failed first.
TEST(ForEachIndex, RethrowsTheFailureOfTheLowestIndex) {
    for (int round = 0; round < 10; ++round) {
        try {
            core::forEachIndex(5000, 16, [round](std::size_t i) {
                // The lowest failure comes last in time on every other round
                // (a slow item, the case itself).
                if (i == 777 && round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (i == 4321 || i == 777 || i == 2500) throw std::runtime_error("item " + std::to_string(i));
            });
            FAIL() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            ASSERT_STREQ(e.what(), "item 777");
        }
    }
}

} // namespace
