#include "platform/plugins/native_plugins.h"

#include <memory>

#include <QDesktopServices>
#include <QUrl>

#include "platform/engine/messenger.h"
#include "platform/plugins/app_links.h"

namespace plugins {

namespace {

void registerAppLinks(engine::PluginRegistrar& registrar) {
    // Links handed over by later launches reach the application as calls
    // on its channel; the application may ignore them.
    auto owned = std::make_unique<AppLinkServer>();
    if (!owned->listen()) return;
    AppLinkServer* server = &registrar.keep(std::move(owned));
    engine::BinaryMessenger* messenger = &registrar.messenger();
    // Whatever a later start hands over, the window it would have opened is
    // this one: it comes to the front.
    QObject::connect(server, &AppLinkServer::handedOver, server, &raiseApplicationWindows);
    QObject::connect(server, &AppLinkServer::linkReceived, server, [messenger](const QString& link) {
        messenger->send(appLinksChannelName,
                        engine::StandardMethodCodec::encodeMethodCall({"link", link.toStdString()}), nullptr);
    });
}

void registerUrlLauncher(engine::PluginRegistrar& registrar) {
    auto& channel = registrar.keep(
        std::make_unique<engine::MethodChannel>(registrar.messenger(), "app_quorrelantiva/url_launcher"));
    channel.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodChannel::Result result) {
        if (call.method != "launch") {
            result(engine::MethodReply::notImplemented());
            return;
        }
        if (!call.arguments.is_string()) {
            result(engine::MethodReply::error("argument", "A URL text is required."));
            return;
        }
        const QUrl url(QString::fromStdString(call.arguments.get<std::string>()), QUrl::StrictMode);
        const bool web = url.isValid() && (url.scheme() == "https" || url.scheme() == "http" || url.scheme() == "mailto");
        result(engine::MethodReply::success(web && QDesktopServices::openUrl(url)));
    });
}

// File dialogs, printing and WebRTC are used by the application in-process
// through Qt; their plug-ins only take their registrar.
void registerInProcess(engine::PluginRegistrar&) {}

} // namespace

const std::vector<NativePlugin>& nativePlugins() {
    static const std::vector<NativePlugin> plugins = {
        {"app_links", registerAppLinks},
        {"file_selector", registerInProcess},
        {"webrtc", registerInProcess},
        {"printing", registerInProcess},
        {"url_launcher", registerUrlLauncher},
    };
    return plugins;
}

} // namespace plugins
