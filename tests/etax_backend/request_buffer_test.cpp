#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "etax_backend/request_buffer.h"

namespace {

using etax_backend::RequestBuffer;

TEST(RequestBuffer, TakesRoomInOrderAcrossLargePagesAndRefusesBeyondItsCapacity) {
    constexpr std::size_t mb = std::size_t{1} << 20;
    RequestBuffer buffer(5 * mb);
    // Writes across the 2 MB steps in which the region becomes usable.
    char* first = buffer.take(3 * mb + 7);
    std::memset(first, 'a', 3 * mb + 7);
    const std::string_view kept = buffer.keep("texto");
    EXPECT_EQ(kept.data(), first + 3 * mb + 7);
    EXPECT_EQ(kept, "texto");

    // A scratch area given back is handed out again.
    char* scratch = buffer.take(mb);
    std::memset(scratch, 'b', mb);
    buffer.giveBack(mb);
    EXPECT_EQ(buffer.take(16), scratch);
    buffer.giveBack(16);

    // A read's room ends at the capacity's end, which takes no more.
    const std::size_t room = buffer.makeRoom(100 * mb);
    EXPECT_GE(room, 5 * mb - (3 * mb + 12));
    std::memset(buffer.next(), 'c', room);
    EXPECT_THROW(buffer.take(room + 1), std::bad_alloc);
    EXPECT_EQ(buffer.take(room), scratch);
    EXPECT_EQ(first[3 * mb + 6], 'a');
    EXPECT_EQ(kept, "texto");
}

} // namespace
