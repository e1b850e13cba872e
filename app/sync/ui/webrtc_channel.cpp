#include "app/sync/ui/webrtc_channel.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>

#include <QHostAddress>
#include <QNetworkInterface>

#include "app/store/ui/thread_handoff.h"
#include "app/sync/ui/channel_stops.h"
#include "app/sync/session_description.h"
#include "core/errors.h"

// GLib names struct members "signals"; Qt's keyword macros step aside for
// its headers (this file declares no signals of its own).
#undef signals
#undef slots
#include <gst/gst.h>

#include "app/sync/ui/webrtc_library.h"

namespace app::sync {

namespace {

// Only called once the channel's constructor has found the libraries.
const WebRtcLibrary& library() { return *WebRtcLibrary::get(); }

void ensureGstreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// How the element's threads reach the channel: a queued call on the
// channel's thread, as long as the channel has not closed. The element's
// signal handlers each hold a reference, so the bridge outlives them.
struct Bridge {
    std::mutex mutex;
    WebRtcChannel* target = nullptr;

    void post(std::function<void(WebRtcChannel&)> step) {
        std::lock_guard lock(mutex);
        if (target == nullptr) return;
        WebRtcChannel* channel = target;
        postTo(channel, [channel, step = std::move(step)] { step(*channel); });
    }
    void detach() {
        std::lock_guard lock(mutex);
        target = nullptr;
    }
};
using BridgeRef = std::shared_ptr<Bridge>;

// The element's threads get the bridge and the promise steps from this
// program's thread through GLib's queues, whose locks ThreadSanitizer does
// not see: each is handed over (thread_handoff) and taken over on arrival.
// A handler holds its own reference while it runs: the closure's may go on
// another thread as soon as it returns.
BridgeRef bridgeOf(gpointer data) {
    BridgeRef held;
    handOver([&] { held = *static_cast<BridgeRef*>(data); });
    return held;
}

void deleteBridgeRef(gpointer data) {
    takeOver();
    delete static_cast<BridgeRef*>(data);
}

void releaseBridge(gpointer data, GClosure*) { deleteBridgeRef(data); }

template <typename Callback>
void connectBridged(gpointer instance, const char* name, Callback callback, const BridgeRef& bridge) {
    auto* ref = new BridgeRef(bridge);
    handOver();
    g_signal_connect_data(instance, name, G_CALLBACK(callback), ref, releaseBridge, GConnectFlags(0));
}

// A promise's continuation: the bridge and the element it works on.
struct PromiseStep {
    BridgeRef bridge;
    GstElement* webrtc;
    ~PromiseStep() { gst_object_unref(webrtc); }
};

GstPromise* promiseTo(GstPromiseChangeFunc func, const BridgeRef& bridge, GstElement* webrtc) {
    auto* step = new PromiseStep{bridge, GST_ELEMENT(gst_object_ref(webrtc))};
    // Handed over with the promise, which the caller gives the element next.
    handOver();
    return gst_promise_new_with_change_func(func, step, [](gpointer data) {
        takeOver();
        delete static_cast<PromiseStep*>(data);
    });
}

// What a continuation works with, copied under the hand-off lock: the
// promise's step may go on another thread once the continuation has run.
struct StepRefs {
    BridgeRef bridge;
    GstElement* webrtc = nullptr;
};

StepRefs stepOf(gpointer data) {
    StepRefs refs;
    handOver([&] {
        const auto* step = static_cast<const PromiseStep*>(data);
        refs = {step->bridge, step->webrtc};
    });
    return refs;
}

// The reply of a settled promise, or none when it failed or carries an error.
const GstStructure* replyOf(GstPromise* promise) {
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return nullptr;
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply != nullptr && gst_structure_has_field(reply, "error")) return nullptr;
    return reply;
}

// A promise that is answered with nothing on success.
bool settledWithoutError(GstPromise* promise) {
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return false;
    const GstStructure* reply = gst_promise_get_reply(promise);
    return reply == nullptr || !gst_structure_has_field(reply, "error");
}

// Host candidates from this machine's own IPv4 addresses, loopback
// included (the ICE library leaves loopback out when it looks for itself),
// and no port mapping on the router.
void configureIce(GstElement* webrtc) {
    GstObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice == nullptr) return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp") != nullptr) {
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
    }
    GObject* agent = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent") != nullptr) g_object_get(ice, "agent", &agent, nullptr);
    if (agent != nullptr) {
        const WebRtcLibrary& nice = library();
        g_object_set(agent, "upnp", FALSE, nullptr);
        QStringList addresses = {QStringLiteral("127.0.0.1")};
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) addresses << address.toString();
        }
        void* address = nice.addressNew();
        for (const QString& text : addresses) {
            if (nice.addressFromString(address, text.toLatin1().constData())) nice.addLocalAddress(agent, address);
        }
        nice.addressFree(address);
        g_object_unref(agent);
    }
    gst_object_unref(ice);
}

