/*
 * Checks calendar dates, ISO 8601 text and local day boundaries against fixed strings and against
 * rules that hold in any zone. The earlier tests pin the process to Tokyo where local time
 * matters, so their expected text can be written out. The last two walk through several days in
 * each test zone and compare the day helpers with the date obtained by converting each instant to
 * local time. The zone is process-wide state, so it must be set before local values are made or
 * converted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/civil_time.h"
#include "core/local_days.h"
#include "core/errors.h"
#include "support/time_zones.h"

using core::DateTime;

namespace {
struct TokyoZone {
    TokyoZone() {
        // The C library rereads TZ when tzset is called. Tokyo stays at +09:00 with no daylight
        // saving, which keeps the expected strings the same all year.
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
    }
};
} // namespace

TEST(CivilTime, DateOnlyIsStrict) {
    EXPECT_TRUE(core::parseDateOnly("2026-02-28"));
    EXPECT_TRUE(core::parseDateOnly("2024-02-29"));
    // Each text breaks one rule: a day the month lacks, a missing zero, a month beyond 12, missing
    // dashes, a trailing time, a leading space.
    for (const char* bad : {"2026-02-29", "2026-2-01", "2026-13-01", "20260101", "2026-01-01T00:00", " 2026-01-01"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core::parseDateOnly(bad));
    }
    EXPECT_EQ(core::formatDate(*core::parseDateOnly("0999-01-05")), "0999-01-05");
    // February 2026 has no 31st, so the day is clamped to the 28th and does not run on into March.
    EXPECT_EQ(core::formatDate(core::addMonthsClamped(*core::parseDateOnly("2026-01-31"), 1)), "2026-02-28");
    EXPECT_EQ(core::formatDate(core::addDays(*core::parseDateOnly("2026-12-31"), 1)), "2027-01-01");
}

TEST(CivilTime, ParsesIsoFormsAndWritesThemBack) {
    TokyoZone zone;
    struct Case {
        const char* text;
        const char* iso;
    };
    // Output has three fraction digits, or six when there are microseconds, and a seventh input
    // digit is cut, not rounded: .1234567 gives .123456. An offset is subtracted to reach UTC, so
    // 09:00 at -0130 becomes 10:30Z. Text without a zone stays local and is written without the Z.
    const Case cases[] = {
        {"2026-03-04T05:06:07.123456Z", "2026-03-04T05:06:07.123456Z"},
        {"2026-03-04T05:06:07Z", "2026-03-04T05:06:07.000Z"},
        {"2026-03-04T05:06:07.5Z", "2026-03-04T05:06:07.500Z"},
        {"2026-03-04T05:06:07.1234567Z", "2026-03-04T05:06:07.123456Z"},
        {"2026-03-04T09:00:00+09:00", "2026-03-04T00:00:00.000Z"},
        {"2026-03-04 09:00:00-0130", "2026-03-04T10:30:00.000Z"},
        {"20260304T050607Z", "2026-03-04T05:06:07.000Z"},
        {"2026-03-04", "2026-03-04T00:00:00.000"},
        {"2026-03-04T10:20", "2026-03-04T10:20:00.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateTime::parse(c.text).toIso8601String(), c.iso);
    }
    for (const char* bad : {"", "2026", "2026-03-04T", "2026-03-04X10:00", "2026-03-04T10:00+9", "26-03-04"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DateTime::parse(bad), core::FormatException);
    }
}

// A field beyond its range is malformed: read as a roll-over, the last day
// of December plus one would land in the next year.
TEST(CivilTime, AFieldOutOfItsRangeDoesNotParse) {
    TokyoZone zone;
    // The refused values include hour 24, second 60, and offsets whose hours reach 24 or minutes
    // reach 60.
    for (const char* bad : {"2026-02-30", "2026-12-32", "2026-12-32T00:00:00.000Z", "2026-13-01", "2026-00-10",
                            "2026-01-00", "2025-02-29T10:00:00", "2026-12-31T24:00:00", "2026-12-31T23:60:00Z",
                            "2026-12-31T23:59:60Z", "2026-12-31T12:00:00+24:00", "2026-12-31T12:00:00+09:60",
                            "20261232"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DateTime::tryParse(bad));
        EXPECT_THROW(DateTime::parse(bad), core::FormatException);
    }
    EXPECT_EQ(DateTime::parse("2024-02-29").toIso8601String(), "2024-02-29T00:00:00.000");
    EXPECT_EQ(DateTime::parse("2026-12-31T23:59:59.999Z").toIso8601String(), "2026-12-31T23:59:59.999Z");
    // The widest offset still parses: 23:59 plus 23:59 is 47:58, which is 23:58 on the next day.
    EXPECT_EQ(DateTime::parse("2026-12-31T23:59:00-23:59").toIso8601String(), "2027-01-01T23:58:00.000Z");
}

TEST(CivilTime, LocalAndUtcAreTheSameInstantsSeenApart) {
    TokyoZone zone;
    const DateTime local = DateTime::local(2026, 1, 1, 8, 59, 59);
    EXPECT_EQ(local.toUtc().toIso8601String(), "2025-12-31T23:59:59.000Z");
    EXPECT_EQ(local.zoneOffsetSeconds(), 9 * 3600);
    // Unlike parsing, building from fields rolls over: month 13 becomes January of the next year,
    // and day 0 of March the last day of February.
    EXPECT_EQ(DateTime::utc(2026, 13, 1).toIso8601String(), "2027-01-01T00:00:00.000Z");
    EXPECT_EQ(DateTime::utc(2026, 3, 0).toIso8601String(), "2026-02-28T00:00:00.000Z");
    // Years past four digits take a sign and six digits at least.
    EXPECT_EQ(DateTime::utc(10000, 2, 3, 4, 5, 6, 7).toIso8601String(), "+010000-02-03T04:05:06.007Z");
    EXPECT_EQ(DateTime::utc(-1, 12, 31, 0, 0, 0, 0, 5).toIso8601String(), "-000001-12-31T00:00:00.000005Z");
    // This instant lies 999 microseconds before the epoch, so its count is negative. A plain
    // remainder by 1000 would give -999 where the field must read 1.
    EXPECT_EQ(DateTime::utc(1969, 12, 31, 23, 59, 59, 999, 1).microsecond(), 1);
    // 14 December 2026 is a Monday, so weekdays count from 1 on Monday.
    EXPECT_EQ(DateTime::utc(2026, 12, 14).weekday(), 1);
    EXPECT_LT(DateTime::utc(2026, 1, 1), DateTime::utc(2026, 1, 1, 0, 0, 0, 0, 1));
}

TEST(CivilTime, LocalDayStartsOfAMomentAndOfADate) {
    TokyoZone zone;
    struct Case {
        const char* name;
        DateTime moment;
        const char* dayStart;
        const char* nextDayStart;
    };
    // Tokyo is nine hours ahead, so 15:00 UTC on 31 December is already midnight of 1 January
    // there. The second case is one microsecond short of 24 hours and must stay in its own day.
    const Case cases[] = {
        {"local midnight itself", DateTime::local(2026, 3, 4), "2026-03-04T00:00:00.000", "2026-03-05T00:00:00.000"},
        {"last microsecond of the day", DateTime::local(2026, 3, 4).addMicroseconds(86'400'000'000 - 1),
         "2026-03-04T00:00:00.000", "2026-03-05T00:00:00.000"},
        {"UTC evening is the next local day", DateTime::utc(2026, 12, 31, 15), "2027-01-01T00:00:00.000",
         "2027-01-02T00:00:00.000"},
        {"end of February", DateTime::local(2028, 2, 29, 23, 30), "2028-02-29T00:00:00.000", "2028-03-01T00:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DateTime start = core::startOfLocalDay(c.moment);
        EXPECT_FALSE(start.isUtc());
        EXPECT_EQ(start.toIso8601String(), c.dayStart);
        EXPECT_EQ(core::startOfNextLocalDay(c.moment).toIso8601String(), c.nextDayStart);
        // The overload taking a date must give the same start as the one taking a moment.
        EXPECT_EQ(core::startOfLocalDay(c.moment.toLocal().date()), start);
    }
}

// The day an instant falls on, and where that day begins and ends, wherever
// the program runs: around a new year, and over the days São Paulo's clocks
// once skipped its midnight (4 November 2018) or repeated an hour (16 February 2019).
TEST(CivilTime, LocalDaysHoldInEveryZone) {
    constexpr std::int64_t hour = 3'600'000'000;
    const DateTime spans[] = {DateTime::utc(2026, 12, 30), DateTime::utc(2018, 11, 2), DateTime::utc(2019, 2, 14)};
    for (const char* zoneName : tests::kTestZones) {
        const tests::ZoneScope zone(zoneName);
        for (const DateTime& from : spans) {
            // Steps of 37 minutes over four days land on changing minutes of the hour, so the
            // samples do not keep to round times.
            for (std::int64_t at = 0; at < 96 * hour; at += 37 * std::int64_t{60'000'000}) {
                const DateTime moment = from.addMicroseconds(at);
                SCOPED_TRACE(std::string(zoneName) + " " + moment.toIso8601String());
                const core::CivilDate day = moment.toLocal().date();
                const DateTime start = core::startOfLocalDay(moment);
                const DateTime next = core::startOfNextLocalDay(moment);
                EXPECT_LE(start, moment);
                // A day includes its start and excludes the next day's start, so an instant
                // belongs to exactly one day.
                EXPECT_LT(moment, next);
                EXPECT_EQ(start.date(), day);
                // Where midnight is skipped the day starts later than 00:00, so the start is
                // tested by its neighbour: one microsecond earlier must already be the previous
                // date.
                EXPECT_EQ(start.addMicroseconds(-1).toLocal().date(), core::addDays(day, -1)) << "the day's first instant";
                EXPECT_EQ(next.date(), core::addDays(day, 1));
                EXPECT_EQ(core::startOfLocalDay(day), start);
                const std::int64_t length = next.microsecondsSinceEpoch() - start.microsecondsSinceEpoch();
                // A day that loses an hour to a clock change lasts 23 hours, and one that repeats
                // an hour lasts 25.
                EXPECT_TRUE(length == 23 * hour || length == 24 * hour || length == 25 * hour) << length;
            }
        }
    }
}

// The held day answers as a fresh reading would, asked in the orders books
// ask (newest first, oldest first, jumping about), over the same clock
// changes.
TEST(CivilTime, LocalDaysAnswerAsEachInstantsOwnDate) {
    constexpr std::int64_t minute = 60'000'000;
    const DateTime spans[] = {DateTime::utc(2026, 12, 30), DateTime::utc(2018, 11, 2), DateTime::utc(2019, 2, 14)};
    for (const char* zoneName : tests::kTestZones) {
        const tests::ZoneScope zone(zoneName);
        for (const DateTime& from : spans) {
            std::vector<DateTime> moments;
            for (std::int64_t at = 0; at < 96 * 60 * minute; at += 13 * minute) moments.push_back(from.addMicroseconds(at));
            std::vector<DateTime> jumping;
            // There are 444 moments and 97 shares no factor with 444, so this visits each once. A
            // step of 97 places is about 21 hours, which usually lands on another date.
            for (std::size_t i = 0; i < moments.size(); ++i) jumping.push_back(moments[(i * 97) % moments.size()]);
            std::vector<DateTime> newestFirst(moments.rbegin(), moments.rend());
            for (const std::vector<DateTime>* order : {&moments, &newestFirst, &jumping}) {
                // A new object for each order keeps a day held from one walk out of the next,
                // while within a walk it is reused from moment to moment.
                core::LocalDays days;
                for (const DateTime& moment : *order) {
                    SCOPED_TRACE(std::string(zoneName) + " " + moment.toIso8601String());
                    EXPECT_EQ(days.of(moment), moment.toLocal().date());
                    EXPECT_EQ(days.of(moment.toUtc()), moment.toLocal().date()) << "a UTC value is read locally";
                }
            }
        }
    }
}
