#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace app {

// A timer whose delay decides what a screen does (a pause before a save, a
// poll, a limit on a wait). It calls its callback on the thread that made it.
class Timer {
public:
    virtual ~Timer() = default;
    // Starts the delay, or starts it again from now when it runs.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Where screens get their timers from: the event loop's real clock in the
// program, a clock the test moves by hand in tests. Handed in as the screen
// is made, so a screen never reaches for the clock itself.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    // A stopped timer that calls fired once the interval has passed after
    // start(), once (singleShot) or every interval until stopped. The timer
    // goes with its owner; fired never runs after it went.
    virtual std::unique_ptr<Timer> make(std::chrono::milliseconds interval, bool singleShot,
                                        std::function<void()> fired) = 0;
};

// The real clock: QTimer on the event loop of the calling thread.
TimerSource& eventLoopTimers();

} // namespace app
