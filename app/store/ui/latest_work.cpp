#include "app/store/ui/latest_work.h"

#include <mutex>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include "app/store/ui/thread_handoff.h"

namespace app {

namespace {
Q_LOGGING_CATEGORY(latestLog, "tolvek.latest")
} // namespace

// What a worker may reach of its owner: posting to it is safe only while
// it exists, and its end closes the gate under the same lock (held only for
// the posting itself, never for the work).
struct LatestWork::Gate {
    std::mutex mutex;
    LatestWork* owner = nullptr;
};

LatestWork::LatestWork(QObject* parent) : QObject(parent), gate_(std::make_shared<Gate>()) {
    gate_->owner = this;
}

// Results already posted go with this object's pending events.
LatestWork::~LatestWork() {
    const std::lock_guard lock(gate_->mutex);
    gate_->owner = nullptr;
}

std::uint64_t LatestWork::begin(Handler handler) {
    handler_ = std::move(handler);
    running_ = true;
    return ++generation_;
}

void LatestWork::drop() {
    ++generation_;
    handler_ = {};
    running_ = false;
}

void LatestWork::runOnWorker(std::function<void()> job) { startOnPool(std::move(job)); }

void LatestWork::post(const std::shared_ptr<Gate>& gate, Finish finish) {
    const std::lock_guard lock(gate->mutex);
    LatestWork* owner = gate->owner;
    if (!owner) return;
    postTo(owner, [owner, finish = std::move(finish)] { finish(*owner); });
}

void LatestWork::finish(std::uint64_t generation, void* result, std::exception_ptr failure) {
    if (generation != generation_) return;
    running_ = false;
    // The handler may start the next request, which replaces it, or end
    // the screen that owns this.
    Handler handler = std::exchange(handler_, {});
    const QPointer<LatestWork> alive(this);
    handler(result, failure);
    if (alive && !running_) emit settled();
}

void LatestWork::waitForLatest() {
    while (running_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void LatestWork::logFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        qCWarning(latestLog) << "background work failed:" << e.what();
    } catch (...) {
        qCWarning(latestLog) << "background work failed with an unknown error";
    }
}

} // namespace app
