/*
 * Converts between calendar fields, text and a count of microseconds since 1970-01-01 UTC. Pure
 * date work and UTC instants use day-count arithmetic, while local times go through the C library
 * in both directions and so depend on the process time zone. A DateTime holds only the count and a
 * flag that chooses the zone for reading its fields, so changing zone never moves the instant.
 * Parsing checks field ranges itself before it calls the shared conversion helpers, because those
 * roll excess fields over instead of refusing them.
 */
#include "core/civil_time.h"

#include <cstdio>
#include <ctime>

#include "core/errors.h"

namespace core {

namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;
constexpr std::int64_t microsPerDay = 86'400LL * microsPerSecond;

// Rounds down for negative values too, so an instant before 1970 falls in the second that holds
// it: -1 microsecond is in second -1, not second 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// For a positive b the result is in 0 to b - 1: floorMod(-1, 12) is 11.
std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    return a - floorDiv(a, b) * b;
}

// Howard Hinnant's days_from_civil / civil_from_days.
std::int64_t daysFrom(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    // The calendar repeats every 400 years, and flooring keeps yoe in 0 to 399 for negative years
    // as well.
    const std::int64_t era = floorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day of the March-based year. The factor 153 / 5 reproduces the pattern of 31 and 30 day
    // months: March starts at 0, April at 31, May at 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years and 719468 the distance from 0000-03-01 to
    // 1970-01-01. For 2026-03-04, era is 5, yoe 26, doy 3 and doe 9499, which gives 730485 + 9499
    // - 719468 = 20516.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Ymd {
    std::int64_t y;
    unsigned m;
    unsigned d;
};

Ymd civilFrom(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days seen so far before dividing by 365. The last term holds the final
    // day of an era, 146096, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. Day 20516 gives doe 9499, yoe 26, doy 3 and mp 0, hence 4
    // March 2026.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the calendar year that follows their March-based year,
    // undoing the shift in daysFrom.
    return {y + (m <= 2), m, d};
}

std::int64_t utcMicros(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                       std::int64_t minute, std::int64_t second, std::int64_t ms, std::int64_t us) {
    // Brings the month into 1 to 12 and carries the rest into the year: month 13 becomes January
    // of the next year, month 0 December of the one before. daysFrom relies on that range.
    year += floorDiv(month - 1, 12);
    month = floorMod(month - 1, 12) + 1;
    // The day is added as a plain count from the first of the month, so day 0 or day 32 lands in
    // the neighbouring month by itself.
    const std::int64_t days = daysFrom(year, static_cast<unsigned>(month), 1) + (day - 1);
    return ((days * 24 + hour) * 60 + minute) * 60 * microsPerSecond + second * microsPerSecond +
           ms * 1000 + us;
}

// Local wall time to an instant, through the C library's zone rules.
std::int64_t localMicros(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                         std::int64_t minute, std::int64_t second, std::int64_t ms, std::int64_t us) {
    year += floorDiv(month - 1, 12);
    month = floorMod(month - 1, 12) + 1;
    // Normalise sub-second parts into seconds so mktime sees whole seconds.
    std::int64_t sub = ms * 1000 + us;
    // A negative part borrows a second: -1 microsecond becomes second - 1 with sub 999999, so sub
    // is never negative when it is added back at the end.
    second += floorDiv(sub, microsPerSecond);
    sub = floorMod(sub, microsPerSecond);
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    // Leaves it to mktime to decide whether daylight saving applies at this wall time. A 0 would
    // declare standard time and shift summer instants in zones that change their clocks.
    tm.tm_isdst = -1;
    // mktime also rolls over days, hours, minutes and seconds beyond their range, which
    // startOfNextLocalDay uses.
    const std::time_t t = std::mktime(&tm);
    return static_cast<std::int64_t>(t) * microsPerSecond + sub;
}

std::tm brokenDown(std::int64_t micros, bool utc) {
    // Flooring matches floorMod in millisecond() and microsecond(), so whole seconds and fraction
    // add up to the same instant before 1970 too.
    const std::time_t t = static_cast<std::time_t>(floorDiv(micros, microsPerSecond));
    std::tm tm{};
    if (utc) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
    return tm;
}

