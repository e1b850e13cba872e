/*
 * Checks three rules of the home's frame with tables of inputs and expected results: when the wide
 * layout applies, how wide a floating notice is, and when the backup line appears or becomes an
 * alert. No window is created, as sizes, text scale and time are passed in as plain values. The
 * cases lie on both sides of the limits.
 */
#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/home/home_frame_rules.h"

TEST(WideHomeLayout, NeedsABusinessTheWidthAndModestText) {
    struct Case { bool business; double width; double scale; bool wide; };
    // A width of 900 and a scale of 1.25 still qualify, 899 and 1.3 do not. Without a business
    // even 1600 stays narrow.
    const std::vector<Case> cases = {
        {true, 899, 1.0, false}, {true, 900, 1.0, true}, {false, 1600, 1.0, false},
        {true, 1200, 1.25, true}, {true, 1200, 1.3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.business << " " << c.width << " " << c.scale);
        EXPECT_EQ(app::wideHomeLayout(c.business, c.width, c.scale), c.wide);
    }
}

TEST(FloatingNoticeWidth, KeepsClearOfTheSidesUpTo360) {
    // The notice takes the window less 32, at most 360: 391 gives 359. A window of 20 would give
    // -12 and is held at 1.
    const std::vector<std::pair<int, int>> cases = {{430, 360}, {392, 360}, {391, 359}, {300, 268}, {1600, 360}, {20, 1}};
    for (const auto& [window, width] : cases) EXPECT_EQ(app::floatingNoticeWidth(window), width) << window;
}

TEST(BackupReminder, LineAndAlertByStatusAndElapsedTime) {
    app::AppLanguage::select("pt");
    const core::DateTime last = core::DateTime::local(2026, 3, 5, 9, 7);
    // In microseconds, the unit addMicroseconds takes.
    const std::int64_t minute = 60'000'000;
    struct Case {
        const char* name;
        std::optional<app::Ledger::BackupStatus> status;
        std::int64_t elapsedMinutes;
        bool shown;
        std::string line;
        bool alert;
    };
    using Status = app::Ledger::BackupStatus;
    // A false third flag hides the line. The alert needs the first flag together with no backup
    // yet or a full 24 hours: 1439 minutes stay quiet, 1440 do not.
    const std::vector<Case> cases = {
        {"no status", std::nullopt, 0, false, "", false},
        {"only the business record", Status{true, std::nullopt, false}, 0, false, "", false},
        {"never backed up, with changes", Status{true, std::nullopt, true}, 0, true, "Nenhum backup feito", true},
        {"never backed up, unchanged", Status{false, std::nullopt, true}, 0, true, "Nenhum backup feito", false},
        {"23 h 59 min later", Status{true, last, true}, 24 * 60 - 1, true, "Último backup: 05/03/2026 · 09:07", false},
        {"24 h later", Status{true, last, true}, 24 * 60, true, "Último backup: 05/03/2026 · 09:07", true},
        {"a week later, unchanged", Status{false, last, true}, 7 * 24 * 60, true, "Último backup: 05/03/2026 · 09:07", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reminder = app::backupReminder(c.status, last.addMicroseconds(c.elapsedMinutes * minute));
        ASSERT_EQ(reminder.has_value(), c.shown);
        if (!reminder) continue;
        EXPECT_EQ(reminder->line, c.line);
        EXPECT_EQ(reminder->alert, c.alert);
    }
}
