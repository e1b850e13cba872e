// Drives the relay's rooms with arbitrary joins, messages and closings: each
// line of the input is one event ("j <id> <address> <path>", "m <id>",
// "l <id>", "t <ms>"). Whatever comes, a room holds at most one connection a
// side, a message only ever goes to the other side of its own room, the
// limits hold, and a replaced or departed connection gets nothing more.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app/sync/relay_rooms.h"

namespace {

using app::sync::RelayRooms;

std::uint64_t number(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > (1u << 20)) break;
    }
    return value;
}

std::string_view word(std::string_view& line) {
    const std::size_t space = line.find(' ');
    const std::string_view first = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return first;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const RelayRooms::Limits limits{3, 2};
    RelayRooms rooms(limits);
    std::int64_t now = 0;
    // The oracle: each seated connection's room and side, as the events say.
    std::map<RelayRooms::Connection, std::pair<std::string, bool>> seated;
    std::set<RelayRooms::Connection> used;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(start, end - start);
        start = end + 1;
        const std::string_view op = word(line);
        if (op == "t") {
            now += static_cast<std::int64_t>(number(word(line)));
        } else if (op == "j") {
            const RelayRooms::Connection id = number(word(line));
            if (!used.insert(id).second) continue; // the relay numbers each connection once
            const std::string address(word(line));
            const RelayRooms::Joined joined = rooms.join(id, line, address, now);
            const auto path = app::sync::parseRelayPath(line);
            if ((joined.refused == RelayRooms::Refusal::badPath) != !path) __builtin_trap();
            if (joined.refused != RelayRooms::Refusal::none) {
                if (joined.replaced || joined.met || rooms.peerOf(id)) __builtin_trap();
                continue;
            }
            if (joined.replaced) {
                const auto stale = seated.find(*joined.replaced);
                if (stale == seated.end() || stale->second != std::make_pair(path->room, path->sideA)) __builtin_trap();
                seated.erase(stale);
            }
            for (const auto& [other, seat] : seated) {
                if (seat == std::make_pair(path->room, path->sideA)) __builtin_trap();
            }
            seated[id] = {path->room, path->sideA};
        } else if (op == "m" || op == "l") {
            const RelayRooms::Connection id = number(word(line));
            const std::optional<RelayRooms::Connection> peer = rooms.peerOf(id);
            const auto seat = seated.find(id);
            if (seat == seated.end()) {
                if (peer) __builtin_trap();
            } else {
                std::optional<RelayRooms::Connection> expected;
                for (const auto& [other, place] : seated) {
                    if (place.first == seat->second.first && place.second != seat->second.second) expected = other;
                }
                if (peer != expected) __builtin_trap();
            }
            if (op == "l") {
                rooms.leave(id);
                seated.erase(id);
            }
        }
        std::set<std::string> named;
        for (const auto& [id, seat] : seated) named.insert(seat.first);
        if (static_cast<int>(named.size()) != rooms.roomCount() || rooms.roomCount() > limits.rooms) __builtin_trap();
    }
    return 0;
}
