#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>

#include "app/sync/link_session.h"

namespace app::sync {

// The steady clock the session machines read, in milliseconds.
std::int64_t steadyNowMs();

// The retry of a link whose connection failed, spaced by its backoff.
class SessionTimers {
public:
    SessionTimers(QObject* owner, std::function<void()> retry);

    // Tries again after the backoff's next delay.
    void retryLater();
    void stopRetry() { retry_.stop(); }
    // A connection that authenticated starts the backoff over.
    void resetBackoff() noexcept { backoff_.reset(); }
    int attempts() const noexcept { return backoff_.attempts(); }

private:
    QTimer retry_;
    Backoff backoff_;
};

} // namespace app::sync
