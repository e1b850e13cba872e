#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::sync {

// Whom a path asked of the relay names: a pairing by its PIN or a saved link
// by its key, and the side.
struct RelayRoomPath {
    bool pin = false;
    std::string room; // "pair/<PIN>" or "link/<key>"
    bool sideA = true;
};

// "/v1/pair/<6 digits>/a|b" or "/v1/link/<64 lowercase hex>/a|b"; nothing else.
std::optional<RelayRoomPath> parseRelayPath(std::string_view path);

// The signalling relay's rooms without their sockets: which connection sits
// on which side of which room, whom a message goes to, and the limits that
// keep PIN guessing slow and the rooms few. The PIN joins counted are those
// that can reach someone: as the joining side, or into a held room. Connections are the caller's
// numbers, each used once.
class RelayRooms {
public:
    struct Limits {
        int rooms = 2000;
        int pinJoinsPerMinute = 12;
    };
    using Connection = std::uint64_t;
    enum class Refusal { none, badPath, tooManyPinJoins, full };
    struct Joined {
        Refusal refused = Refusal::none;
        // The same side's earlier connection, which the new one replaces.
        std::optional<Connection> replaced;
        // Both sides are there now: each is told of the other.
        std::optional<std::pair<Connection, Connection>> met;
    };

    explicit RelayRooms(Limits limits) : limits_(limits) {}

    // A connection asks for the room its path names, from that address, at
    // `nowMs` on a clock in milliseconds.
    Joined join(Connection connection, std::string_view path, const std::string& address, std::int64_t nowMs);
    // The other side of the connection's room, when it is there: where the
    // connection's messages go.
    std::optional<Connection> peerOf(Connection connection) const;
    // The connection closed: its side of the room is free, and a room left
    // empty is gone.
    void leave(Connection connection);
    int roomCount() const noexcept { return static_cast<int>(rooms_.size()); }
    // Addresses whose PIN joins are still counted.
    std::size_t countedAddresses() const noexcept { return pinJoins_.size(); }

private:
    struct Room {
        std::optional<Connection> a;
        std::optional<Connection> b;
    };
    bool allowPinJoin(const std::string& address, std::int64_t nowMs);

    Limits limits_;
    std::map<std::string, Room> rooms_;
    // Each connection's room and side.
    std::map<Connection, std::pair<std::string, bool>> seats_;
    std::map<std::string, std::vector<std::int64_t>> pinJoins_;
};

} // namespace app::sync
