/*
 * Runs store calls one at a time on a single thread, fed by a queue under mutex_. The typed calls
 * in the header wrap themselves as plain jobs for enqueue, and loop takes them from the front.
 */
#include "app/sync/ui/store_worker.h"

#include <utility>

#ifdef __linux__
#include <pthread.h>
#endif

namespace app::sync {

StoreWorker::StoreWorker(Ledger ledger, QObject* parent) : QObject(parent), ledger_(std::move(ledger)) {
    thread_ = std::thread([this] {
#ifdef __linux__
        // Named apart from the thread that starts it, so a profile or the
        // system's thread list tells the store's time from the engine's.
        ::pthread_setname_np(::pthread_self(), "sync-store");
#endif
        loop();
    });
}

StoreWorker::~StoreWorker() { stop(); }

void StoreWorker::post(std::function<void(Ledger&)> call, std::function<void(std::exception_ptr)> failed) {
    // The bool is only a placeholder, as run needs a value to return.
    run<bool>(
        this,
        [call = std::move(call)](Ledger& ledger) {
            call(ledger);
            return true;
        },
        [failed = std::move(failed)](StoreOutcome<bool> outcome) {
            if (outcome.failure && failed) failed(outcome.failure);
        });
}

void StoreWorker::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // Once stopping, a new job is dropped silently and its callback never runs.
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void StoreWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // An empty queue after the wait means stopping, so jobs queued before stop still run.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run without the lock, so other threads can queue jobs during a long store call.
        job();
    }
}

void StoreWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        // Both conditions are needed: a stop made from the store's own thread leaves it joinable,
        // and a later call still has to join it.
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    wake_.notify_one();
    // A thread cannot join itself, so a stop from inside a job only sets the flag.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool StoreWorker::stopped() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

} // namespace app::sync
