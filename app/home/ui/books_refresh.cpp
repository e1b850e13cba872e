/*
 * Numbers the refreshes of the books and calls back those waiting for them.
 */
#include "app/home/ui/books_refresh.h"

#include <utility>

#include <QPointer>

namespace app {

std::uint64_t BooksRefresh::begin(std::function<void()> shown) {
    if (shown) waiters_.push_back(std::move(shown));
    return ++generation_;
}

void BooksRefresh::tellWaiters(QObject* owner) {
    const QPointer<QObject> alive(owner);
    std::vector<std::function<void()>> waiters;
    // Emptied before the calls, so a waiter that begins another refresh queues anew.
    waiters.swap(waiters_);
    for (const auto& waiter : waiters) {
        if (!alive) return;
        waiter();
    }
}

} // namespace app