// The certificate the peer presented in the DTLS handshake of the data
// channel's transport, as PEM; empty before the handshake or without one.
std::string remoteCertificate(GstElement* webrtc) {
    if (webrtc == nullptr || g_object_class_find_property(G_OBJECT_GET_CLASS(webrtc), "sctp-transport") == nullptr) {
        return {};
    }
    GObject* sctp = nullptr;
    g_object_get(webrtc, "sctp-transport", &sctp, nullptr);
    if (sctp == nullptr) return {};
    GObject* dtls = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sctp), "transport") != nullptr) {
        g_object_get(sctp, "transport", &dtls, nullptr);
    }
    g_object_unref(sctp);
    if (dtls == nullptr) return {};
    gchar* pem = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(dtls), "remote-certificate") != nullptr) {
        g_object_get(dtls, "remote-certificate", &pem, nullptr);
    }
    g_object_unref(dtls);
    std::string text = pem != nullptr ? pem : "";
    g_free(pem);
    return text;
}

} // namespace

bool webRtcAvailable() {
    ensureGstreamer();
    if (WebRtcLibrary::get() == nullptr) return false;
    for (const char* name : {"webrtcbin", "rtpbin", "nicesrc", "dtlssrtpenc", "sctpenc"}) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (factory == nullptr) return false;
        gst_object_unref(factory);
    }
    return true;
}

// The element side: the pipeline, webrtcbin and the data channel, and the
// handlers that run on the element's threads.
struct WebRtcChannel::Native {
    BridgeRef bridge = std::make_shared<Bridge>();
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    // The element's data channel is a plain GObject, not a GstObject: it is
    // held and released as one.
    GObject* channel = nullptr;

    static void onIceCandidate(GstElement*, guint mlineIndex, gchar* candidate, gpointer data) {
        if (candidate == nullptr || *candidate == '\0') return;
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        const QString text = QString::fromUtf8(candidate);
        const int index = int(mlineIndex);
        bridge.post([text, index](WebRtcChannel& target) {
            if (target.closed_) return;
            emit target.candidateFound(text, QString::fromStdString(sdpMid(target.localSdp_, index)), index);
        });
    }

