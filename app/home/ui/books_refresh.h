#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/store/ui/latest_work.h"

namespace app {

// The refreshes of the books: numbered as they begin, so that only the most
// recently begun one applies, with the callers waiting for books at least
// as new as their own refresh's.
class BooksRefresh {
public:
    // Begins a refresh and answers its number; shown, when given, waits
    // until tellWaiters.
    std::uint64_t begin(std::function<void()> shown);
    std::uint64_t generation() const { return generation_; }
    // Calls every waiter so far; stops once one of them has ended owner
    // (which holds this).
    void tellWaiters(QObject* owner);
    // Where the books are read; only the newest reading answers.
    LatestWork& work() { return work_; }

private:
    std::uint64_t generation_ = 0;
    std::vector<std::function<void()>> waiters_;
    LatestWork work_;
};

} // namespace app
