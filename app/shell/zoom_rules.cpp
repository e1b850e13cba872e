/*
 * Holds the arithmetic of zooming, free of any widget. Page zoom moves in steps within fixed
 * limits; table zoom comes from PinchTracker, and tableZoomScrollTarget gives the scroll position
 * that goes with it. The second touch fixes a starting distance and zoom, and later moves are
 * measured against that start until a finger lifts.
 */
#include "app/shell/zoom_rules.h"

#include <algorithm>
#include <cmath>

namespace app {

double clampPageZoom(double zoom) { return std::clamp(zoom, kPageZoomMin, kPageZoomMax); }

double pageZoomByWheel(double zoom, double downwardDelta) {
    // A delta of exactly 0 counts as downward and zooms out.
    return clampPageZoom(downwardDelta >= 0 ? zoom - kPageZoomStep : zoom + kPageZoomStep);
}

double toggledPageZoom(double zoom) { return zoom != 1.0 ? 1.0 : 1.5; }

bool backToTopShown(double scrollOffset) { return scrollOffset > kBackToTopOffset; }

std::optional<ScrollPoint> tableZoomScrollTarget(double current, double next, ScrollPoint base, ScrollPoint focal) {
    if (next == current) return std::nullopt;
    // Tiny changes are skipped to avoid needless layout, but a step to exactly 1.0 goes through so
    // that a reset lands there.
    if (next != 1.0 && std::abs(next - current) < 0.005) return std::nullopt;
    const double ratio = next / current;
    // Keeps the content under the focal point in place. With base.x 100, focal.x 50 and a zoom
    // from 1 to 2, the point at 150 moves to 300, so the offset becomes 250. Vertically only the
    // part below the scrollbar strip scales.
    return ScrollPoint{ratio * (base.x + focal.x) - focal.x,
                       base.y + std::max(0.0, focal.y - kTableScrollbarInset) * (ratio - 1)};
}

void PinchTracker::down(int id, ScrollPoint global, bool isTouch, double currentZoom) {
    // Mouse presses and a third finger are ignored, so touches_ never holds more than two.
    if (!isTouch || touches_.size() >= 2) return;
    for (const auto& touch : touches_) {
        if (touch.first == id) return;
    }
    touches_.emplace_back(id, global);
    if (touches_.size() == 2) {
        startDistance_ = distance();
        startZoom_ = currentZoom;
    }
}

std::optional<double> PinchTracker::move(int id, ScrollPoint global) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const auto& t) { return t.first == id; });
    if (it == touches_.end()) return std::nullopt;
    it->second = global;
    // A start distance under 1 would make the ratio below jump wildly or divide by zero.
    if (touches_.size() != 2 || !startDistance_ || *startDistance_ < 1.0) return std::nullopt;
    // Measured from the start and not from the last move, so rounding doesn't add up: from 100
    // apart at zoom 1.0, 150 apart asks for 1.5 before the limits.
    return std::clamp(startZoom_ * distance() / *startDistance_, kTableZoomMin, kTableZoomMax);
}

void PinchTracker::up(int id) {
    std::erase_if(touches_, [id](const auto& t) { return t.first == id; });
    // Forgetting the distance ends the pinch; a new second finger starts from its own distance and
    // the zoom of that moment.
    if (touches_.size() < 2) startDistance_.reset();
}

void PinchTracker::cancelAll() {
    touches_.clear();
    startDistance_.reset();
}

ScrollPoint PinchTracker::focal() const {
    if (touches_.size() < 2) return touches_.empty() ? ScrollPoint{} : touches_.front().second;
    return {(touches_[0].second.x + touches_[1].second.x) / 2, (touches_[0].second.y + touches_[1].second.y) / 2};
}

double PinchTracker::distance() const {
    if (touches_.size() < 2) return 0;
    return std::hypot(touches_[0].second.x - touches_[1].second.x, touches_[0].second.y - touches_[1].second.y);
}

} // namespace app