    // The element derives its ICE connection state from media transceivers
    // only, so with a data channel alone it never moves; the connection
    // state (ICE and DTLS together) is the one that tells.
    static void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
        const std::string state = enumNick(webrtc, "connection-state");
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        const QString name = state.empty() ? QStringLiteral("unknown") : QString::fromStdString(state);
        const bool broken = state == "failed" || state == "disconnected";
        bridge.post([name, broken](WebRtcChannel& target) {
            if (target.closed_) return;
            emit target.stateChanged(name);
            if (broken) emit target.broken();
        });
    }

    // The answering side: the channel the offerer made. Its handlers are in
    // place before anything of it is handed over.
    static void onDataChannel(GstElement*, GObject* channel, gpointer data) {
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        watch(channel, *static_cast<BridgeRef*>(data));
        auto held = std::shared_ptr<GObject>(G_OBJECT(g_object_ref(channel)), [](GObject* c) { g_object_unref(c); });
        const bool open = enumNick(channel, "ready-state") == "open";
        bridge.post([held, open](WebRtcChannel& target) {
            if (target.closed_ || target.native_->channel != nullptr) return;
            target.native_->channel = G_OBJECT(g_object_ref(held.get()));
            if (open) target.channelOpened();
        });
    }

    static void watch(GObject* channel, const BridgeRef& bridge) {
        connectBridged(channel, "on-open", onChannelOpen, bridge);
        connectBridged(channel, "on-close", onChannelClose, bridge);
        connectBridged(channel, "on-error", onChannelError, bridge);
        connectBridged(channel, "on-message-string", onChannelMessage, bridge);
    }

    static void onChannelOpen(GObject*, gpointer data) {
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        bridge.post([](WebRtcChannel& target) {
            if (!target.closed_ && target.native_->channel != nullptr) target.channelOpened();
        });
    }

    static void onChannelClose(GObject*, gpointer data) {
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        bridge.post([](WebRtcChannel& target) { target.channelClosed(); });
    }

    static void onChannelError(GObject*, GError*, gpointer data) {
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        bridge.post([](WebRtcChannel& target) { target.channelClosed(); });
    }

    static void onChannelMessage(GObject*, gchar* text, gpointer data) {
        const BridgeRef bridgeHeld = bridgeOf(data);
        Bridge& bridge = *bridgeHeld;
        const QString message = QString::fromUtf8(text != nullptr ? text : "");
        bridge.post([message](WebRtcChannel& target) {
            if (!target.closed_ && target.open_) emit target.message(message);
        });
    }

    // The local description is made, set and then handed over.
    static void describe(GstPromise* promise, gpointer data, const char* field) {
        const StepRefs refs = stepOf(data);
        const StepRefs* step = &refs;
        const WebRtcLibrary& lib = library();
        const GstStructure* reply = replyOf(promise);
        WebRtcLibrary::Description* description = nullptr;
        if (reply != nullptr) gst_structure_get(reply, field, lib.descriptionType(), &description, nullptr);
        gst_promise_unref(promise);
        Bridge& bridge = *step->bridge;
        if (description == nullptr || description->type != lib.sdpType(field)) {
            if (description != nullptr) lib.descriptionFree(description);
            bridge.post([field](WebRtcChannel& target) { target.failLater(QString::fromLatin1(field)); });
            return;
        }
        gchar* text = lib.sdpAsText(description->sdp);
        const std::string sdp = text != nullptr ? text : "";
        g_free(text);
        // Handed over before it is set, so the description reaches the peer
        // ahead of the candidates that setting it gathers.
        const QString kind = QString::fromLatin1(field);
        bridge.post([kind, sdp](WebRtcChannel& target) { target.describedLocally(kind, sdp); });
        g_signal_emit_by_name(step->webrtc, "set-local-description", description, nullptr);
        lib.descriptionFree(description);
    }

    static void onOfferMade(GstPromise* promise, gpointer data) {
        describe(promise, data, "offer");
    }

    static void onAnswerMade(GstPromise* promise, gpointer data) {
        describe(promise, data, "answer");
    }

    static void onRemoteOfferSet(GstPromise* promise, gpointer data) {
        const StepRefs refs = stepOf(data);
        const StepRefs* step = &refs;
        const bool ok = settledWithoutError(promise);
        gst_promise_unref(promise);
        Bridge& bridge = *step->bridge;
        if (!ok) {
            bridge.post([](WebRtcChannel& target) { target.failLater(QStringLiteral("remote-offer")); });
            return;
        }
        g_signal_emit_by_name(step->webrtc, "create-answer", nullptr, promiseTo(onAnswerMade, step->bridge, step->webrtc));
    }

    static void onRemoteAnswerSet(GstPromise* promise, gpointer data) {
        const StepRefs refs = stepOf(data);
        const StepRefs* step = &refs;
        const bool ok = settledWithoutError(promise);
        gst_promise_unref(promise);
        Bridge& bridge = *step->bridge;
        if (!ok) bridge.post([](WebRtcChannel& target) { target.failLater(QStringLiteral("remote-answer")); });
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            const BridgeRef bridgeHeld = bridgeOf(data);
            Bridge& bridge = *bridgeHeld;
            bridge.post([](WebRtcChannel& target) {
                if (!target.closed_) emit target.broken();
            });
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // Sets the remote description of this type ("offer", "answer"); `then`
    // continues on the element's thread.
    void setRemote(const QString& text, const char* type, GstPromiseChangeFunc then) {
        const QByteArray sdp = text.toUtf8();
        if (!sdp.startsWith("v=0")) throw core::ArgumentError("Not a session description");
        const WebRtcLibrary& lib = library();
        void* message = nullptr;
        if (lib.sdpFromText(sdp.constData(), &message) != 0) {
            if (message != nullptr) lib.sdpFree(message);
            throw core::ArgumentError("Unreadable session description");
        }
        WebRtcLibrary::Description* description = lib.descriptionNew(lib.sdpType(type), message);
        g_signal_emit_by_name(webrtc, "set-remote-description", description, promiseTo(then, bridge, webrtc));
        lib.descriptionFree(description);
    }
};

WebRtcChannel::WebRtcChannel(QObject* parent) : DirectChannel(parent), native_(std::make_unique<Native>()) {
    ensureGstreamer();
    native_->bridge->target = this;
    native_->pipeline = gst_pipeline_new(nullptr);
    native_->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (native_->pipeline == nullptr || native_->webrtc == nullptr || WebRtcLibrary::get() == nullptr) {
        if (native_->webrtc != nullptr) gst_object_unref(native_->webrtc);
        if (native_->pipeline != nullptr) gst_object_unref(native_->pipeline);
        native_->pipeline = native_->webrtc = nullptr;
        throw core::StateError("WebRTC elements unavailable");
    }
    gst_bin_add(GST_BIN(native_->pipeline), native_->webrtc);
    gst_util_set_object_arg(G_OBJECT(native_->webrtc), "bundle-policy", "max-bundle");
    configureIce(native_->webrtc);
    connectBridged(native_->webrtc, "on-ice-candidate", Native::onIceCandidate, native_->bridge);
    connectBridged(native_->webrtc, "notify::connection-state", Native::onConnectionState, native_->bridge);
    connectBridged(native_->webrtc, "on-data-channel", Native::onDataChannel, native_->bridge);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(native_->pipeline));
    auto* busRef = new BridgeRef(native_->bridge);
    handOver();
    gst_bus_set_sync_handler(bus, Native::onBusMessage, busRef, deleteBridgeRef);
    gst_object_unref(bus);
    gst_element_set_state(native_->pipeline, GST_STATE_PLAYING);
}

