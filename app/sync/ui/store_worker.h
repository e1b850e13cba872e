#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>
#include <QPointer>

#include "app/store/ledger.h"
#include "app/store/ui/thread_handoff.h"

namespace app::sync {

// What a store call gave: its value, or the failure it raised (get throws it
// again where the answer is used).
template <class R>
struct StoreOutcome {
    std::optional<R> value;
    std::exception_ptr failure;
    R get() {
        if (failure) std::rethrow_exception(failure);
        return std::move(*value);
    }
};

// The sync engine's store calls, off the UI thread: one thread runs them one
// after another in the order they were queued, and each answer comes back to
// the thread that owns this object in that same order, so a large receive
// never holds up the window and the frames that depend on the answers keep
// their order.
class StoreWorker : public QObject {
    Q_OBJECT
public:
    // Keeps its own handle on the store: whoever gave it may open the data
    // again (after a restore) and reassign theirs while a call runs here.
    explicit StoreWorker(Ledger ledger, QObject* parent = nullptr);
    ~StoreWorker() override;

    // Queues call; done runs on this object's thread with the outcome,
    // unless context is gone by then. Nothing runs once stopped.
    template <class R>
    void run(QObject* context, std::function<R(Ledger&)> call, std::function<void(StoreOutcome<R>)> done) {
        const QPointer<QObject> alive(context);
        enqueue([this, alive, call = std::move(call), done = std::move(done)]() mutable {
            StoreOutcome<R> outcome;
            try {
                outcome.value.emplace(call(ledger_));
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            postTo(this, [alive, done = std::move(done), outcome = std::move(outcome)]() mutable {
                if (alive) done(std::move(outcome));
            });
        });
    }

    // Queues a write whose answer nobody waits for; a failure goes to failed
    // on this object's thread.
    void post(std::function<void(Ledger&)> call, std::function<void(std::exception_ptr)> failed = {});

    // Runs call after everything queued before it and waits for its answer.
    template <class R>
    R call(std::function<R(Ledger&)> call) {
        if (stopped()) return call(ledger_);
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> answer = promise->get_future();
        enqueue([this, promise, call = std::move(call)] {
            try {
                promise->set_value(call(ledger_));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return answer.get();
    }

    // Finishes what is queued and ends the thread.
    void stop();
    bool stopped() const;

private:
    void enqueue(std::function<void()> job);
    void loop();

    Ledger ledger_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace app::sync
