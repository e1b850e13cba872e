/*
 * Routes byte messages by channel name to at most one handler each, and lays method calls on top.
 * invokeMethod encodes a call and sends it under the channel's name; the function installed by
 * setMethodCallHandler decodes it, and the reply returns through the same codec. These are direct
 * calls, so a handler that replies at once does so before send returns. A channel holds the
 * messenger by reference, so the messenger must outlive it.
 */
#include "platform/engine/messenger.h"

#include "core/errors.h"

namespace engine {

void BinaryMessenger::setMessageHandler(const std::string& channel, Handler handler) {
    if (handler) {
        handlers_[channel] = std::move(handler);
    } else {
        handlers_.erase(channel);
    }
}

bool BinaryMessenger::hasHandler(const std::string& channel) const {
    return handlers_.count(channel) != 0;
}

void BinaryMessenger::send(const std::string& channel, const Bytes& message, Reply reply) {
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
        // decodeReply turns the empty message into notImplemented, so a call to an unserved
        // channel ends like a call to an unknown method.
        if (reply) reply({});
        return;
    }
    // Copy: the handler may replace itself while it runs.
    Handler handler = it->second;
    // Handlers may call their reply untested: a missing one is replaced by a function that does
    // nothing.
    handler(message, reply ? std::move(reply) : Reply([](const Bytes&) {}));
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
    // Only the side that serves the name takes its handler away.
    if (serving_) messenger_.setMessageHandler(name_, nullptr);
}

void MethodChannel::setMethodCallHandler(CallHandler handler) {
    // Taken before handler is moved from below; the destructor relies on it.
    serving_ = static_cast<bool>(handler);
    if (!handler) {
        messenger_.setMessageHandler(name_, nullptr);
        return;
    }
    messenger_.setMessageHandler(name_, [handler = std::move(handler)](const Bytes& message, BinaryMessenger::Reply reply) {
        MethodCall call;
        try {
            call = StandardMethodCodec::decodeMethodCall(message);
        } catch (const core::FormatException&) {
            reply(StandardMethodCodec::encodeReply(MethodReply::notImplemented()));
            return;
        }
        handler(call, [reply](const MethodReply& result) { reply(StandardMethodCodec::encodeReply(result)); });
    });
}

void MethodChannel::invokeMethod(const std::string& method, const Value& arguments, Result onReply) {
    const Bytes message = StandardMethodCodec::encodeMethodCall({method, arguments});
    messenger_.send(name_, message, [onReply = std::move(onReply)](const Bytes& reply) {
        if (!onReply) return;
        try {
            onReply(StandardMethodCodec::decodeReply(reply));
        } catch (const core::FormatException& e) {
            onReply(MethodReply::error("channel-error", e.message()));
        }
    });
}

} // namespace engine
