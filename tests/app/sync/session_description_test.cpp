// What identifies one WebRTC connection: the certificate fingerprints of
// its offer and answer, which the pairing's comparison code covers, so a
// relay that answers each side with its own certificate shows other codes.
#include <gtest/gtest.h>

#include "app/sync/pairing_keys.h"
#include "app/sync/session_description.h"

namespace {

using namespace app::sync;

std::string description(const std::string& fingerprintLine, const std::string& mid = "0") {
    return "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n" + fingerprintLine +
           "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:" + mid + "\r\n";
}

TEST(SessionDescription, FingerprintsFromTheirLinesAtSessionOrMediaLevel) {
    struct Case {
        std::string sdp;
        std::optional<std::string> fingerprint;
    };
    const std::vector<Case> cases = {
        {description("a=fingerprint:sha-256 AB:cd:01\r\n"), "sha-256 AB:CD:01"},
        {description("a=fingerprint:SHA-256 ab:CD:02\n"), "sha-256 AB:CD:02"},
        // Only in the media section.
        {"v=0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=fingerprint:sha-256 0A:0B\r\n", "sha-256 0A:0B"},
        {description(""), std::nullopt},
        {description("a=fingerprint:sha-256\r\n"), std::nullopt},
        {description("a=fingerprint:sha-256 ZZ:01\r\n"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sdpFingerprint(c.sdp), c.fingerprint) << c.sdp;

    const std::string offer = description("a=fingerprint:sha-256 AA:01\r\n");
    const std::string answer = description("a=fingerprint:sha-256 BB:02\r\n", "data");
    EXPECT_EQ(channelBinding(offer, answer), "sha-256 AA:01|sha-256 BB:02");
    EXPECT_EQ(channelBinding(offer, description("")), "");
    EXPECT_EQ(sdpMid(answer, 0), "data");
    EXPECT_EQ(sdpMid(answer, 1), "");
}

TEST(SessionDescription, TheComparisonCodeCoversTheConnectionsCertificates) {
    PairingKeys inviter;
    PairingKeys joiner;
    const std::string binding = "sha-256 AA:01|sha-256 BB:02";
    const auto onA = inviter.agree(joiner.publicKey(), true, binding);
    const auto onB = joiner.agree(inviter.publicKey(), false, binding);
    EXPECT_EQ(onA.code, onB.code);
    EXPECT_EQ(onA.link, onB.link);

    // A relay in the middle holds a DTLS connection of its own with each
    // side: each sees the relay's certificate in place of the other's.
    const auto seenByA = inviter.agree(joiner.publicKey(), true, "sha-256 AA:01|sha-256 EE:99");
    const auto seenByB = joiner.agree(inviter.publicKey(), false, "sha-256 EE:98|sha-256 BB:02");
    EXPECT_NE(seenByA.code, seenByB.code);
    // The certificates enter the code only, never the key.
    EXPECT_EQ(seenByA.link, onA.link);
}

} // namespace
