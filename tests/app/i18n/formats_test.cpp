#include "app/i18n/formats.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/i18n/app_language.h"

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
        core::DateTime moment;
        const char* text;
    };
    const std::vector<Case> cases{
        {"pt", core::DateTime::local(2026, 3, 5), "05/03/2026"},
        {"en", core::DateTime::local(2026, 3, 5, 23, 59), "05/03/2026"},
        {"zh", core::DateTime::local(2026, 3, 5), "05/03/2026"},
        {"ja", core::DateTime::local(2026, 3, 5), "2026年3月5日"},
        {"ja", core::DateTime::local(2026, 12, 31), "2026年12月31日"},
        // 15:30 UTC is already the next day in Tokyo.
        {"pt", core::DateTime::utc(2026, 3, 4, 15, 30), "05/03/2026"},
        {"ja", core::DateTime::utc(2026, 12, 31, 15, 0), "2027年1月1日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.moment.toIso8601String());
        AppLanguage::select(c.language);
        EXPECT_EQ(reportDate(c.moment), c.text);
    }
}

} // namespace
} // namespace app
