/*
 * Turns a boolean "preview" call into a resize to the phone or desktop size and replies with the
 * outcome.
 */
#include "host/window_channel.h"

namespace host {

engine::MethodReply handleWindowCall(const engine::MethodCall& call,
                                     const std::function<bool(LogicalSize)>& resize) {
    if (call.method != "preview") return engine::MethodReply::notImplemented();
    // The type is tested first, so other arguments get the error without a resize.
    if (call.arguments.is_boolean() && resize(previewSize(call.arguments.get<bool>()))) {
        return engine::MethodReply::success();
    }
    return engine::MethodReply::error("window", "Could not change the window preview.");
}

} // namespace host
