#pragma once

// The seed of a test's random kill moments: TOLVEK_KILL_SEED when set, to
// replay a failure, else a fresh one. Printed either way, and named in every
// failure of the test through the trace it returns with.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tests {

inline std::uint32_t killSeed() {
    std::uint32_t seed = 0;
    const char* asked = std::getenv("TOLVEK_KILL_SEED");
    if (asked != nullptr && *asked != '\0') {
        const char* end = asked + std::strlen(asked);
        const auto [stop, error] = std::from_chars(asked, end, seed);
        if (error != std::errc() || stop != end) {
            ADD_FAILURE() << "TOLVEK_KILL_SEED is not a number: " << asked;
            seed = std::random_device{}();
        }
    } else {
        seed = std::random_device{}();
    }
    std::cout << "[ kill seed] replay with TOLVEK_KILL_SEED=" << seed << std::endl;
    ::testing::Test::RecordProperty("kill_seed", std::to_string(seed));
    return seed;
}

} // namespace tests

// A generator seeded by killSeed, and the seed named in every failure below.
#define TOLVEK_KILL_RANDOM(name)                                                                     \
    const std::uint32_t name##Seed = ::tests::killSeed();                                            \
    SCOPED_TRACE("TOLVEK_KILL_SEED=" + std::to_string(name##Seed));                                 \
    std::mt19937 name(name##Seed)
