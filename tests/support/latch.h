#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds a worker until the test opens it. A guard opens it on its own after
// a while, so a helper that wrongly waits for its work ends the test with a
// failure instead of hanging it; openedByGuard() tells whether the test got there first.
class Latch {
public:
    Latch() {
        guard_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; })) {
                open_ = true;
                byGuard_ = true;
                changed_.notify_all();
            }
        });
    }
    ~Latch() {
        open();
        guard_.join();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool openedByGuard() {
        const std::lock_guard lock(mutex_);
        return byGuard_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool byGuard_ = false;
    std::thread guard_;
};
