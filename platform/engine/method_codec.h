#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace engine {

using Bytes = std::vector<std::uint8_t>;
// Values that cross a channel: null, booleans, 64-bit integers, doubles,
// texts, byte arrays (binary), lists and maps with text keys.
using Value = core::Json;

struct MethodCall {
    std::string method;
    Value arguments;
};

// The outcome of a call as the caller sees it.
struct MethodReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    Value result;            // success
    std::string errorCode;   // error
    std::optional<std::string> errorMessage;
    Value errorDetails;

    static MethodReply success(Value value = nullptr);
    static MethodReply error(std::string code, std::optional<std::string> message = std::nullopt,
                             Value details = nullptr);
    static MethodReply notImplemented();
};

// The standard method codec: a compact tagged binary form of values, method
// calls and reply envelopes. A not-implemented reply is the empty message.
class StandardMethodCodec {
public:
    static Bytes encodeValue(const Value& value);
    // Throws core::FormatException on a malformed or truncated message.
    static Value decodeValue(const Bytes& bytes);

    static Bytes encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const Bytes& bytes);

    static Bytes encodeReply(const MethodReply& reply);
    static MethodReply decodeReply(const Bytes& bytes);
};

} // namespace engine
