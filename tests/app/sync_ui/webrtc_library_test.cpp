// The WebRTC, SDP and ICE functions the data channel finds at run time:
// they are all there, a session description made through them is the one
// GStreamer's boxed type copies (so its type and message sit where the
// library keeps them), and enum properties read back by nick.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#undef signals
#undef slots
#include <gst/gst.h>

#include "app/sync/ui/webrtc_channel.h"
#include "app/sync/ui/webrtc_library.h"

namespace {

using app::sync::WebRtcLibrary;

constexpr const char* kSdp = "v=0\r\n"
                             "o=- 4242 0 IN IP4 127.0.0.1\r\n"
                             "s=-\r\n"
                             "t=0 0\r\n"
                             "a=fingerprint:sha-256 AA:BB:CC\r\n"
                             "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
                             "c=IN IP4 0.0.0.0\r\n"
                             "a=mid:0\r\n";

const WebRtcLibrary& library() {
    EXPECT_TRUE(app::sync::webRtcAvailable()); // starts GStreamer too
    const WebRtcLibrary* found = WebRtcLibrary::get();
    if (found == nullptr) throw std::runtime_error("WebRTC libraries not found");
    return *found;
}

TEST(WebRtcLibrary, DescriptionsKeepTheirTypeAndMessageThroughGStreamersCopy) {
    const WebRtcLibrary& lib = library();
    const int offer = lib.sdpType("offer");
    const int answer = lib.sdpType("answer");
    EXPECT_GE(offer, 0);
    EXPECT_GE(answer, 0);
    EXPECT_NE(offer, answer);
    EXPECT_EQ(lib.sdpType("no-such-type"), -1);

    for (const char* nick : {"offer", "answer"}) {
        SCOPED_TRACE(nick);
        void* message = nullptr;
        ASSERT_EQ(lib.sdpFromText(kSdp, &message), 0);
        ASSERT_NE(message, nullptr);
        WebRtcLibrary::Description* description = lib.descriptionNew(lib.sdpType(nick), message);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->type, lib.sdpType(nick));
        EXPECT_EQ(description->sdp, message);

        // The library's own copy reads the fields where the channel reads them.
        auto* copy = static_cast<WebRtcLibrary::Description*>(g_boxed_copy(lib.descriptionType(), description));
        lib.descriptionFree(description);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->type, lib.sdpType(nick));
        gchar* text = lib.sdpAsText(copy->sdp);
        ASSERT_NE(text, nullptr);
        const std::string written = text;
        g_free(text);
        EXPECT_NE(written.find("o=- 4242 0 IN IP4 127.0.0.1\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("a=fingerprint:sha-256 AA:BB:CC\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"), std::string::npos) << written;
        g_boxed_free(lib.descriptionType(), copy);
    }
}

TEST(WebRtcLibrary, EnumPropertiesReadBackByNick) {
    library();
    GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
    ASSERT_NE(webrtc, nullptr);
    gst_object_ref_sink(webrtc);
    EXPECT_EQ(app::sync::enumNick(webrtc, "connection-state"), "new");
    // What the channel sets, from the element's defaults.
    EXPECT_EQ(app::sync::enumNick(webrtc, "bundle-policy"), "none");
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
    EXPECT_EQ(app::sync::enumNick(webrtc, "bundle-policy"), "max-bundle");
    EXPECT_EQ(app::sync::enumNick(webrtc, "ice-transport-policy"), "all");
    gst_util_set_object_arg(G_OBJECT(webrtc), "ice-transport-policy", "relay");
    EXPECT_EQ(app::sync::enumNick(webrtc, "ice-transport-policy"), "relay");
    // Not an enum, or not there at all.
    EXPECT_EQ(app::sync::enumNick(webrtc, "name"), "");
    EXPECT_EQ(app::sync::enumNick(webrtc, "no-such-property"), "");
    gst_object_unref(webrtc);
}

TEST(WebRtcLibrary, IceAddressesTakeOnlyWhatReads) {
    const WebRtcLibrary& lib = library();
    void* address = lib.addressNew();
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(lib.addressFromString(address, "127.0.0.1"));
    EXPECT_TRUE(lib.addressFromString(address, "192.168.10.4"));
    EXPECT_FALSE(lib.addressFromString(address, "not an address"));
    lib.addressFree(address);
}

} // namespace
