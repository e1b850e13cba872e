#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace app::sync {

// The stops of closed channels' machinery, each on a thread of its own: a
// stop may wait for a peer that is gone until its transport gives up, and
// no caller may wait with it. Only settle() waits, and never past its limit.
class ChannelStops {
public:
    ChannelStops();
    ChannelStops(const ChannelStops&) = delete;
    ChannelStops& operator=(const ChannelStops&) = delete;

    // Runs stop on a thread of its own once delay has passed.
    void add(std::function<void()> stop, std::chrono::milliseconds delay);
    // Waits until every stop added so far has run, at most limit; true when
    // they all did. What is still stuck then runs on unwaited.
    bool settle(std::chrono::milliseconds limit);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// This process's stops of WebRTC channels: never destroyed, so that a stop
// still running as the program ends finds what it reports to.
ChannelStops& webRtcStops();

} // namespace app::sync
