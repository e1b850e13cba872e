/*
 * Picks the transport of a new channel and builds the matching object; for a received offer, the
 * description's own form decides instead.
 */
#include "app/sync/ui/direct_transport.h"

#include "app/sync/ui/peer_socket_native.h"
#include "app/sync/ui/webrtc_channel.h"

namespace app::sync {

DirectTransport defaultDirectTransport() {
    // Read on each call and ahead of the WebRTC probe, whose result is kept after the first time.
    if (qEnvironmentVariable("TOLVEK_SYNC_TRANSPORT") == QLatin1String("local")) return DirectTransport::LocalSocket;
    static const bool available = webRtcAvailable();
    return available ? DirectTransport::WebRtc : DirectTransport::LocalSocket;
}

std::unique_ptr<DirectChannel> makeDirectChannel(DirectTransport transport) {
    if (transport == DirectTransport::WebRtc) return std::make_unique<WebRtcChannel>();
    return std::make_unique<PeerChannel>();
}

DirectTransport transportOfOffer(const QString& sdp) {
    // Text that isn't the local channel's own description counts as WebRTC, without a check here.
    return PeerChannel::isOwnDescription(sdp) ? DirectTransport::LocalSocket : DirectTransport::WebRtc;
}

} // namespace app::sync
