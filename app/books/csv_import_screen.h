#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/books/csv_import_flow.h"
#include "app/books/csv_import_state.h"
#include "app/store/finance.h"

namespace app {

// The import screen's own progress through its actions, beside the import
// itself: one action at a time holds the runner.
struct CsvImportActivity {
    bool busy = false;
    // Only the screen's own quiet save of the progress holds the runner.
    bool quietSave = false;
    // A click refused during that save, waiting for the runner to be free.
    bool retryPending = false;
    // A refused confirmation arms again the delayed save it had stopped.
    bool draftAfterFailure = false;

    // Whether a click refused because the runner is taken is to run once it
    // is free: only during the screen's own quiet save, one at a time.
    bool holdRetry(bool hasRetry);
    // Whether a change may arm the delayed save now.
    bool draftAllowed(const CsvImportState& state) const;
};

// What the import screen shows of its state, worked out without the
// screen: which of its three parts is up, which controls take input, and
// the figures of its texts. The screen only puts it in place.
struct CsvImportScreen {
    enum class Part { stored, mapping, review };
    Part part = Part::mapping;
    // Back, zoom and every choice stay closed while an action runs.
    bool enabled = true;
    std::optional<std::string> error;

    // The stored import's card.
    std::string storedFile;
    ResumeNumbers resume;

    // The mapping: the accounts offered and the position of the chosen one
    // (none: -1); the note that there is none, once nothing is loading.
    std::vector<MoneyAccount> accounts;
    int account = -1;
    bool noAccounts = false;
    // A file is chosen: its name and lines, the hint and the columns show.
    bool withFile = false;
    std::string fileName;
    std::size_t fileLines = 0;
    // A wallet's file has dates with their year: the year field hides.
    bool wallet = false;
    bool yearShown = false;

    // Changes when another file, the review or another line is shown: the
    // screen then goes back to its top.
    std::string scrollKey;
};

CsvImportScreen csvImportScreen(const CsvImportState& state, bool busy);

} // namespace app
