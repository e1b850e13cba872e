#pragma once

#include <functional>

#include "host/window_rules.h"
#include "platform/engine/method_codec.h"

namespace host {

inline constexpr const char* windowChannelName = "app_quorrelantiva/window";

// Answers one call of the window channel; resize performs the change and
// tells whether it worked.
engine::MethodReply handleWindowCall(const engine::MethodCall& call,
                                     const std::function<bool(LogicalSize)>& resize);

} // namespace host
