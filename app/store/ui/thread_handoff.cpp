#include "app/store/ui/thread_handoff.h"

#include <mutex>

#include <QThreadPool>

namespace app {

namespace {

// Recursive: a queued call Qt cannot deliver goes at once, on the sender's
// thread, while the sender still holds the lock.
std::recursive_mutex& handOffLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

void handOver(const std::function<void()>& post) {
    const std::lock_guard lock(handOffLock());
    if (post) post();
}

void takeOver() { const std::lock_guard lock(handOffLock()); }

void startOnPool(std::function<void()> job) {
    // Qt moves the function and calls it from its own code: the first of
    // this program's code to run on the worker takes the work over.
    std::function<void()> handed = [job = std::move(job)] {
        takeOver();
        job();
    };
    handOver([&] { QThreadPool::globalInstance()->start(std::move(handed)); });
}

} // namespace app
