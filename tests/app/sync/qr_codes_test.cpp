// The pairing QR code's pixels, and the scanner takes a PIN only from an
// invitation's code (the codes made and read by the QR libraries are in
// sync_ui/qr_library_test.cpp).
#include <gtest/gtest.h>

#include "app/sync/qr_codes.h"

namespace {

using namespace app::sync;

TEST(QrCodes, TheCodeIsDrawnWithAQuietZoneOfFourModules) {
    QrModules code;
    code.size = 2;
    code.dark = {true, false, false, true};
    const GrayImage drawn = drawQr(code, 3);
    ASSERT_EQ(drawn.width, (2 + 8) * 3);
    ASSERT_EQ(drawn.height, drawn.width);
    const auto pixel = [&](int x, int y) { return drawn.pixels[std::size_t(y) * std::size_t(drawn.width) + std::size_t(x)]; };
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const int row = y / 3 - 4;
            const int column = x / 3 - 4;
            const bool dark = row >= 0 && row < 2 && column >= 0 && column < 2 && code.at(row, column);
            ASSERT_EQ(pixel(x, y), dark ? 0 : 255) << x << "," << y;
        }
    }
    EXPECT_TRUE(drawQr(QrModules{}, 4).pixels.empty());
    EXPECT_TRUE(drawQr(code, 0).pixels.empty());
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
