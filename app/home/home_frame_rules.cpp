/*
 * Holds the home frame's small decisions on title, layout, backup reminder and notice width, each
 * worked out from its arguments with no state kept between calls.
 */
#include "app/home/home_frame_rules.h"

#include <algorithm>
#include <cstdio>

#include "app/i18n/app_language.h"

namespace app {

namespace {

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

std::string productTitle() { return tr("Tolvek Veículos"); }

bool wideHomeLayout(bool hasBusiness, double logicalWidth, double textScale) {
    // Both limits are inclusive: a scale of 1.25 gives exactly 20 and passes, while 1.3 gives 20.8
    // and does not.
    return hasBusiness && logicalWidth >= 900 && 16.0 * textScale <= 20.0;
}

std::optional<BackupReminder> backupReminder(const std::optional<Ledger::BackupStatus>& status,
                                             const core::DateTime& now) {
    if (!status || !status->hasData) return std::nullopt;
    BackupReminder reminder;
    if (!status->date) {
        reminder.line = tr("Nenhum backup feito");
    } else {
        const core::DateTime date = status->date->toLocal();
        reminder.line = tr("Último backup: {0}/{1}/{2} · {3}:{4}",
                           {twoDigits(date.day()), twoDigits(date.month()), std::to_string(date.year()),
                            twoDigits(date.hour()), twoDigits(date.minute())});
    }
    constexpr std::int64_t hour = 3'600'000'000;
    // Whole hours are compared, so 23 h 59 min counts as 23 and does not pass, while 24 h does. No
    // backup at all counts as passed.
    const bool dayPassed = !status->date ||
        (now.microsecondsSinceEpoch() - status->date->microsecondsSinceEpoch()) / hour > 23;
    reminder.alert = status->changed && dayPassed;
    return reminder;
}

// A window of 300 gives 268, one of 500 gives 360, and one of 20 gives 1, never zero or less.
int floatingNoticeWidth(int windowWidth) { return std::clamp(windowWidth - 32, 1, 360); }

} // namespace app
