#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QObject>

namespace app {

// Work a screen hands off the UI thread when only the newest answer counts:
// the sums of a page after its books, its year or its language changed.
// Each start() supersedes the requests before it; their results, even when
// they arrive later than the newest, are dropped. The result (or the
// failure) of the newest request is handed over on the UI thread. Nothing
// ever waits for a request: one still running when this object goes
// finishes on the worker on its own copies and is dropped there. Disk work
// goes through the BackgroundRunner instead.
class LatestWork : public QObject {
    Q_OBJECT

public:
    // A failure of the newest request's work, on the UI thread.
    using Failed = std::function<void(std::exception_ptr)>;

    explicit LatestWork(QObject* parent = nullptr);
    // Never waits for the work still running.
    ~LatestWork() override;

    // Runs work on a worker (it gets copies of its inputs only and must not
    // touch widgets), then apply(result) on the UI thread if no other request
    // was started meanwhile. A failure of the work goes to failed (logged
    // when there is none). apply and failed stay on the UI thread.
    template <class Work, class Apply>
    void start(Work work, Apply apply, Failed failed = {});

    // Drops the results of every request started so far (what they read is
    // stale); nothing is handed over until the next start().
    void drop();
    // Whether the newest request has not been handed over yet.
    bool running() const { return running_; }
    // Runs the event loop until the newest request has been handed over
    // (tests, benchmarks). Never waits on the work itself, which could run it
    // on this thread.
    void waitForLatest();

signals:
    // The newest request has been handed over (its result applied or its
    // failure delivered) and no other is running.
    void settled();

private:
    struct Gate;
    // A finished request on its way to the UI thread.
    using Finish = std::function<void(LatestWork& owner)>;
    // Hands over the result at its address (none after a failure) or the failure.
    using Handler = std::function<void(void* result, std::exception_ptr failure)>;

    std::uint64_t begin(Handler handler);
    void runOnWorker(std::function<void()> job);
    static void post(const std::shared_ptr<Gate>& gate, Finish finish);
    static void logFailure(std::exception_ptr failure);
    void finish(std::uint64_t generation, void* result, std::exception_ptr failure);

    std::shared_ptr<Gate> gate_;
    std::uint64_t generation_ = 0;
    bool running_ = false;
    // The newest request's apply and failed, kept on the UI thread.
    Handler handler_;
};

template <class Work, class Apply>
void LatestWork::start(Work work, Apply apply, Failed failed) {
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    static_assert(!std::is_void_v<Result>, "the work answers the result to apply");
    const std::uint64_t generation =
        begin([apply = std::move(apply), failed = std::move(failed)](void* result, std::exception_ptr failure) mutable {
            if (!failure) {
                apply(std::move(*static_cast<Result*>(result)));
            } else if (failed) {
                failed(failure);
            } else {
                logFailure(failure);
            }
        });
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    runOnWorker([gate = gate_, generation, work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        post(gate, [generation, outcome](LatestWork& owner) {
            owner.finish(generation, outcome->value ? &*outcome->value : nullptr, outcome->failure);
        });
    });
}

} // namespace app
