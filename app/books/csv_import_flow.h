#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/books/bank_csv.h"
#include "app/books/csv_import_state.h"
#include "core/json.h"

namespace app {

class Ledger;

// The steps of the statement import screen that need no view: what each
// button does to the import's state, in the order the screen runs them.
// The heavy parts (decoding, hashing, mapping) are plain functions the
// screen hands to a worker with copies of their inputs.

// One logical column of the mapping, as the screen lists it.
struct LogicalColumn {
    const char* key;
    const char* label;        // Portuguese; shown through tr
    const char* emptyChoice;  // Portuguese; shown through tr
};
const std::vector<LogicalColumn>& logicalColumns();

// An e-wallet export, recognised by its three English headers: its dates
// carry a year and it has no signed amount or status column.
bool isWalletStatement(const CsvTable& table);
// How a header of the file is offered: a known header with its translated
// explanation in front ("Data / 取引日"), any other unchanged.
std::string offeredHeaderLabel(std::string_view header);

// The message a failed action leaves at the top of the screen.
std::string guardMessage(const std::exception_ptr& failure);

// Reads the books, the marks and the stored import; the first available
// account is chosen.
void loadImport(CsvImportState& state, Ledger& ledger);

// A chosen file, decoded and hashed (on a worker).
struct ChosenStatement {
    CsvTable table;
    std::string fileHash;
    std::string fileName;
};
// Refuses a new file while a stored import waits to be resumed.
void checkChooseAllowed(const CsvImportState& state);
ChosenStatement readChosenStatement(std::string_view bytes, const CodePageTable& codePage, std::string fileName);
// Takes the file over: no lines yet, counters back to 0, the columns
// suggested for its headers under the account's kept choice.
void applyChosenFile(CsvImportState& state, ChosenStatement chosen);

// Keeps the file as the import's source, then the progress beside it.
// The screen writes the source on a worker and then calls sourceWasStored.
void storeSource(CsvImportState& state, Ledger& ledger);
void sourceWasStored(CsvImportState& state, Ledger& ledger);

// The mapping choices: "" removes the key, any other header sets it in place.
void chooseColumn(CsvImportState& state, const std::string& key, const std::string& header);

// "Iniciar importação": the checks, then what the worker maps.
struct ImportStart {
    CsvTable table;
    CsvColumns columns;
    int year = 0;
};
ImportStart checkStart(const CsvImportState& state);
// With the mapped lines: the account keeps the column choice, the counters
// start at 0 and the known lines are skipped. The source is stored again
// afterwards (storeSource), so the progress says the review is under way.
void startReview(CsvImportState& state, Ledger& ledger, std::vector<StatementRow> rows);

// The numbers of the resume button: the stored position plus one and the
// number of lines.
struct ResumeNumbers {
    std::int64_t next = 1;
    std::int64_t count = 0;
};
std::optional<ResumeNumbers> resumeNumbers(const CsvImportState& state);
// The stored file's name, or a neutral name when it has none.
std::string storedFileName(const CsvImportState& state);

// What a resume hands to the worker: the stored records and the ids of the
// accounts the statement may belong to, after the books were read again.
struct ResumeInput {
    core::Json source;
    core::Json progress;
    std::vector<std::string> accountIds;
};
ResumeInput prepareResume(CsvImportState& state, Ledger& ledger);
// Takes over an import that resumeImport built whole; the fields of the
// line under review come back only when that line is still the next open
// one. An import with no line left is cleared from the device.
void applyResume(CsvImportState& state, Ledger& ledger, ResumedImport resumed);

// Removes a stored import the user gave up (also one that can no longer be
// resumed because its account is gone). Lines already confirmed stay.
void discardStoredImport(CsvImportState& state, Ledger& ledger);

// After an account was registered: the new one when the statement may
// belong to it, else the present choice while it is still available, else
// the first available account.
void chooseAccountAfterRegistration(CsvImportState& state, const std::vector<std::string>& idsBefore);

// Whether leaving keeps anything: a file under mapping, or a review with a
// line left. A finished import stores nothing.
bool pauseStores(const CsvImportState& state);
// Keeps what pauseStores says (the source first when it is not kept yet).
void storeForPause(CsvImportState& state, Ledger& ledger);
// Whether a change may arm the delayed save (the screen adds its busy flag).
bool draftAllowed(const CsvImportState& state);

// "Ampliar texto": 1.0 → 1.3 → 1.6 → 1.0.
double nextTextScale(double scale);

} // namespace app
