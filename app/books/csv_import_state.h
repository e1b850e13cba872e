#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/books/bank_csv.h"
#include "app/books/review_index.h"
#include "app/store/finance.h"
#include "app/store/usage.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

class Ledger;

// The state of one statement import, from the choice of the file to the
// last reviewed line, without any view: the import screen shows it and
// turns clicks and typing into the operations below. Texts of the three
// fields are plain strings here; the screen keeps its line edits in step.
struct CsvImportState {
    Usage usage = Usage::commercial;

    // The book as last read. What the confirmed lines wrote since is in the
    // candidate index over it (candidateIndex), not in a new read.
    FinanceBook finance;
    // The marks as read, and those the confirmed lines wrote since.
    MarkIndex marks;
    std::optional<CsvTable> table;
    std::optional<std::vector<StatementRow>> rows;
    std::unordered_map<std::string, std::int64_t> rowCounts;
    std::optional<std::string> accountId;
    std::string fileHash;
    std::string fileName;
    CsvColumns columns;
    std::string year;          // the year field's text
    std::string description;   // the description field's text
    std::string walletPaid;    // the part-paid field's text
    std::optional<std::string> error;
    std::optional<std::string> notice;
    std::int64_t index = 0;
    std::int64_t confirmed = 0;
    std::int64_t linked = 0;
    std::int64_t withoutEntry = 0;
    std::int64_t already = 0;
    double textScale = 1.0;
    std::string action = "new";  // "new", "match", "transfer" or "ignore"
    std::optional<std::string> matchId;
    std::optional<std::string> otherAccount;
    std::optional<std::string> category;
    std::optional<std::string> pointsTreatment;  // "discount" or "payment"
    std::optional<std::string> paymentAccountId;
    std::optional<Usage> purpose;
    std::optional<core::DateTime> paymentDueDate;
    // Renewed for every prepared line, so the review starts with fresh
    // controls and no field messages.
    std::uint64_t formGeneration = 0;
    std::optional<core::Json> storedImport;  // {"source": S, "progress": P}
    bool sourceStored = false;
    bool leaving = false;
    mutable CandidateIndex indexedBooks;

    // --- Page flow ---
    // Accounts a statement may belong to: not archived, not a credit card,
    // shared or of the page's usage, in the book's order.
    std::vector<MoneyAccount> availableAccounts() const;
    const MoneyAccount* account() const;
    // The line under review; none before the review or after the last line.
    const StatementRow* row() const;
    void indexRows();
    // The key of rowCounts for a line: its transaction id, "|" and its
    // direction ("in" or "out"); lines without an id share the empty id.
    static std::string rowCountKey(const StatementRow& line);
    // The progress record: its 22 keys in order, unset values as null.
    core::Json progress() const;

    // --- Review (one line at a time) ---
    bool trusted(const StatementRow& line) const;
    std::string reference(const StatementRow& line) const;
    struct Candidate {
        std::string id;
        std::string label;
    };
    std::vector<Candidate> candidates(const StatementRow& line) const;
    // The index over finance, built at first use after each read of the books.
    const CandidateIndex& candidateIndex() const;
    CandidateIndex& candidateIndex();
    // Skips the lines whose marks say they are done and prepares the fields
    // of the next open line.
    void advanceKnown();
};

} // namespace app

namespace app {

// Saves the progress record when the source is stored and a table is
// loaded; otherwise does nothing.
void persistProgress(const CsvImportState& state, Ledger& ledger);

} // namespace app
