/*
 * Checks the arithmetic behind page zoom, table zoom and the back-to-top button with plain numbers
 * and no window. The page and table rules are free functions that get the current values and
 * return the new ones. PinchTracker instead keeps state between calls: down() adds a touch, move()
 * gives a zoom while two are tracked, and up() ends the pinch. Its expected zooms therefore depend
 * on the calls made before them in the same test.
 */
#include <gtest/gtest.h>

#include "app/shell/zoom_rules.h"

namespace app {
namespace {

TEST(PageZoom, WheelStepsAndStopsAtTheLimits) {
    double zoom = 1.0;
    // A positive delta zooms out. Ten steps of 0.1 from 1.0 would reach 0, so ending on
    // kPageZoomMin shows that the lower limit holds.
    for (int i = 0; i < 10; ++i) zoom = pageZoomByWheel(zoom, 120);
    EXPECT_DOUBLE_EQ(zoom, kPageZoomMin);

    zoom = pageZoomByWheel(1.9, -120);
    EXPECT_DOUBLE_EQ(zoom, 2.0);
    EXPECT_DOUBLE_EQ(pageZoomByWheel(zoom, -120), 2.0);

    // Only the sign of the delta counts, not its size: -1 moves a full 0.1, just as a zero delta
    // does in the other direction.
    EXPECT_NEAR(pageZoomByWheel(1.0, 0), 0.9, 1e-12) << "a zero delta counts as wheel down";
    EXPECT_NEAR(pageZoomByWheel(1.0, -1), 1.1, 1e-12);
}

TEST(PageZoom, ToggleGoesBackToOneFromAnyOtherZoom) {
    struct Case { double zoom; double toggled; };
    // The earlier zoom is not remembered: 0.8 goes to 1.0, and a second toggle would give 1.5.
    for (const Case& c : std::vector<Case>{{1.0, 1.5}, {1.5, 1.0}, {0.8, 1.0}, {2.0, 1.0}, {0.65, 1.0}}) {
        SCOPED_TRACE(c.zoom);
        EXPECT_DOUBLE_EQ(toggledPageZoom(c.zoom), c.toggled);
    }
}

TEST(PageList, BackToTopOnlyBeyond180) {
    EXPECT_FALSE(backToTopShown(0));
    EXPECT_FALSE(backToTopShown(180));
    // A fraction past the limit is enough, so the offset must not be cut to a whole number first.
    EXPECT_TRUE(backToTopShown(180.5));
    EXPECT_TRUE(backToTopShown(181));
}

TEST(TableZoomStep, KeepsTheFocalPointAndDropsTinySteps) {
    struct Case {
        const char* name;
        double current, next;
        ScrollPoint base, focal;
        std::optional<ScrollPoint> target;
    };
    // With r = next / current, x is (base + f) * r - f: (50 + 100) * 2 - 100 = 200. Vertically the
    // first 16 of the focal point do not count and the base is not scaled: 10 + (116 - 16) * (2 -
    // 1) = 110, and back 110 + 100 * (0.5 - 1) = 60. A focal y of 8 lies within the 16, so y stays
    // 30.
    const std::vector<Case> cases = {
        {"no change", 1.0, 1.0, {0, 0}, {100, 100}, std::nullopt},
        {"tiny step", 1.2, 1.204, {0, 0}, {100, 100}, std::nullopt},
        {"tiny step onto 1.0 still lands", 1.003, 1.0, {0, 0}, {0, 16}, ScrollPoint{0, 0}},
        // Content x under the fingers: (base + f) / zoom stays the same.
        {"zoom in doubles", 1.0, 2.0, {50, 10}, {100, 116}, ScrollPoint{200, 110}},
        {"zoom out halves", 2.0, 1.0, {200, 110}, {100, 116}, ScrollPoint{50, 60}},
        {"focal above the scrollbar inset moves nothing vertically", 1.0, 2.0, {0, 30}, {10, 8}, ScrollPoint{10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = tableZoomScrollTarget(c.current, c.next, c.base, c.focal);
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (target) {
            EXPECT_DOUBLE_EQ(target->x, c.target->x);
            EXPECT_DOUBLE_EQ(target->y, c.target->y);
        }
    }
}

TEST(PinchTracker, TwoTouchesPinchWithinTheTableRange) {
    PinchTracker pinch;
    pinch.down(1, {0, 0}, true, 1.0);
    EXPECT_FALSE(pinch.pinching());
    EXPECT_EQ(pinch.move(1, {5, 0}), std::nullopt) << "one finger does not zoom";
    pinch.down(2, {105, 0}, true, 1.0);
    ASSERT_TRUE(pinch.pinching());

    // The first finger's move to x = 5 counted although it gave no zoom, so the pinch starts at
    // distance 100. Now 205 - 5 = 200 gives 2.0, with the focal point midway at 105. Later moves
    // also measure from the 100: 1000 would give 10 and 5 would give 0.05, and both are held to
    // the table limits.
    EXPECT_DOUBLE_EQ(*pinch.move(2, {205, 0}), 2.0);
    EXPECT_DOUBLE_EQ(pinch.focal().x, 105);
    EXPECT_DOUBLE_EQ(*pinch.move(2, {1005, 0}), kTableZoomMax);
    EXPECT_DOUBLE_EQ(*pinch.move(2, {10, 0}), kTableZoomMin);
}

TEST(PinchTracker, PinchScalesFromTheZoomAtItsStart) {
    PinchTracker pinch;
    pinch.down(1, {0, 0}, true, 1.5);
    pinch.down(2, {0, 100}, true, 1.5);
    // The distance grows from 100 to 120, and that 1.2 multiplies the 1.5 passed to down().
    EXPECT_DOUBLE_EQ(*pinch.move(1, {0, -20}), 1.5 * 1.2);
}

TEST(PinchTracker, IgnoresMiceAndAThirdFingerAndEndsWhenOneLifts) {
    PinchTracker pinch;
    pinch.down(7, {0, 0}, false, 1.0);
    EXPECT_EQ(pinch.trackedCount(), 0u) << "a mouse is never tracked";

    pinch.down(1, {0, 0}, true, 1.0);
    pinch.down(2, {100, 0}, true, 1.0);
    pinch.down(3, {300, 0}, true, 1.0);
    EXPECT_EQ(pinch.trackedCount(), 2u);
    EXPECT_EQ(pinch.move(3, {900, 0}), std::nullopt) << "the third finger is ignored";

    pinch.up(1);
    EXPECT_FALSE(pinch.pinching());
    EXPECT_EQ(pinch.move(2, {400, 0}), std::nullopt);
}

TEST(PinchTracker, TouchesStartingTogetherDoNotDivideByZero) {
    PinchTracker pinch;
    pinch.down(1, {10, 10}, true, 1.0);
    pinch.down(2, {10.5, 10}, true, 1.0);
    // The fingers start 0.5 apart. Spreading them later does not help, because the ratio is taken
    // from the start distance.
    EXPECT_EQ(pinch.move(2, {200, 10}), std::nullopt) << "a start distance under 1 gives no zoom";
}

} // namespace
} // namespace app
