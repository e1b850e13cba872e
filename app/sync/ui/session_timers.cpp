#include "app/sync/ui/session_timers.h"

#include <chrono>

#include "core/crypto.h"

namespace app::sync {

namespace {

// Whole seconds from 0 to most, so that devices that failed together do not
// all come back in the same instant.
int jitterSeconds(int most) {
    const core::Bytes byte = core::secureRandomBytes(1);
    return byte[0] % (most + 1);
}

} // namespace

std::int64_t steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SessionTimers::SessionTimers(QObject* owner, std::function<void()> retry) : backoff_([] { return jitterSeconds(2); }) {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, owner, std::move(retry));
}

void SessionTimers::retryLater() {
    retry_.stop();
    retry_.start(int(backoff_.nextDelayMs()));
}

} // namespace app::sync
