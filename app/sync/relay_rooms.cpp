#include "app/sync/relay_rooms.h"

#include <algorithm>
#include <iterator>

namespace app::sync {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
// Beyond this many addresses, those whose joins have all expired are dropped
// at the next PIN join, so that guesses from many addresses cannot grow the
// relay's memory without end.
constexpr std::size_t kAddressesKept = 1024;

bool allOf(std::string_view text, bool (*accepted)(char)) {
    return std::all_of(text.begin(), text.end(), accepted);
}

} // namespace

std::optional<RelayRoomPath> parseRelayPath(std::string_view path) {
    constexpr std::string_view prefix = "/v1/";
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    path.remove_prefix(prefix.size());
    RelayRoomPath parsed;
    std::string_view key;
    if (path.substr(0, 5) == "pair/") {
        parsed.pin = true;
        key = path.substr(5, 6);
        if (key.size() != 6 || !allOf(key, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
        path.remove_prefix(5 + 6);
    } else if (path.substr(0, 5) == "link/") {
        key = path.substr(5, 64);
        if (key.size() != 64 || !allOf(key, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
            return std::nullopt;
        }
        path.remove_prefix(5 + 64);
    } else {
        return std::nullopt;
    }
    if (path != "/a" && path != "/b") return std::nullopt;
    parsed.sideA = path == "/a";
    parsed.room = std::string(parsed.pin ? "pair/" : "link/") + std::string(key);
    return parsed;
}

bool RelayRooms::allowPinJoin(const std::string& address, std::int64_t nowMs) {
    const auto expired = [nowMs](std::int64_t at) { return nowMs - at >= kMinuteMs; };
    if (pinJoins_.size() > kAddressesKept) {
        for (auto counted = pinJoins_.begin(); counted != pinJoins_.end();) {
            std::erase_if(counted->second, expired);
            counted = counted->second.empty() ? pinJoins_.erase(counted) : std::next(counted);
        }
    }
    std::vector<std::int64_t>& joins = pinJoins_[address];
    std::erase_if(joins, expired);
    if (static_cast<int>(joins.size()) >= limits_.pinJoinsPerMinute) return false;
    joins.push_back(nowMs);
    return true;
}

RelayRooms::Joined RelayRooms::join(Connection connection, std::string_view path, const std::string& address,
                                    std::int64_t nowMs) {
    Joined joined;
    const std::optional<RelayRoomPath> asked = parseRelayPath(path);
    if (!asked) {
        joined.refused = Refusal::badPath;
        return joined;
    }
    // Only a join that can reach someone counts towards the limit: one as
    // the joining side, or into a room another already holds. An inviter
    // opening a room of its own learns nothing, and counting it would let a
    // household's earlier pairings refuse its next one.
    const bool canReach = !asked->sideA || rooms_.count(asked->room) != 0;
    if (asked->pin && canReach && !allowPinJoin(address, nowMs)) {
        joined.refused = Refusal::tooManyPinJoins;
        return joined;
    }
    if (!rooms_.count(asked->room) && roomCount() >= limits_.rooms) {
        joined.refused = Refusal::full;
        return joined;
    }
    // A connection that joins again leaves its earlier seat first.
    leave(connection);
    Room& room = rooms_[asked->room];
    std::optional<Connection>& own = asked->sideA ? room.a : room.b;
    if (own) {
        // A side that comes again replaces its stale connection.
        joined.replaced = *own;
        seats_.erase(*own);
    }
    own = connection;
    seats_[connection] = {asked->room, asked->sideA};
    if (room.a && room.b) joined.met = std::make_pair(*room.a, *room.b);
    return joined;
}

std::optional<RelayRooms::Connection> RelayRooms::peerOf(Connection connection) const {
    const auto seat = seats_.find(connection);
    if (seat == seats_.end()) return std::nullopt;
    const Room& room = rooms_.at(seat->second.first);
    return seat->second.second ? room.b : room.a;
}

void RelayRooms::leave(Connection connection) {
    const auto seat = seats_.find(connection);
    if (seat == seats_.end()) return;
    const auto room = rooms_.find(seat->second.first);
    (seat->second.second ? room->second.a : room->second.b).reset();
    if (!room->second.a && !room->second.b) rooms_.erase(room);
    seats_.erase(seat);
}

} // namespace app::sync
