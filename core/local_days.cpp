#include "core/local_days.h"

#include <ctime>

namespace core {

namespace {

constexpr std::int64_t kMicrosInSecond = 1'000'000;
constexpr std::int64_t kMicrosInDay = 86'400 * kMicrosInSecond;

std::int64_t floorDivided(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

std::tm localFieldsAt(std::int64_t micros) {
    const auto t = static_cast<std::time_t>(floorDivided(micros, kMicrosInSecond));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

CivilDate LocalDays::of(const DateTime& moment) {
    const std::int64_t at = moment.microsecondsSinceEpoch();
    if (at >= start_ && at < end_) return day_;
    const std::tm tm = localFieldsAt(at);
    day_ = CivilDate{std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                     std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
    // The day's bounds at this instant's offset, held only when the offset
    // is the same at both ends (no change of clock inside the day).
    const std::int64_t offset = static_cast<std::int64_t>(tm.tm_gmtoff) * kMicrosInSecond;
    start_ = floorDivided(at + offset, kMicrosInDay) * kMicrosInDay - offset;
    end_ = start_ + kMicrosInDay;
    if (localFieldsAt(start_).tm_gmtoff != tm.tm_gmtoff || localFieldsAt(end_ - 1).tm_gmtoff != tm.tm_gmtoff) start_ = end_ = 0;
    return day_;
}

} // namespace core
