#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/method_codec.h"

namespace engine {

// Named channels between the host and the application, both on the UI
// thread. A message to a channel nobody serves gets the empty reply.
class BinaryMessenger {
public:
    using Reply = std::function<void(const Bytes&)>;
    using Handler = std::function<void(const Bytes& message, Reply reply)>;

    void setMessageHandler(const std::string& channel, Handler handler);
    bool hasHandler(const std::string& channel) const;
    void send(const std::string& channel, const Bytes& message, Reply reply);

private:
    std::map<std::string, Handler> handlers_;
};

// Method calls over a channel, encoded with the standard method codec.
class MethodChannel {
public:
    using Result = std::function<void(const MethodReply&)>;
    using CallHandler = std::function<void(const MethodCall& call, Result result)>;

    MethodChannel(BinaryMessenger& messenger, std::string name);
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const std::string& name() const { return name_; }
    void setMethodCallHandler(CallHandler handler);
    void invokeMethod(const std::string& method, const Value& arguments, Result onReply);

private:
    BinaryMessenger& messenger_;
    std::string name_;
    bool serving_ = false;
};

} // namespace engine
