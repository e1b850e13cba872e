/*
 * Binds a small table of C functions at run time with dlopen and dlsym, and reads GObject enums by
 * their nicks. The first call of get() loads the three libraries and fills the table; later calls
 * return the same result. One missing library or function makes the whole table unavailable, so a
 * caller that gets a pointer can use each entry without a check of its own.
 */
#include "app/sync/ui/webrtc_library.h"

#include <dlfcn.h>

namespace app::sync {

namespace {

// Opened for good: the element's plugins keep using the same libraries.
class Opened {
public:
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call.
    explicit Opened(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    bool ok() const { return handle_ != nullptr && complete_; }

    // The pointer type comes from the table's field, so the cast matches its declaration. One
    // failed lookup marks the library incomplete, and later successes do not undo that.
    template <typename Function>
    void find(Function*& into, const char* name) {
        into = handle_ != nullptr ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
        if (into == nullptr) complete_ = false;
    }

private:
    void* handle_;
    bool complete_ = true;
};

WebRtcLibrary load(bool& complete) {
    WebRtcLibrary library;
    Opened webrtc("libgstwebrtc-1.0.so.0");
    webrtc.find(library.descriptionNew, "gst_webrtc_session_description_new");
    webrtc.find(library.descriptionFree, "gst_webrtc_session_description_free");
    webrtc.find(library.descriptionType, "gst_webrtc_session_description_get_type");
    webrtc.find(library.sdpTypeType, "gst_webrtc_sdp_type_get_type");
    webrtc.find(library.sendString, "gst_webrtc_data_channel_send_string_full");
    webrtc.find(library.closeChannel, "gst_webrtc_data_channel_close");
    Opened sdp("libgstsdp-1.0.so.0");
    sdp.find(library.sdpFromText, "gst_sdp_message_new_from_text");
    sdp.find(library.sdpAsText, "gst_sdp_message_as_text");
    sdp.find(library.sdpFree, "gst_sdp_message_free");
    Opened ice("libnice.so.10");
    ice.find(library.addressNew, "nice_address_new");
    ice.find(library.addressFree, "nice_address_free");
    ice.find(library.addressFromString, "nice_address_set_from_string");
    ice.find(library.addLocalAddress, "nice_agent_add_local_address");
    complete = webrtc.ok() && sdp.ok() && ice.ok();
    return library;
}

} // namespace

const WebRtcLibrary* WebRtcLibrary::get() {
    static bool complete = false;
    // Initialised once, even with several threads calling; load() sets complete on the way.
    static const WebRtcLibrary library = load(complete);
    return complete ? &library : nullptr;
}

int WebRtcLibrary::sdpType(const char* nick) const {
    // The reference keeps the enum class, and so the value found in it, alive until the number is
    // copied out.
    auto* type = static_cast<GEnumClass*>(g_type_class_ref(sdpTypeType()));
    const GEnumValue* value = g_enum_get_value_by_nick(type, nick);
    const int result = value != nullptr ? value->value : -1;
    g_type_class_unref(type);
    return result;
}

std::string enumNick(gpointer object, const char* property) {
    GParamSpec* paramSpec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), property);
    if (paramSpec == nullptr || !G_IS_PARAM_SPEC_ENUM(paramSpec)) return {};
    int current = 0;
    g_object_get(object, property, &current, nullptr);
    const GEnumValue* value = g_enum_get_value(G_PARAM_SPEC_ENUM(paramSpec)->enum_class, current);
    return value != nullptr && value->value_nick != nullptr ? value->value_nick : "";
}

} // namespace app::sync
