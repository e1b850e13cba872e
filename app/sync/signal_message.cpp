/*
 * Turns one signalling text into a SignalMessage, filling the fields its kind uses and leaving the
 * others at their defaults. A field that fails its check leaves by exception, so the caller gets
 * no half-read message.
 */
#include "app/sync/signal_message.h"

#include <limits>

#include "core/errors.h"
#include "core/json.h"

namespace app::sync {

SignalMessage parseSignal(std::string_view text) {
    const core::Json message = core::parseObject(text);
    const std::string kind = core::stringAt(message, "kind").value_or("");
    SignalMessage read;
    if (kind == "peer") {
        read.kind = SignalMessage::Kind::Peer;
    } else if (kind == "offer" || kind == "answer") {
        read.kind = kind == "offer" ? SignalMessage::Kind::Offer : SignalMessage::Kind::Answer;
        read.sdp = core::requireString(message, "sdp");
    } else if (kind == "ice") {
        read.kind = SignalMessage::Kind::Ice;
        const core::Json& candidate = core::valueAt(message, "candidate");
        const std::optional<std::string> line = core::stringAt(candidate, "candidate");
        const core::Json* mid = candidate.is_object() && candidate.contains("sdpMid") ? &candidate["sdpMid"] : nullptr;
        const core::Json* index =
            candidate.is_object() && candidate.contains("sdpMLineIndex") ? &candidate["sdpMLineIndex"] : nullptr;
        // The range is checked in 64 bits because the value is narrowed to int below: 2147483647
        // passes, 2147483648 is refused instead of wrapping.
        const bool indexFits = index == nullptr || index->is_null() ||
                               (index->is_number_integer() && index->get<std::int64_t>() >= 0 &&
                                index->get<std::int64_t>() <= std::numeric_limits<int>::max());
        // Absent and null mean the same for the media id and the index, and leave them unset; any
        // other wrong type rejects the whole candidate.
        if (!line || (mid != nullptr && !mid->is_null() && !mid->is_string()) || !indexFits) {
            throw core::TypeError("Signal key \"candidate\" is not a candidate");
        }
        read.candidate = *line;
        if (mid != nullptr && mid->is_string()) read.mid = mid->get<std::string>();
        if (index != nullptr && index->is_number_integer()) read.mlineIndex = int(index->get<std::int64_t>());
    }
    return read;
}

} // namespace app::sync
