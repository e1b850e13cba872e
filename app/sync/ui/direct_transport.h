#pragma once

#include <memory>

#include <QString>

#include "app/sync/ui/direct_channel.h"

namespace app::sync {

// Which direct channel a session opens: the WebRTC data channel, or the
// local WebSocket channel kept as the fallback.
enum class DirectTransport { WebRtc, LocalSocket };

// WebRTC unless the setting TOLVEK_SYNC_TRANSPORT is "local" or the WebRTC
// elements are missing here.
DirectTransport defaultDirectTransport();

std::unique_ptr<DirectChannel> makeDirectChannel(DirectTransport transport);

// The answering side follows the offerer: the transport a received offer
// was made by.
DirectTransport transportOfOffer(const QString& sdp);

} // namespace app::sync
