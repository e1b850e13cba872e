#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

using CivilDate = std::chrono::year_month_day;

// "YYYY-MM-DD" exactly (four-digit year, two-digit month and day) naming a real
// calendar day; anything else gives nullopt.
std::optional<CivilDate> parseDateOnly(std::string_view text);
// "YYYY-MM-DD" (years below 1000 padded to four digits).
std::string formatDate(const CivilDate& date);
// "YYYY-MM".
std::string formatMonth(const CivilDate& date);

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(const CivilDate& date) noexcept;
CivilDate civilFromDays(std::int64_t days) noexcept;
CivilDate addDays(const CivilDate& date, std::int64_t days) noexcept;
// Same day of the month n months later, clamped to the month's last day.
CivilDate addMonthsClamped(const CivilDate& date, int months) noexcept;
int daysInMonth(int year, unsigned month) noexcept;

// An instant with microsecond precision, read either in UTC or in the local
// time zone of the process (TZ). Comparison is by instant only.
class DateTime {
public:
    DateTime() = default;

    static DateTime nowUtc();
    static DateTime nowLocal();
    static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool utc);

    // Fields beyond their range roll over (month 13 is January of the next
    // year, day 0 the last day of the previous month).
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                        int second = 0, int millisecond = 0, int microsecond = 0);
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                          int second = 0, int millisecond = 0, int microsecond = 0);

    // ISO-8601 as records write it: "2026-03-04", "2026-03-04T05:06:07",
    // "2026-03-04T05:06:07.123456Z", "2026-03-04 05:06:07+09:00" and the
    // compact forms without separators. With a zone the result is UTC,
    // without one it is local. Malformed text throws FormatException.
    static DateTime parse(std::string_view text);
    static std::optional<DateTime> tryParse(std::string_view text) noexcept;

    std::int64_t microsecondsSinceEpoch() const noexcept { return micros_; }
    bool isUtc() const noexcept { return utc_; }
    DateTime toUtc() const noexcept { return {micros_, true}; }
    DateTime toLocal() const noexcept { return {micros_, false}; }
    DateTime addMicroseconds(std::int64_t delta) const noexcept { return {micros_ + delta, utc_}; }

    // Fields in this value's own zone.
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const;
    int weekday() const; // 1 = Monday ... 7 = Sunday
    CivilDate date() const;
    // Offset of this value's zone from UTC at this instant, in seconds.
    std::int64_t zoneOffsetSeconds() const;

    // "yyyy-MM-ddTHH:mm:ss.mmm" then "uuu" only when microseconds are not
    // zero, then "Z" for UTC values.
    std::string toIso8601String() const;

    friend bool operator==(const DateTime& a, const DateTime& b) noexcept { return a.micros_ == b.micros_; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) noexcept {
        return a.micros_ <=> b.micros_;
    }

private:
    DateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}
    static std::optional<DateTime> parseWithYearDigits(std::string_view text, std::size_t yearDigits) noexcept;
    std::int64_t micros_ = 0;
    bool utc_ = true;
};

// The first instant of the local civil day that holds moment, and of the
// day after it, as local values (a fixed day boundary for comparisons of
// "same day" and "not after today").
DateTime startOfLocalDay(const DateTime& moment);
DateTime startOfNextLocalDay(const DateTime& moment);
// The first instant of the civil day in the local time zone.
DateTime startOfLocalDay(const CivilDate& day);

} // namespace core
