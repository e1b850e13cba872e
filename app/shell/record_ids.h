#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace app {

// Ids of records made by the editors: a prefix followed by the current time
// in microseconds since the epoch. Two records made within one microsecond
// (or while the clock steps back) would share an id, so each id is at least
// one microsecond later than the one before it.
class RecordIdClock {
public:
    using Now = std::function<std::int64_t()>;
    explicit RecordIdClock(Now nowMicros);

    std::string next(std::string_view prefix);

    // The clock of the running program: one sequence for every editor.
    static RecordIdClock& system();

private:
    Now now_;
    std::mutex mutex_;
    std::int64_t last_ = 0;
};

} // namespace app
