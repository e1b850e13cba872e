#pragma once

#include <cstdint>

#include "core/civil_time.h"

namespace core {

// The local civil date of instants, as `toLocal().date()` gives it, for a
// reader that asks day after day: the bounds of the last day found are
// kept, so books read in date order go to the C library's zone code (which
// takes a process-wide lock) about once per day instead of once per entry.
// One per thread.
class LocalDays {
public:
    CivilDate of(const DateTime& moment);

private:
    std::int64_t start_ = 0; // [start_, end_) in microseconds: the day held
    std::int64_t end_ = 0;
    CivilDate day_{};
};

} // namespace core
