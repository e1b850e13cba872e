#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace app {

// Page zoom: Ctrl + wheel and the zoom button.
inline constexpr double kPageZoomMin = 0.65;
inline constexpr double kPageZoomMax = 2.0;
inline constexpr double kPageZoomStep = 0.1;

double clampPageZoom(double zoom);
// The zoom after one Ctrl + wheel notch; a delta of 0 or more means the wheel
// turned down (towards the user) and zooms out.
double pageZoomByWheel(double zoom, double downwardDelta);
// The zoom button: back to 1.0 from any other zoom, 1.5 from 1.0.
double toggledPageZoom(double zoom);

// The back-to-top button of a page list shows beyond this scroll offset.
inline constexpr double kBackToTopOffset = 180.0;
bool backToTopShown(double scrollOffset);

// Table zoom: pinch with two fingers.
inline constexpr double kTableZoomMin = 0.65;
inline constexpr double kTableZoomMax = 3.0;
// Room that the top scrollbar takes above an overflowing table.
inline constexpr double kTableScrollbarInset = 16.0;

struct ScrollPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ScrollPoint&, const ScrollPoint&) = default;
};

// The scroll offsets that keep the focal point (viewport coordinates) under
// the fingers when the zoom goes from current to next, starting from base;
// none when the step is dropped (no change, or a tiny step that does not
// land on 1.0).
std::optional<ScrollPoint> tableZoomScrollTarget(double current, double next, ScrollPoint base, ScrollPoint focal);

// Follows the touches over a table: at most two are tracked, the second one
// starts a pinch, and moves of a pinch give the new zoom.
class PinchTracker {
public:
    void down(int id, ScrollPoint global, bool isTouch, double currentZoom);
    // The new zoom while two touches pinch, clamped to the table range.
    std::optional<double> move(int id, ScrollPoint global);
    void up(int id);
    void cancelAll();

    bool pinching() const { return startDistance_.has_value(); }
    std::size_t trackedCount() const { return touches_.size(); }
    // Midpoint of the two touches, in the coordinates they were given in.
    ScrollPoint focal() const;

private:
    double distance() const;
    std::vector<std::pair<int, ScrollPoint>> touches_;
    std::optional<double> startDistance_;
    double startZoom_ = 1.0;
};

} // namespace app
