/*
 * Answers questions about a statement import in progress and turns it into the record that is
 * saved. Accounts and the line under review are looked up afresh from the book and the index on
 * each call, while the candidate index and the row counts are kept between calls. The index
 * rebuilds itself when the book changes, but the counts change only when indexRows runs, so it has
 * to follow a change of rows.
 */
#include "app/books/csv_import_state.h"

#include <utility>

#include "app/store/ledger.h"

namespace app {
namespace {

core::Json optionalText(const std::optional<std::string>& value) {
    return value ? core::Json(*value) : core::Json(nullptr);
}

} // namespace

std::vector<MoneyAccount> CsvImportState::availableAccounts() const {
    std::vector<MoneyAccount> accounts;
    for (const MoneyAccount& candidate : finance.accounts()) {
        if (candidate.archived || candidate.kind == AccountKind::credit) continue;
        if (!candidate.shared && candidate.usage != usage) continue;
        accounts.push_back(candidate);
    }
    return accounts;
}

const MoneyAccount* CsvImportState::account() const { return finance.account(accountId); }

const StatementRow* CsvImportState::row() const {
    // The index may equal the number of rows: with 5 rows, index 5 means the review is past its
    // last line, and the result is null, as it is before rows exist.
    if (!rows || index < 0 || index >= static_cast<std::int64_t>(rows->size())) return nullptr;
    return &(*rows)[static_cast<std::size_t>(index)];
}

const CandidateIndex& CsvImportState::candidateIndex() const {
    // Replacing finance makes the next call rebuild the index, which drops what was added to the
    // old one. The member is mutable so that const callers can trigger this too.
    if (!indexedBooks.builtFrom(finance)) indexedBooks = CandidateIndex(finance);
    return indexedBooks;
}

CandidateIndex& CsvImportState::candidateIndex() {
    // Goes through the const overload so that both share one rebuild check. Casting const away is
    // sound because this object is not const here.
    return const_cast<CandidateIndex&>(std::as_const(*this).candidateIndex());
}

std::string CsvImportState::rowCountKey(const StatementRow& line) {
    return line.transactionId + (line.isIncome ? "|in" : "|out");
}

void CsvImportState::indexRows() {
    rowCounts.clear();
    if (!rows) return;
    // Two incoming lines with id "A1" leave "A1|in" at 2; an outgoing one with the same id is
    // counted apart under "A1|out".
    for (const StatementRow& line : *rows) ++rowCounts[rowCountKey(line)];
}

core::Json CsvImportState::progress() const {
    core::Json columnsJson = core::Json::object();
    for (const auto& [key, header] : columns) columnsJson[key] = header;
    std::int64_t count = 0;
    // The parsed rows take precedence over the raw table, so the count can change when the review
    // starts. With neither loaded it is 0.
    if (rows) {
        count = static_cast<std::int64_t>(rows->size());
    } else if (table) {
        count = static_cast<std::int64_t>(table->rows.size());
    }
    const MoneyAccount* chosen = account();

    core::Json record = core::Json::object();
    record["fileHash"] = fileHash;
    record["accountId"] = optionalText(accountId);
    record["accountName"] = chosen ? core::Json(chosen->name) : core::Json(nullptr);
    record["columns"] = std::move(columnsJson);
    record["year"] = year;
    record["reviewing"] = rows.has_value();
    record["count"] = count;
    record["index"] = index;
    record["confirmed"] = confirmed;
    record["already"] = already;
    record["withoutEntry"] = withoutEntry;
    record["linked"] = linked;
    record["description"] = description;
    record["action"] = action;
    record["purpose"] = purpose ? core::Json(usageName(*purpose)) : core::Json(nullptr);
    record["category"] = optionalText(category);
    record["matchId"] = optionalText(matchId);
    record["otherAccount"] = optionalText(otherAccount);
    record["pointsTreatment"] = optionalText(pointsTreatment);
    record["walletPaid"] = walletPaid;
    record["paymentAccountId"] = optionalText(paymentAccountId);
    record["paymentDueDate"] = paymentDueDate ? core::Json(paymentDueDate->toIso8601String()) : core::Json(nullptr);
    return record;
}

void persistProgress(const CsvImportState& state, Ledger& ledger) {
    if (!state.sourceStored || !state.table) return;
    ledger.saveImportProgress(state.progress());
}

} // namespace app
