#pragma once

class QWidget;

namespace app {

// A page drawn into a zoom view is a window of its own to the toolkit, so a
// screen reader would find the zoom view empty and the page's controls in a
// detached object. Once installed (idempotent), the zoom view shows the page
// as its one child and the page names the view as its parent.
// The view marks itself with kZoomViewProperty.
void installZoomAccessibility();
inline constexpr const char* kZoomViewProperty = "zoomViewOfPage";
// Called once the page is in the view.
void followZoomedPage(QWidget* page);

} // namespace app
