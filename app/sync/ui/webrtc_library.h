#pragma once

#include <string>

#include <glib-object.h>

namespace app::sync {

// The few plain functions of GStreamer's WebRTC and SDP libraries and of
// the ICE library that the data channel calls. Everything else of webrtcbin
// is reached through its signals and properties by name. These libraries are
// the ones webrtcbin's own plugins load, so they are looked up in them at
// run time: building needs GStreamer's core headers only, not the
// development files of the plugins.
struct WebRtcLibrary {
    // A session description as the WebRTC library hands it out: its type
    // (offer, answer, ...) and the parsed SDP message it owns.
    struct Description {
        int type;
        void* sdp;
    };

    // The WebRTC library.
    Description* (*descriptionNew)(int type, void* sdp) = nullptr; // takes over sdp
    void (*descriptionFree)(Description* description) = nullptr;
    GType (*descriptionType)() = nullptr;
    GType (*sdpTypeType)() = nullptr;
    gboolean (*sendString)(gpointer channel, const gchar* text, GError** error) = nullptr;
    void (*closeChannel)(gpointer channel) = nullptr;

    // The SDP library; its results are 0 when all went well.
    int (*sdpFromText)(const gchar* text, void** message) = nullptr;
    gchar* (*sdpAsText)(const void* message) = nullptr;
    int (*sdpFree)(void* message) = nullptr;

    // The ICE library.
    void* (*addressNew)() = nullptr;
    void (*addressFree)(void* address) = nullptr;
    gboolean (*addressFromString)(void* address, const gchar* text) = nullptr;
    gboolean (*addLocalAddress)(gpointer agent, const void* address) = nullptr;

    // The value of the WebRTC library's SDP type with this nick ("offer",
    // "answer"), or -1.
    int sdpType(const char* nick) const;

    // The libraries, found once; null when one of them or one of its
    // functions is missing.
    static const WebRtcLibrary* get();
};

// The nick of an enum property's current value ("connected", "open", ...);
// empty when the object has no such property.
std::string enumNick(gpointer object, const char* property);

} // namespace app::sync
