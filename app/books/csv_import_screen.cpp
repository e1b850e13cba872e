/*
 * Turns the import state and the busy flag into a plain picture of the import screen, and decides
 * when a refused click or a delayed save may go ahead. One of three parts is chosen in a fixed
 * order: a stored import first, then the review once rows exist, otherwise the mapping. The first
 * two return early, so the mapping's fields keep their defaults there.
 */
#include "app/books/csv_import_screen.h"

#include <algorithm>

namespace app {

// A second click during the same quiet save gets false, because one is already waiting.
bool CsvImportActivity::holdRetry(bool hasRetry) {
    if (!hasRetry || !quietSave || retryPending) return false;
    retryPending = true;
    return true;
}

bool CsvImportActivity::draftAllowed(const CsvImportState& state) const { return !busy && app::draftAllowed(state); }

CsvImportScreen csvImportScreen(const CsvImportState& state, bool busy) {
    CsvImportScreen screen;
    screen.enabled = !busy;
    screen.error = state.error;
    screen.scrollKey = state.fileHash + (state.rows ? "|rows|" : "|") + std::to_string(state.index);
    if (state.storedImport) {
        screen.part = CsvImportScreen::Part::stored;
        screen.storedFile = storedFileName(state);
        screen.resume = resumeNumbers(state).value_or(ResumeNumbers{});
        return screen;
    }
    if (state.rows) {
        screen.part = CsvImportScreen::Part::review;
        return screen;
    }
    screen.accounts = state.availableAccounts();
    if (state.accountId) {
        const auto chosen = std::find_if(screen.accounts.begin(), screen.accounts.end(),
                                         [&](const MoneyAccount& account) { return account.id == *state.accountId; });
        // A chosen account that is no longer offered, such as one archived since, leaves the
        // position at -1.
        if (chosen != screen.accounts.end()) screen.account = static_cast<int>(chosen - screen.accounts.begin());
    }
    screen.noAccounts = !busy && screen.accounts.empty();
    screen.withFile = state.table.has_value();
    if (screen.withFile) {
        screen.fileName = state.fileName;
        screen.fileLines = state.table->rows.size();
        screen.wallet = isWalletStatement(*state.table);
        screen.yearShown = !screen.wallet;
    }
    return screen;
}

} // namespace app
