/*
 * Implements the timer interfaces with QTimer. Each timer holds its QTimer by value, so destroying
 * it stops the delay and drops the connection that owns the callback.
 */
#include "app/shell/ui/timer_source.h"

#include <utility>

#include <QTimer>

namespace app {

namespace {

class EventLoopTimer final : public Timer {
public:
    EventLoopTimer(std::chrono::milliseconds interval, bool singleShot, std::function<void()> fired) {
        timer_.setInterval(interval);
        timer_.setSingleShot(singleShot);
        QObject::connect(&timer_, &QTimer::timeout, [fired = std::move(fired)] { fired(); });
    }
    // QTimer::start on a running timer begins the interval again, which gives the restart that
    // Timer promises.
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class EventLoopTimers final : public TimerSource {
public:
    std::unique_ptr<Timer> make(std::chrono::milliseconds interval, bool singleShot,
                                std::function<void()> fired) override {
        return std::make_unique<EventLoopTimer>(interval, singleShot, std::move(fired));
    }
};

} // namespace

TimerSource& eventLoopTimers() {
    // Made on the first call and shared by later ones; it holds no state of its own.
    static EventLoopTimers timers;
    return timers;
}

} // namespace app
