/*
 * Checks the host's window rules as plain functions, without opening a window. Placement tests
 * pass a work area, a dpi and a logical size and compare the resulting pixel rectangle. Channel
 * tests hand in a resize callback that records widths and can refuse, standing in for the window.
 */
#include <gtest/gtest.h>

#include "host/window_channel.h"
#include "host/window_rules.h"

using host::LogicalSize;
using host::MonitorInfo;
using host::PixelRect;

TEST(FitOnMonitor, CentresTheScaledSizeInTheWorkArea) {
    struct Case {
        double dpi;
        LogicalSize size;
        PixelRect expected;
    };
    // At 96 dpi the 430 x 720 phone size keeps its pixels: left is (1920 - 430) / 2 = 745 and top
    // (1040 - 720) / 2 = 160. At 144 dpi it grows by 1.5 to 645 x 1080; the height is cut to 1040,
    // and the left edge of 637.5 is rounded down to 637.
    const PixelRect area{0, 0, 1920, 1040};
    const Case cases[] = {
        {96, host::desktopSize, {400, 0, 1520, 1040}},
        {96, host::phonePreviewSize, {745, 160, 1175, 880}},
        {144, host::desktopSize, {120, 0, 1800, 1040}},
        {144, host::phonePreviewSize, {637, 0, 1282, 1040}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + std::to_string(c.size.width));
        const auto rect = host::fitOnMonitor(MonitorInfo{area, c.dpi}, c.size);
        ASSERT_TRUE(rect);
        EXPECT_EQ(*rect, c.expected);
    }
    // A work area away from the origin (a second monitor) keeps its offset.
    const auto offset = host::fitOnMonitor(MonitorInfo{{1920, 40, 3840, 1080}, 96}, host::phonePreviewSize);
    // The same centring with the area's origin added: 1920 + 745 = 2665 and 40 + 160 = 200.
    EXPECT_EQ(*offset, (PixelRect{2665, 200, 3095, 920}));
    EXPECT_FALSE(host::fitOnMonitor(std::nullopt, host::desktopSize));
}

// The window manager's title bar and borders stay inside the work area: a
// window as tall as the screen loses their height, a small one is centred
// frame included.
TEST(FitOnMonitor, KeepsTheFrameInsideTheWorkArea) {
    struct Case {
        const char* name;
        LogicalSize size;
        host::FrameMargins frame;
        PixelRect expected;
    };
    // The rectangles exclude the frame, but centring includes it. For the phone preview the outer
    // height is 20 + 720 + 5 = 745, leaving 255; half of that, rounded down, is 127, and the title
    // bar's 20 puts the top at 147. The 2000 wide case shrinks to 1600 - 4 - 4 = 1592.
    const PixelRect area{0, 0, 1600, 1000};
    const Case cases[] = {
        {"desktop, openbox frame", host::desktopSize, {1, 20, 1, 5}, {240, 20, 1360, 995}},
        {"phone preview, openbox frame", host::phonePreviewSize, {1, 20, 1, 5}, {585, 147, 1015, 867}},
        {"no frame known yet", host::desktopSize, {}, {240, 0, 1360, 1000}},
        {"frame wider than the room", {2000, 300}, {4, 30, 4, 4}, {4, 363, 1596, 663}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rect = host::fitOnMonitor(MonitorInfo{area, 96}, c.size, c.frame);
        ASSERT_TRUE(rect);
        EXPECT_EQ(*rect, c.expected);
        EXPECT_GE(rect->left - c.frame.left, area.left);
        EXPECT_GE(rect->top - c.frame.top, area.top);
        EXPECT_LE(rect->right + c.frame.right, area.right);
        EXPECT_LE(rect->bottom + c.frame.bottom, area.bottom);
    }
}

TEST(WindowTitle, CaseSensitiveSearchOfThePath) {
    EXPECT_EQ(host::windowTitleForPath(R"(C:\Apps\tolvek_veiculos.exe)"), "Tolvek Veículos");
    // A capital T is enough to miss the match, and the title falls back to the plain one.
    EXPECT_EQ(host::windowTitleForPath(R"(C:\Apps\Tolvek_Veiculos.exe)"), "Tolvek");
    EXPECT_EQ(host::windowTitleForPath("/opt/x/tolvek_delivery.exe"), "Tolvek Delivery");
    // Both names occur in this path, and the vehicles title wins although the delivery name comes
    // first.
    EXPECT_EQ(host::windowTitleForPath("/tolvek_delivery.exe/tolvek_veiculos.exe"), "Tolvek Veículos");
    EXPECT_EQ(host::windowTitleForPath("/usr/bin/app_quorrelantiva"), "Tolvek");
}

TEST(WindowChannel, PreviewTakesOnlyABoolean) {
    std::vector<int> widths;
    bool allow = true;
    // Records the width before answering, so a refused resize still leaves its entry.
    auto resize = [&](LogicalSize s) {
        widths.push_back(s.width);
        return allow;
    };
    using Kind = engine::MethodReply::Kind;
    EXPECT_EQ(host::handleWindowCall({"preview", true}, resize).kind, Kind::success);
    EXPECT_EQ(host::handleWindowCall({"preview", false}, resize).kind, Kind::success);
    EXPECT_EQ(widths, (std::vector<int>{430, 1120}));
    // Values that loosely mean true or false are not converted: 1, null and "true" are all errors.
    for (const engine::Value& bad : {engine::Value(1), engine::Value(nullptr), engine::Value("true")}) {
        const auto reply = host::handleWindowCall({"preview", bad}, resize);
        EXPECT_EQ(reply.kind, Kind::error);
        EXPECT_EQ(reply.errorCode, "window");
        EXPECT_EQ(reply.errorMessage, "Could not change the window preview.");
    }
    allow = false;
    EXPECT_EQ(host::handleWindowCall({"preview", true}, resize).kind, Kind::error);
    // The method name must match exactly, in case and in length; anything else is not implemented,
    // which callers can tell apart from an error.
    EXPECT_EQ(host::handleWindowCall({"Preview", true}, resize).kind, Kind::notImplemented);
    EXPECT_EQ(host::handleWindowCall({"previews", true}, resize).kind, Kind::notImplemented);
    // Two accepted calls plus the one the callback refused make three.
    EXPECT_EQ(widths.size(), 3u); // refused arguments never reached the window
}
