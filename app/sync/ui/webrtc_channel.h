#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/sync/ui/direct_channel.h"

namespace app::sync {

// True when the WebRTC elements (webrtcbin with its ICE, DTLS and SCTP
// parts) can be made in this process.
bool webRtcAvailable();

// The direct channel as a WebRTC data channel (GStreamer webrtcbin): one
// ordered, reliable channel "tolvek", no ICE servers, so only host
// candidates of this machine's own addresses (loopback included) are
// gathered. The element works on its own threads; everything it reports
// comes over to this object's thread as a queued call, and nothing of it
// acts once the channel is closed.
class WebRtcChannel : public DirectChannel {
    Q_OBJECT
public:
    // The largest text message the channel carries, in UTF-8 bytes.
    static constexpr std::size_t kMaxMessageBytes = 65536;

    explicit WebRtcChannel(QObject* parent = nullptr);
    ~WebRtcChannel() override;

    void offer() override;
    void takeOffer(const QString& sdp) override;
    void takeAnswer(const QString& sdp) override;
    void addRemoteCandidate(const QString& candidate, const QString& mid, int mlineIndex) override;

    bool isOpen() const override { return open_ && !closed_; }
    bool send(const QString& text) override;
    void close() override;
    std::string binding() const override;

private:
    struct Native;
    // How long a closed channel's pipeline keeps running so that the close
    // reaches the peer.
    static constexpr int kStopDelayMs = 300;

    void channelOpened();
    void channelClosed();
    void describedLocally(const QString& type, const std::string& sdp);
    void failLater(const QString& what);

    std::unique_ptr<Native> native_;
    std::string localSdp_;
    std::string remoteSdp_;
    bool offerer_ = false;
    bool open_ = false;
    bool closed_ = false;
};

} // namespace app::sync
