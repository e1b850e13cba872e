#pragma once

#include <optional>
#include <string>

#include "app/store/ledger.h"

namespace app {

// The program's name as the header and the window title show it.
std::string productTitle();

// The wide layout (navigation under the top bar, the desktop panel) needs a
// business record, a window at least 900 wide and text at most 1.25 times
// its normal size.
bool wideHomeLayout(bool hasBusiness, double logicalWidth, double textScale);

// The width of a floating notice in a window this wide: 16 clear of each
// side, at most 360.
int floatingNoticeWidth(int windowWidth);

// The backup reminder of the dashboard.
struct BackupReminder {
    std::string line;   // translated
    bool alert = false; // changes not yet backed up for a day or more
};

// None when there is nothing worth saving yet (or no status).
std::optional<BackupReminder> backupReminder(const std::optional<Ledger::BackupStatus>& status,
                                             const core::DateTime& now);

} // namespace app
