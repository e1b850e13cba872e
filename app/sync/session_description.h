#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app::sync {

// The certificate fingerprint a session description announces: its first
// "a=fingerprint:" line (session or media level) as "<hash> <HEX>" with the
// hash name lower-cased and the hex upper-cased; none without one.
std::optional<std::string> sdpFingerprint(std::string_view sdp);

// What identifies the two ends of one connection: the offer's and the
// answer's fingerprints, in that order; empty unless both have one.
std::string channelBinding(std::string_view offerSdp, std::string_view answerSdp);

// The fingerprint of a PEM certificate as a description announces it:
// "sha-256 " and the SHA-256 of its DER bytes as colon-separated upper-case
// hex; none when the text holds no readable certificate.
std::optional<std::string> certificateFingerprint(std::string_view pem);

// The "a=mid:" of the media section at the 0-based index; empty without.
std::string sdpMid(std::string_view sdp, int mediaIndex);

} // namespace app::sync
