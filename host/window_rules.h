#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct LogicalSize {
    int width = 0;
    int height = 0;
};

inline constexpr LogicalSize desktopSize{1120, 10000};
inline constexpr LogicalSize phonePreviewSize{430, 720};

struct MonitorInfo {
    PixelRect workArea; // physical pixels
    double dpi = 96.0;
};

// What the window manager draws around the window's content (title bar,
// borders), in physical pixels.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The content rectangle of a window of the logical size, scaled by the
// monitor's DPI, such that the window with its frame is cut to the work area
// and centred in it; nullopt when the monitor could not be read.
std::optional<PixelRect> fitOnMonitor(const std::optional<MonitorInfo>& monitor, LogicalSize size,
                                      FrameMargins frame = {});

// The title from the executable's full path: a case-sensitive search, first
// rule that matches.
std::string windowTitleForPath(std::string_view executablePath);

// The size the window channel's "preview" argument asks for.
inline LogicalSize previewSize(bool phone) { return phone ? phonePreviewSize : desktopSize; }

} // namespace host
