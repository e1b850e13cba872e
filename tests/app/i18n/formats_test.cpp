/*
 * Checks how yen amounts and report dates are written in each language. Both take the language
 * from the shared selection, so each case selects its own before formatting and the fixture goes
 * back to Portuguese afterwards. Dates depend on the time zone as well, so the same cases run
 * again in each test zone.
 */
#include "app/i18n/formats.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "app/i18n/app_language.h"
#include "support/time_zones.h"

namespace app {
namespace {

class FormatsTest : public ::testing::Test {
protected:
    void TearDown() override { AppLanguage::select("pt"); }
};

TEST_F(FormatsTest, YenGroupsDigitsBySelectedLanguage) {
    struct Case {
        const char* language;
        std::int64_t amount;
        const char* text;
    };
    // Only Japanese groups with commas; the other languages use dots. The minus is the sign
    // U+2212, placed before the yen sign, not a hyphen. The smallest 64-bit value has no positive
    // counterpart in its own type, so its digits cannot be had by simply negating it.
    const std::vector<Case> cases{
        {"pt", 0, "¥ 0"},
        {"pt", 999, "¥ 999"},
        {"pt", 1'000, "¥ 1.000"},
        {"ja", 1'000, "¥ 1,000"},
        {"pt", 100'000, "¥ 100.000"},
        {"pt", 1'234'567, "¥ 1.234.567"},
        {"pt", -5, "\u2212¥ 5"},
        {"pt", -1'234'567, "\u2212¥ 1.234.567"},
        {"ja", -1'234'567, "\u2212¥ 1,234,567"},
        {"en", -1'234'567, "\u2212¥ 1.234.567"},
        {"es", -1'234'567, "\u2212¥ 1.234.567"},
        {"vi", -1'234'567, "\u2212¥ 1.234.567"},
        {"zh", -1'234'567, "\u2212¥ 1.234.567"},
        {"pt", std::numeric_limits<std::int64_t>::min(), "\u2212¥ 9.223.372.036.854.775.808"},
        {"ja", std::numeric_limits<std::int64_t>::max(), "¥ 9,223,372,036,854,775,807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.amount));
        AppLanguage::select(c.language);
        EXPECT_EQ(yen(c.amount), c.text);
    }
}

TEST_F(FormatsTest, ReportDateShowsTheLocalDay) {
    struct Case {
        const char* language;
        // A function rather than a value, because a local time has to be built while the zone
        // under test is in force.
        core::DateTime (*moment)();
        // The day shown in Tokyo, in São Paulo and in Kiritimati.
        std::array<const char*, 3> text;
    };
    // Local moments keep their day in every zone, while instants may move. 15:30 UTC on the 4th is
    // 00:30 on the 5th in Tokyo, nine hours ahead, but 12:30 on the 4th in São Paulo, three hours
    // behind. At 10:30 UTC only Kiritimati, fourteen hours ahead, has reached the 5th.
    const std::vector<Case> cases{
        {"pt", [] { return core::DateTime::local(2026, 3, 5); }, {"05/03/2026", "05/03/2026", "05/03/2026"}},
        {"en", [] { return core::DateTime::local(2026, 3, 5, 23, 59); }, {"05/03/2026", "05/03/2026", "05/03/2026"}},
        {"zh", [] { return core::DateTime::local(2026, 3, 5); }, {"05/03/2026", "05/03/2026", "05/03/2026"}},
        {"ja", [] { return core::DateTime::local(2026, 3, 5); }, {"2026年3月5日", "2026年3月5日", "2026年3月5日"}},
        {"ja", [] { return core::DateTime::local(2026, 12, 31); }, {"2026年12月31日", "2026年12月31日", "2026年12月31日"}},
        // An instant is shown on the day it falls on where the program runs.
        {"pt", [] { return core::DateTime::utc(2026, 3, 4, 9, 30); }, {"04/03/2026", "04/03/2026", "04/03/2026"}},
        {"pt", [] { return core::DateTime::utc(2026, 3, 4, 10, 30); }, {"04/03/2026", "04/03/2026", "05/03/2026"}},
        {"pt", [] { return core::DateTime::utc(2026, 3, 4, 15, 30); }, {"05/03/2026", "04/03/2026", "05/03/2026"}},
        {"pt", [] { return core::DateTime::utc(2026, 3, 5, 2, 30); }, {"05/03/2026", "04/03/2026", "05/03/2026"}},
        {"ja", [] { return core::DateTime::utc(2026, 12, 31, 15, 0); }, {"2027年1月1日", "2026年12月31日", "2027年1月1日"}},
    };
    // The zone's index also picks the expected text, so the order of the zones and that of the
    // three texts must agree.
    for (std::size_t zone = 0; zone < std::size(tests::kTestZones); ++zone) {
        const tests::ZoneScope scope(tests::kTestZones[zone]);
        for (const auto& c : cases) {
            const core::DateTime moment = c.moment();
            SCOPED_TRACE(std::string(tests::kTestZones[zone]) + " " + c.language + " " + moment.toIso8601String());
            AppLanguage::select(c.language);
            EXPECT_EQ(reportDate(moment), c.text[zone]);
        }
    }
}

} // namespace
} // namespace app
