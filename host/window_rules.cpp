#include "host/window_rules.h"

#include <algorithm>

namespace host {

std::optional<PixelRect> fitOnMonitor(const std::optional<MonitorInfo>& monitor, LogicalSize size) {
    if (!monitor) return std::nullopt;
    const PixelRect& area = monitor->workArea;
    const double scale = monitor->dpi / 96.0;
    const int width = std::min(area.width(), static_cast<int>(size.width * scale));
    const int height = std::min(area.height(), static_cast<int>(size.height * scale));
    const int left = area.left + (area.width() - width) / 2;
    const int top = area.top + (area.height() - height) / 2;
    return PixelRect{left, top, left + width, top + height};
}

std::string windowTitleForPath(std::string_view executablePath) {
    if (executablePath.find("tolvek_veiculos.exe") != std::string_view::npos) return "Tolvek Veículos";
    if (executablePath.find("tolvek_delivery.exe") != std::string_view::npos) return "Tolvek Delivery";
    return "Tolvek";
}

} // namespace host
