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

TEST(SessionDescription, ACertificatesFingerprintIsWrittenAsDescriptionsAnnounceIt) {
    const std::string pem =
        "-----BEGIN CERTIFICATE-----\n"
        "MIIBgjCCASegAwIBAgIUevt9TSNL9neHEq4ltYZsLP037gMwCgYIKoZIzj0EAwIw\n"
        "FjEUMBIGA1UEAwwLdG9sdmVrLXRlc3QwHhcNMjYxMjE2MTEyMjAzWhcNMjYxMjE3\n"
        "MTEyMjAzWjAWMRQwEgYDVQQDDAt0b2x2ZWstdGVzdDBZMBMGByqGSM49AgEGCCqG\n"
        "SM49AwEHA0IABE0dUIKwQA6+6fwDdJ3pOURPrJPE2ShzbiLJ2qRHORaz3b47IL9g\n"
        "Q43/jMHkc1ziBEgt6iu40d+Sg39q2AMyfk6jUzBRMB0GA1UdDgQWBBTi3bG2Jy7d\n"
        "lRk8lDXLNcIX32JLzTAfBgNVHSMEGDAWgBTi3bG2Jy7dlRk8lDXLNcIX32JLzTAP\n"
        "BgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0kAMEYCIQDYjdZq1yWGjZBnpRtH\n"
        "MAkEMEHcrWlIQhQ1RKVyKhwruwIhAJtRgkOtEa7bQrjl39vk21y52yInVSO8Y/Gf\n"
        "wO46mf0k\n"
        "-----END CERTIFICATE-----\n";
    const std::string fingerprint =
        "sha-256 36:3D:96:AB:CC:84:4B:5A:0D:6D:A6:8A:CA:FD:AF:26:61:3E:9A:45:6E:22:3F:B1:47:FF:94:D3:D4:BB:A8:BA";
    EXPECT_EQ(certificateFingerprint(pem), fingerprint);
    EXPECT_EQ(certificateFingerprint(pem), sdpFingerprint(description("a=fingerprint:sha-256 " + fingerprint.substr(8) + "\r\n")));
    for (const std::string& broken : {std::string(), pem.substr(0, 40), std::string("-----BEGIN CERTIFICATE-----\n!!\n-----END CERTIFICATE-----\n")}) {
        EXPECT_EQ(certificateFingerprint(broken), std::nullopt) << broken;
    }
}

} // namespace
