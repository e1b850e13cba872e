#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/shell/ui/timer_source.h"

// A clock that stands still until the test moves it: the timers it makes
// fire, in the order of their deadlines, only inside advance(). A screen's
// delays are then checked to the millisecond, however loaded the machine.
class ManualTimers final : public app::TimerSource {
public:
    using Ms = std::chrono::milliseconds;

    std::unique_ptr<app::Timer> make(Ms interval, bool singleShot, std::function<void()> fired) override {
        auto timer = std::make_unique<Manual>(clock_, interval, singleShot, std::move(fired));
        clock_->timers.push_back(timer.get());
        return timer;
    }

    // Moves the clock by step, firing every deadline reached on the way at
    // its own time (a repeating timer as often as it falls due).
    void advance(Ms step) {
        const Ms end = clock_->now + step;
        while (Manual* next = clock_->due(end)) {
            clock_->now = *next->deadline;
            next->deadline = next->singleShot ? std::nullopt : std::optional<Ms>(clock_->now + next->interval);
            // A copy: the callback may delete its own timer.
            const std::function<void()> fired = next->fired;
            fired();
        }
        clock_->now = end;
    }

    // How many timers are counting down now.
    int running() const {
        return static_cast<int>(std::count_if(clock_->timers.begin(), clock_->timers.end(),
                                              [](const Manual* t) { return t->isActive(); }));
    }

private:
    struct Manual;
    struct Clock {
        Ms now{0};
        std::vector<Manual*> timers;
        Manual* due(Ms end) const {
            Manual* first = nullptr;
            for (Manual* t : timers) {
                if (t->deadline && *t->deadline <= end && (!first || *t->deadline < *first->deadline)) first = t;
            }
            return first;
        }
    };
    struct Manual final : app::Timer {
        Manual(std::shared_ptr<Clock> clock, Ms interval, bool singleShot, std::function<void()> fired)
            : clock(std::move(clock)), interval(interval), singleShot(singleShot), fired(std::move(fired)) {}
        ~Manual() override { std::erase(clock->timers, this); }
        void start() override { deadline = clock->now + interval; }
        void stop() override { deadline.reset(); }
        bool isActive() const override { return deadline.has_value(); }

        std::shared_ptr<Clock> clock;
        Ms interval;
        bool singleShot;
        std::function<void()> fired;
        std::optional<Ms> deadline;
    };

    std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
};