std::string pad(std::int64_t value, int width) {
    char buf[32];
    // The width is a minimum: shorter values get leading zeros, longer ones are written in full.
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    return buf;
}

// A cursor over text it does not own, so the text must outlive it. A failed take(char) or digits()
// leaves the position where it was, and the parser depends on that to try optional parts one after
// another.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}
    bool done() const { return i_ >= s_.size(); }
    char peek() const { return done() ? '\0' : s_[i_]; }
    bool take(char c) {
        if (peek() == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool digits(std::size_t count, std::int64_t& out) {
        if (i_ + count > s_.size()) return false;
        std::int64_t v = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const char c = s_[i_ + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i_ += count;
        out = v;
        return true;
    }
    std::size_t digitRun() const {
        std::size_t n = 0;
        while (i_ + n < s_.size() && s_[i_ + n] >= '0' && s_[i_ + n] <= '9') ++n;
        return n;
    }
    // Advances by n without a check, so callers measure with digitRun() first.
    std::string_view take(std::size_t n) {
        auto out = s_.substr(i_, n);
        i_ += n;
        return out;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

} // namespace

std::optional<CivilDate> parseDateOnly(std::string_view text) {
    // The exact length leaves no room for trailing text, which is why the scanner is not asked for
    // done() afterwards.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    Scanner s(text);
    std::int64_t y, m, d;
    if (!s.digits(4, y) || !s.take('-') || !s.digits(2, m) || !s.take('-') || !s.digits(2, d)) {
        return std::nullopt;
    }
    CivilDate date{std::chrono::year(static_cast<int>(y)), std::chrono::month(static_cast<unsigned>(m)),
                   std::chrono::day(static_cast<unsigned>(d))};
    // Refuses days the month does not have, such as 2026-02-29.
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string formatDate(const CivilDate& date) {
    return pad(static_cast<int>(date.year()), 4) + "-" + pad(static_cast<unsigned>(date.month()), 2) + "-" +
           pad(static_cast<unsigned>(date.day()), 2);
}

std::string formatMonth(const CivilDate& date) {
    return pad(static_cast<int>(date.year()), 4) + "-" + pad(static_cast<unsigned>(date.month()), 2);
}

std::int64_t daysFromCivil(const CivilDate& date) noexcept {
    return daysFrom(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                    static_cast<unsigned>(date.day()));
}

CivilDate civilFromDays(std::int64_t days) noexcept {
    const Ymd v = civilFrom(days);
    return CivilDate{std::chrono::year(static_cast<int>(v.y)), std::chrono::month(v.m), std::chrono::day(v.d)};
}

CivilDate addDays(const CivilDate& date, std::int64_t days) noexcept {
    return civilFromDays(daysFromCivil(date) + days);
}

// The month must be 1 to 12, as it indexes the table unchecked. Callers establish that first.
int daysInMonth(int year, unsigned month) noexcept {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return lengths[month - 1];
}

CivilDate addMonthsClamped(const CivilDate& date, int months) noexcept {
    // Counts months from year 0 so that one division settles the year carry in both directions.
    // 2026-01-31 plus one month is index 24313, which is February 2026, and the day is cut from 31
    // to 28.
    std::int64_t index = static_cast<std::int64_t>(static_cast<int>(date.year())) * 12 +
                         (static_cast<unsigned>(date.month()) - 1) + months;
    const int year = static_cast<int>(floorDiv(index, 12));
    const unsigned month = static_cast<unsigned>(floorMod(index, 12) + 1);
    const unsigned day = std::min<unsigned>(static_cast<unsigned>(date.day()),
                                            static_cast<unsigned>(daysInMonth(year, month)));
    return CivilDate{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
}

DateTime DateTime::nowUtc() {
    const auto now = std::chrono::system_clock::now();
    return {std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count(), true};
}

DateTime DateTime::nowLocal() {
    // The same instant as nowUtc(); only the zone used for reading its fields differs.
    return nowUtc().toLocal();
}

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool utc) {
    return {micros, utc};
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
    return {utcMicros(year, month, day, hour, minute, second, millisecond, microsecond), true};
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
    return {localMicros(year, month, day, hour, minute, second, millisecond, microsecond), false};
}

// Makes one attempt with a fixed number of year digits. The date is required; time, fraction and
// zone may follow, and text left over at the end fails the attempt.
std::optional<DateTime> DateTime::parseWithYearDigits(std::string_view text, std::size_t wanted) noexcept {
    Scanner s(text);
    std::int64_t sign = 1;
    if (s.take('-')) {
        sign = -1;
    } else {
        s.take('+');
    }
    const std::size_t yearDigits = wanted;
    // Ensures that the characters taken next are all digits. "2026-03-04" has a run of four, so
    // the attempts with six and five digits stop here.
    if (s.digitRun() < yearDigits) return std::nullopt;
    std::int64_t year = 0;
    for (char c : s.take(yearDigits)) year = year * 10 + (c - '0');
    year *= sign;
    std::int64_t month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
    // Each separator is optional on its own, which lets one path read both "2026-03-04" and
    // "20260304".
    s.take('-');
    if (!s.digits(2, month)) return std::nullopt;
    s.take('-');
    if (!s.digits(2, day)) return std::nullopt;
    bool utc = false;
    std::int64_t offsetMinutes = 0;
    // A date with nothing after it means midnight local time.
    if (!s.done()) {
        if (!s.take('T') && !s.take(' ')) return std::nullopt;
        if (!s.digits(2, hour)) return std::nullopt;
        // Returns false only when a separator promises digits that do not follow, as in "05:" or
        // "05:06:07.". Without a separator, missing minutes or seconds stay zero and the rest is
        // left for the zone.
        const auto afterHour = [&]() -> bool {
            // Optional ":mm", then optional ":ss", then optional fraction.
            const bool colon = s.take(':');
            if (!s.digits(2, minute)) return !colon;
            const bool colon2 = s.take(':');
            if (!s.digits(2, second)) return !colon2;
            if (s.take('.') || s.take(',')) {
                const std::size_t n = s.digitRun();
                if (n == 0) return false;
                auto frac = s.take(n);
                // Scales the fraction to exactly six digits: "5" becomes 500000, and "1234567" is
                // cut to 123456.
                for (std::size_t k = 0; k < 6; ++k) {
                    micro = micro * 10 + (k < frac.size() ? frac[k] - '0' : 0);
                }
            }
            return true;
        };
        if (!afterHour()) return std::nullopt;
        if (!s.done()) {
            s.take(' ');
            if (s.take('z') || s.take('Z')) {
                utc = true;
            } else {
                const char c = s.peek();
                if (c != '+' && c != '-') return std::nullopt;
                s.take(c);
                std::int64_t oh = 0, om = 0;
                if (!s.digits(2, oh)) return std::nullopt;
                // Accepts "+09", "+0900" and "+09:00", but a colon must be followed by minutes.
                const bool colon = s.take(':');
                if (!s.digits(2, om)) {
                    if (colon) return std::nullopt;
                    om = 0;
                }
                if (oh > 23 || om > 59) return std::nullopt;
                offsetMinutes = (c == '-' ? -1 : 1) * (oh * 60 + om);
                // An offset is folded into the instant below and not kept, so the value counts as
                // UTC from here on.
                utc = true;
            }
        }
    }
    if (!s.done()) return std::nullopt;
    // A field out of its range is a malformed text, not a later day: read as
    // a roll-over, 2026-12-32 would move an expense into the next year.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(static_cast<int>(year), static_cast<unsigned>(month)) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    if (utc) {
        // Wall time minus offset is UTC: 05:06:07+09:00 becomes 20:06:07 on the day before.
        const std::int64_t micros = utcMicros(year, month, day, hour, minute, second, 0, micro) -
                                    offsetMinutes * 60 * microsPerSecond;
        return DateTime(micros, true);
    }
    return DateTime(localMicros(year, month, day, hour, minute, second, 0, micro), false);
}

std::optional<DateTime> DateTime::tryParse(std::string_view text) noexcept {
    // The compact form "20260304" leaves the year's length open: try the
    // longest year first, as a backtracking matcher would.
    for (std::size_t digits = 6; digits >= 4; --digits) {
        if (auto value = parseWithYearDigits(text, digits)) return value;
    }
    return std::nullopt;
}

// The throwing form of tryParse, with the rejected text in the message.
DateTime DateTime::parse(std::string_view text) {
    auto value = tryParse(text);
    if (!value) {
        throw FormatException("Invalid date format: " + std::string(text));
    }
    return *value;
}

// Each of these accessors breaks the instant down afresh. Code that needs several fields, like
// date() and toIso8601String(), does it once and reads the parts from the result.
int DateTime::year() const { return brokenDown(micros_, utc_).tm_year + 1900; }
int DateTime::month() const { return brokenDown(micros_, utc_).tm_mon + 1; }
int DateTime::day() const { return brokenDown(micros_, utc_).tm_mday; }
int DateTime::hour() const { return brokenDown(micros_, utc_).tm_hour; }
int DateTime::minute() const { return brokenDown(micros_, utc_).tm_min; }
int DateTime::second() const { return brokenDown(micros_, utc_).tm_sec; }
// The floored remainder keeps the fraction positive before 1970: for -1 microsecond both
// millisecond() and microsecond() are 999.
int DateTime::millisecond() const { return static_cast<int>(floorMod(micros_, microsPerSecond) / 1000); }
int DateTime::microsecond() const { return static_cast<int>(floorMod(micros_, 1000)); }

int DateTime::weekday() const {
    const int wd = brokenDown(micros_, utc_).tm_wday; // 0 = Sunday
    return wd == 0 ? 7 : wd;
}

CivilDate DateTime::date() const {
    const std::tm tm = brokenDown(micros_, utc_);
    return CivilDate{std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                     std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

std::int64_t DateTime::zoneOffsetSeconds() const {
    if (utc_) return 0;
    // Seconds east of UTC, including any daylight saving in force at this instant, so one zone can
    // give different offsets over the year.
    return brokenDown(micros_, false).tm_gmtoff;
}

std::string DateTime::toIso8601String() const {
    const std::tm tm = brokenDown(micros_, utc_);
    const std::int64_t year = tm.tm_year + 1900;
    // Written digit by digit into one buffer: the stamps of big books format
    // one date per entry.
    char text[40];
    char* at = text;
    const auto digits = [&at](std::int64_t value, int width) {
        // Fills the field from its right end, which supplies the leading zeros, and then moves the
        // shared write position past it.
        for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
        at += width;
    };
    // Years outside four digits get a sign and at least six digits, so -44 is written as
    // "-000044".
    if (year >= 0 && year <= 9999) {
        digits(year, 4);
    } else {
        *at++ = year < 0 ? '-' : '+';
        const std::int64_t magnitude = year < 0 ? -year : year;
        digits(magnitude, magnitude > 999999 ? static_cast<int>(std::to_string(magnitude).size()) : 6);
    }
    const auto part = [&](char separator, std::int64_t value, int width) {
        *at++ = separator;
        digits(value, width);
    };
    part('-', tm.tm_mon + 1, 2);
    part('-', tm.tm_mday, 2);
    part('T', tm.tm_hour, 2);
    part(':', tm.tm_min, 2);
    part(':', tm.tm_sec, 2);
    part('.', millisecond(), 3);
    // Follows the milliseconds directly: 123 ms and 5 us read ".123005".
    if (microsecond() != 0) digits(microsecond(), 3);
    if (utc_) *at++ = 'Z';
    return std::string(text, at);
}

DateTime startOfLocalDay(const DateTime& moment) {
    const DateTime local = moment.toLocal();
    return DateTime::local(local.year(), local.month(), local.day());
}

DateTime startOfNextLocalDay(const DateTime& moment) {
    const DateTime local = moment.toLocal();
    // Adds a calendar day instead of 24 hours, because a local day can last 23 or 25 hours when
    // the clocks change. Day 32 of December rolls into January.
    return DateTime::local(local.year(), local.month(), local.day() + 1);
}

DateTime startOfLocalDay(const CivilDate& day) {
    return DateTime::local(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                           static_cast<int>(static_cast<unsigned>(day.day())));
}

} // namespace core
