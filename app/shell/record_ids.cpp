/*
 * Makes record ids by appending a strictly increasing microsecond stamp to a prefix.
 */
#include "app/shell/record_ids.h"

#include <utility>

#include "core/civil_time.h"

namespace app {

RecordIdClock::RecordIdClock(Now nowMicros) : now_(std::move(nowMicros)) {}

std::string RecordIdClock::next(std::string_view prefix) {
    const std::int64_t now = now_();
    std::int64_t stamp = 0;
    {
        const std::lock_guard lock(mutex_);
        // With last_ at 100, a clock reading of 100 or 98 gives 101; the lock keeps two threads
        // from taking the same stamp.
        stamp = now > last_ ? now : last_ + 1;
        last_ = stamp;
    }
    std::string id(prefix);
    id += std::to_string(stamp);
    return id;
}

RecordIdClock& RecordIdClock::system() {
    static RecordIdClock clock([] { return core::DateTime::nowUtc().microsecondsSinceEpoch(); });
    return clock;
}

} // namespace app
