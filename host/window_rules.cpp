/*
 * Computes the content rectangle and picks the window title from its arguments alone, without
 * touching a window.
 */
#include "host/window_rules.h"

#include <algorithm>

namespace host {

std::optional<PixelRect> fitOnMonitor(const std::optional<MonitorInfo>& monitor, LogicalSize size,
                                      FrameMargins frame) {
    if (!monitor) return std::nullopt;
    const PixelRect& area = monitor->workArea;
    const double scale = monitor->dpi / 96.0;
    const int frameWidth = frame.left + frame.right;
    const int frameHeight = frame.top + frame.bottom;
    // On a 1920 by 1040 area at 96 dpi with margins 8, 31, 8, 8 (left, top, right, bottom),
    // desktopSize gives 1120 by 1001. The outer max keeps a frame larger than the area from giving
    // a negative size.
    const int width = std::max(0, std::min(area.width() - frameWidth, static_cast<int>(size.width * scale)));
    const int height = std::max(0, std::min(area.height() - frameHeight, static_cast<int>(size.height * scale)));
    // Centres the framed window, then steps inside its frame: 392 + 8 = 400 in that example, and 0
    // + 31 for the top.
    const int left = area.left + (area.width() - width - frameWidth) / 2 + frame.left;
    const int top = area.top + (area.height() - height - frameHeight) / 2 + frame.top;
    return PixelRect{left, top, left + width, top + height};
}

std::string windowTitleForPath(std::string_view executablePath) {
    if (executablePath.find("tolvek_veiculos.exe") != std::string_view::npos) return "Tolvek Veículos";
    if (executablePath.find("tolvek_delivery.exe") != std::string_view::npos) return "Tolvek Delivery";
    return "Tolvek";
}

} // namespace host
