/*
 * Runs blocking stop calls on detached threads and counts those not yet finished, so that settle()
 * can wait for the count to reach zero. The count, its mutex and its condition variable sit in a
 * State that each thread co-owns, so a late stop still finds them.
 */
#include "app/sync/ui/channel_stops.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "app/shell/failure.h"

namespace app::sync {

struct ChannelStops::State {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t running = 0;
};

ChannelStops::ChannelStops() : state_(std::make_shared<State>()) {}

void ChannelStops::add(std::function<void()> stop, std::chrono::milliseconds delay) {
    {
        // Counted before the thread exists, so a settle() right after add() already waits for this
        // stop, its delay included.
        std::lock_guard lock(state_->mutex);
        ++state_->running;
    }
    std::thread([state = state_, stop = std::move(stop), delay] {
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        try {
            stop();
        } catch (const std::exception&) {
            reportFailure("tolvek.sync", "stopping a closed channel");
        }
        // Reached after a stop that threw a std::exception too, so such a failure doesn't hold
        // settle() up to its limit.
        std::lock_guard lock(state->mutex);
        --state->running;
        state->done.notify_all();
    }).detach();
}

bool ChannelStops::settle(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    return state_->done.wait_for(lock, limit, [this] { return state_->running == 0; });
}

ChannelStops& webRtcStops() {
    static ChannelStops* stops = new ChannelStops;
    return *stops;
}

} // namespace app::sync