WebRtcChannel::~WebRtcChannel() { close(); }

void WebRtcChannel::offer() {
    if (closed_ || native_->channel != nullptr) return;
    offerer_ = true;
    GstStructure* options = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    GObject* channel = nullptr;
    g_signal_emit_by_name(native_->webrtc, "create-data-channel", "tolvek", options, &channel);
    gst_structure_free(options);
    if (channel == nullptr) {
        failLater(QStringLiteral("data-channel"));
        return;
    }
    Native::watch(channel, native_->bridge);
    native_->channel = channel;
    g_signal_emit_by_name(native_->webrtc, "create-offer", nullptr,
                          promiseTo(Native::onOfferMade, native_->bridge, native_->webrtc));
}

void WebRtcChannel::takeOffer(const QString& sdp) {
    if (closed_) return;
    offerer_ = false;
    remoteSdp_ = sdp.toStdString();
    native_->setRemote(sdp, "offer", Native::onRemoteOfferSet);
}

void WebRtcChannel::takeAnswer(const QString& sdp) {
    if (closed_ || !offerer_) return;
    remoteSdp_ = sdp.toStdString();
    native_->setRemote(sdp, "answer", Native::onRemoteAnswerSet);
}

void WebRtcChannel::addRemoteCandidate(const QString& candidate, const QString&, int mlineIndex) {
    if (closed_ || candidate.isEmpty()) return;
    const QByteArray text = candidate.toUtf8();
    g_signal_emit_by_name(native_->webrtc, "add-ice-candidate", guint(std::max(0, mlineIndex)), text.constData());
}

bool WebRtcChannel::send(const QString& text) {
    if (!isOpen() || native_->channel == nullptr) return false;
    const QByteArray utf8 = text.toUtf8();
    if (std::size_t(utf8.size()) > kMaxMessageBytes) return false;
    GError* error = nullptr;
    const bool sent = library().sendString(native_->channel, utf8.constData(), &error) != FALSE;
    if (error != nullptr) g_error_free(error);
    return sent;
}

std::string WebRtcChannel::binding() const {
    return offerer_ ? channelBinding(localSdp_, remoteSdp_) : channelBinding(remoteSdp_, localSdp_);
}

void WebRtcChannel::describedLocally(const QString& type, const std::string& sdp) {
    if (closed_) return;
    localSdp_ = sdp;
    emit described(type, QString::fromStdString(sdp));
}

void WebRtcChannel::failLater(const QString& what) {
    QMetaObject::invokeMethod(this, [this, what] {
        if (!closed_) emit negotiationFailed(what);
    }, Qt::QueuedConnection);
}

void WebRtcChannel::channelOpened() {
    if (closed_ || open_) return;
    // The element takes whatever certificate the peer presents; the channel
    // opens only when it is the one the peer's description announced, so a
    // relay that rewrote the descriptions cannot stand in the middle.
    const std::optional<std::string> announced = sdpFingerprint(remoteSdp_);
    if (!announced || certificateFingerprint(remoteCertificate(native_->webrtc)) != announced) {
        failLater(QStringLiteral("fingerprint"));
        return;
    }
    open_ = true;
    emit opened();
}

void WebRtcChannel::channelClosed() {
    if (closed_ || !open_) return;
    open_ = false;
    emit closed();
}

void WebRtcChannel::close() {
    if (closed_) return;
    closed_ = true;
    open_ = false;
    native_->bridge->detach();
    // The channel's close goes out first; the pipeline stops a moment later,
    // outside the element's own callbacks, so the peer hears of the close at
    // once instead of after the transport's timeout. It stops on a thread of
    // its own, also as the program ends: the stop waits for the element's
    // stream, which a send to a peer that went away holds until the
    // transport gives up, and this thread must go on meanwhile.
    GObject* channel = std::exchange(native_->channel, nullptr);
    GstElement* pipeline = std::exchange(native_->pipeline, nullptr);
    native_->webrtc = nullptr;
    if (channel != nullptr) library().closeChannel(channel);
    auto stop = [channel, pipeline] {
        if (pipeline != nullptr) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
        if (channel != nullptr) g_object_unref(channel);
    };
    webRtcStops().add(stop, std::chrono::milliseconds(kStopDelayMs));
}

} // namespace app::sync
