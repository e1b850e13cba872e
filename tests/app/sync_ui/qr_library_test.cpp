// The pairing QR code as the program draws it reads back with the decoder
// the scanner uses, found at run time.
#include <gtest/gtest.h>

#include "app/sync/ui/qr_library.h"

namespace {

using namespace app::sync;

TEST(QrLibrary, TheDrawnInvitationReadsBackAndABlankFrameHasNone) {
    // The runtime package is part of the program's setup: its absence is a
    // fault of the machine, not a pass.
    ASSERT_TRUE(qrDecoderAvailable());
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
    // Fewer pixels than the size says are never handed to the decoder.
    GrayImage shortImage = drawQr(qrModules(pairingQrText("123456")), 4);
    shortImage.pixels.resize(shortImage.pixels.size() / 2);
    EXPECT_TRUE(readQrCodes(shortImage).empty());
}

} // namespace
