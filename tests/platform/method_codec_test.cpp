/*
 * Covers the path of a method call from values to bytes and on to a handler. Values and replies
 * are encoded and decoded again, malformed bytes must end in a FormatException, and two channel
 * objects exchange calls through one in-memory messenger.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "platform/engine/messenger.h"
#include "platform/engine/method_codec.h"

using engine::MethodReply;
using engine::StandardMethodCodec;
using engine::Value;

TEST(MethodCodec, ValuesRoundTrip) {
    Value bytes = Value::binary({1, 2, 255});
    // The list reaches for the edges: the smallest 64-bit integer, text outside ASCII, a byte
    // above 127, and null inside nested containers.
    const Value values[] = {nullptr, true, false, INT64_MIN, 1.25, "texto 日本", bytes,
                            Value::parse(R"([1,"a",[null,{"k":2.5}]])"), Value::parse(R"({"b":1,"a":[true]})")};
    for (const auto& v : values) {
        SCOPED_TRACE(v.dump());
        const Value back = StandardMethodCodec::decodeValue(StandardMethodCodec::encodeValue(v));
        EXPECT_EQ(back, v);
        // Compared separately from the value, so a number that came back equal but of another type
        // would still be noticed.
        EXPECT_EQ(back.type(), v.type());
    }
    // Key order survives.
    EXPECT_EQ(StandardMethodCodec::decodeValue(StandardMethodCodec::encodeValue(Value::parse(R"({"z":1,"a":2})"))).dump(),
              R"({"z":1,"a":2})");
}

TEST(MethodCodec, RepliesRoundTrip) {
    auto ok = StandardMethodCodec::decodeReply(StandardMethodCodec::encodeReply(MethodReply::success(true)));
    EXPECT_EQ(ok.kind, MethodReply::Kind::success);
    EXPECT_EQ(ok.result, true);
    auto err = StandardMethodCodec::decodeReply(
        StandardMethodCodec::encodeReply(MethodReply::error("window", "Could not change the window preview.")));
    EXPECT_EQ(err.kind, MethodReply::Kind::error);
    EXPECT_EQ(err.errorCode, "window");
    EXPECT_EQ(err.errorMessage, "Could not change the window preview.");
    EXPECT_TRUE(err.errorDetails.is_null());
    // "Not implemented" is sent as an empty message, which keeps it distinct from a success whose
    // result is null.
    EXPECT_TRUE(StandardMethodCodec::encodeReply(MethodReply::notImplemented()).empty());
    EXPECT_EQ(StandardMethodCodec::decodeReply({}).kind, MethodReply::Kind::notImplemented);
}

TEST(MethodCodec, MalformedMessagesAreRefused) {
    const engine::Bytes bad[] = {
        {9},                         // unknown tag
        {3, 1, 2},                   // truncated integer
        {5, 0xFF, 0xFF, 0xFF, 0x0F}, // text longer than the message
        {7, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, // list count past the message
        {0, 0},                      // trailing byte
    };
    for (const auto& b : bad) {
        EXPECT_THROW(StandardMethodCodec::decodeValue(b), core::FormatException);
    }
    // Read as alternating list tags and counts of 7, these bytes open a list inside a list some
    // hundred levels deep, and no list ever gets all its elements. Decoding must end in the
    // exception, not in exhausted stack.
    engine::Bytes deep(200, 7);
    for (auto& b : deep) b = 7;
    EXPECT_THROW(StandardMethodCodec::decodeValue(deep), core::FormatException);
    EXPECT_THROW(StandardMethodCodec::decodeReply({2}), core::FormatException);
}

TEST(MethodChannel, CallsReachTheHandlerAndUnservedChannelsAreNotImplemented) {
    engine::BinaryMessenger messenger;
    MethodReply seen;
    {
        // The inner scope limits the handler's life: once this object is destroyed, its name is no
        // longer served.
        engine::MethodChannel host(messenger, "x/window");
        host.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodChannel::Result result) {
            result(call.method == "echo" ? MethodReply::success(call.arguments) : MethodReply::notImplemented());
        });
        // A second object under the same name reaches the handler through the messenger alone;
        // creating it does not displace the handler.
        engine::MethodChannel app(messenger, "x/window");
        app.invokeMethod("echo", Value::parse(R"({"a":[1]})"), [&](const MethodReply& r) { seen = r; });
        EXPECT_EQ(seen.kind, MethodReply::Kind::success);
        EXPECT_EQ(seen.result.dump(), R"({"a":[1]})");
        app.invokeMethod("other", nullptr, [&](const MethodReply& r) { seen = r; });
        EXPECT_EQ(seen.kind, MethodReply::Kind::notImplemented);
    }
    // Both channel objects are gone: nobody serves the name any more.
    engine::MethodChannel late(messenger, "x/window");
    // Preset to success, so the final check passes only if the callback really ran and delivered
    // "not implemented".
    seen = MethodReply::success();
    late.invokeMethod("echo", 1, [&](const MethodReply& r) { seen = r; });
    EXPECT_EQ(seen.kind, MethodReply::Kind::notImplemented);
}
