// The pairing QR code as the program draws it reads back with the decoder
// the scanner uses; the scanner takes a PIN only from an invitation's code.
#include <gtest/gtest.h>

#include "app/sync/qr_codes.h"

namespace {

using namespace app::sync;

TEST(QrCodes, TheDrawnInvitationReadsBackAndABlankFrameHasNone) {
    for (const std::string pin : {"000042", "987654"}) {
        const QrModules code = qrModules(pairingQrText(pin));
        ASSERT_GT(code.size, 0);
        // The smallest version that holds 18 bytes at level M is 2 (25 modules).
        EXPECT_EQ(code.size, 25);
        const GrayImage drawn = drawQr(code, 4);
        EXPECT_EQ(drawn.width, (25 + 8) * 4);
        const std::vector<std::string> read = readQrCodes(drawn);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], "DEVODU-DEDU:" + pin);
        EXPECT_EQ(pairingPinOf(read), pin);
    }
    GrayImage blank;
    blank.width = 320;
    blank.height = 240;
    blank.pixels.assign(320 * 240, 200);
    EXPECT_TRUE(readQrCodes(blank).empty());
    EXPECT_TRUE(readQrCodes(GrayImage{}).empty());
}

TEST(QrCodes, OnlyThePrefixAndSixDigitsMakeAPin) {
    struct Case {
        std::vector<std::string> codes;
        std::optional<std::string> pin;
    };
    const std::vector<Case> cases = {
        {{"DEVODU-DEDU:004213"}, "004213"},
        {{"DEVODU-DEDU:12345a"}, std::nullopt},
        {{"DEVODU-DEDU:12345"}, std::nullopt},
        {{"DEVODU-DEDU:1234567"}, std::nullopt},
        {{"123456"}, std::nullopt},
        {{"devodu-dedu:123456"}, std::nullopt},
        {{""}, std::nullopt},
        // The first code that qualifies, in the order found.
        {{"https://example.org", "DEVODU-DEDU:111111", "DEVODU-DEDU:222222"}, "111111"},
    };
    for (const Case& c : cases) EXPECT_EQ(pairingPinOf(c.codes), c.pin) << (c.codes.empty() ? "" : c.codes[0]);
}

} // namespace
