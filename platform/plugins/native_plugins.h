#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace plugins {

struct NativePlugin {
    std::string name;
    std::function<void(engine::PluginRegistrar&)> registerWith;
};

// The five native plug-ins in registration order: app-link forwarding, file
// dialogs, WebRTC data channels, printing and PDF rasterising, URL launching.
const std::vector<NativePlugin>& nativePlugins();

} // namespace plugins
