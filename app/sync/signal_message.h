#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app::sync {

// One message of the signalling service, as a peer session reads it.
struct SignalMessage {
    enum class Kind { Peer, Offer, Answer, Ice, Other };
    Kind kind = Kind::Other;
    // Offer and answer: the session description.
    std::string sdp;
    // Ice: the candidate line, its media id (none for null) and its media
    // line index (none for null).
    std::string candidate;
    std::optional<std::string> mid;
    std::optional<int> mlineIndex;
};

// Reads one signalling message: a JSON object with a "kind". Throws a
// core::Error for a text that is no such object, or an offer, answer or
// candidate with fields of the wrong type; kinds it does not know are
// Other.
SignalMessage parseSignal(std::string_view text);

} // namespace app::sync
