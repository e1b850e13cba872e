#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/store/finance.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// Bank and e-wallet statement files: from the file's bytes to a table of
// cells, and from the table and a column choice to statement rows. Pure and
// synchronous; every refusal is a core::FormatException whose message went
// through tr (worker threads have no language and so keep the Portuguese).

// Largest statement file accepted, in bytes.
inline constexpr std::size_t kMaxStatementBytes = 10'485'760;
// A header record and 30,000 movements.
inline constexpr std::size_t kMaxStatementRecords = 30'001;

// A decoded statement: the header record and the records after it. Rows are
// not padded to the header count; a missing cell reads as empty.
struct CsvTable {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;

    // The first column choice offered for this file: logical key → header,
    // keys in the order date, description, out, in, amount, id, status,
    // method, type; keys without a likely header are left out.
    CsvColumns suggestions() const;
    bool operator==(const CsvTable&) const = default;
};

// Shift-JIS code → text: single bytes under their value, two-byte codes under
// lead * 256 + trail.
using CodePageTable = std::unordered_map<std::uint32_t, std::string>;
// From the asset's JSON object of decimal codes to texts.
CodePageTable codePageTableFromJson(const core::Json& json);
CodePageTable loadCodePageTable(const std::filesystem::path& path);

// The bytes as text: UTF-16 with a byte-order mark, else strict UTF-8 (its
// first U+FEFF removed), else Shift-JIS through the table. Unpaired UTF-16
// surrogates become U+FFFD so that the text can always be stored again.
std::string decodeBankBytes(std::string_view bytes, const CodePageTable& table);
// Records and fields under the best of comma, semicolon and tab; the header
// record; the two Japanese bank layouts; the table checks.
CsvTable readCsv(std::string_view text);
// readCsv of decodeBankBytes: what the import runs off the UI thread.
CsvTable decodeCsvWork(std::string_view bytes, const CodePageTable& table);
// 64 lowercase hex: identifies the file by its bytes alone.
std::string csvFileHash(std::string_view bytes);

// --- Statement rows -----------------------------------------------------

inline constexpr const char* kExpiredPointsNotice =
    "Expiração de pontos: não representa saída do saldo em dinheiro.";
inline constexpr const char* kNotCompletedNotice = "Movimentação não concluída ou cancelada no arquivo.";

// One movement of the file. notice says why a row moved no money; it is kept
// in Portuguese and translated where it is shown.
struct StatementRow {
    std::int64_t line = 0;
    std::int64_t amount = 0;
    core::DateTime date;
    std::string description;
    std::string transactionId;
    std::string method;
    std::string type;
    bool isIncome = false;
    std::optional<std::string> notice;

    bool topUp() const;
    bool usesPoints() const;
    bool usesCredit() const;
    bool separatePayment() const;
    // The part of amount that left the wallet's own balance or card, read
    // from an e-wallet's method text; none when the figures do not add up.
    std::optional<std::int64_t> walletPart() const;
    bool operator==(const StatementRow&) const = default;
};

// Comparison form of a header or a short code: lower case, without white
// space, parentheses, "_", "-", "/" and colons.
std::string csvNormalized(std::string_view text);
// Whole yen in the many forms statements write them; "" and "-" are 0.
std::int64_t csvYen(std::string_view text);
// Local midnight of the day written; year serves dates without one.
core::DateTime csvDate(std::string_view text, int year);

// One row per data row with a non-zero amount, in file order.
std::vector<StatementRow> statementRows(const CsvTable& table, const CsvColumns& columns, int year);
// The entry that the import runs off the UI thread.
inline std::vector<StatementRow> mapCsvWork(const CsvTable& table, const CsvColumns& columns, int year) {
    return statementRows(table, columns, year);
}

// The id of the row's statement mark. A trusted row (its transaction id is
// unique in its file) gets the same id in every file of the account.
std::string statementReference(std::string_view accountId, const StatementRow& row, std::string_view fileHash,
                               bool trusted);
// 64 lowercase hex over the row's content.
std::string statementFingerprint(const StatementRow& row);

// --- Preparing and resuming an import ------------------------------------

// Refuses a chosen file longer than the import takes, before it is read.
void checkStatementFileSize(std::uintmax_t size);
// The first column choice for a newly chosen file: the suggestions, with the
// account's kept choice overriding them where it names a header of this file.
CsvColumns initialColumns(const CsvTable& table, const CsvColumns& kept);
// The logical keys the mapping offers: an e-wallet export has no signed
// amount and no status column.
std::vector<std::string> offeredColumns(const CsvTable& table);
// The checks before the rows are mapped, in order: a known account, the
// date, description and an amount column, a year from 1900 to 2100. Gives
// the year.
int checkImportStart(const FinanceBook& book, const std::optional<std::string>& accountId,
                     const CsvColumns& columns, std::string_view yearText);

// The stored source of an import: {"fileHash", "fileName", "headers", "rows"}.
core::Json importSourceJson(std::string_view fileHash, std::string_view fileName, const CsvTable& table);

// Everything a resume takes over from the stored source and progress, built
// whole before anything is handed back: a failure (an unavailable account, a
// row the mapping refuses) leaves the caller's state as it was, so a later
// save cannot replace the stored progress with empty counters.
struct ResumedImport {
    CsvTable table;
    std::string fileHash;
    std::string fileName;
    std::optional<std::string> accountId;
    CsvColumns columns;
    std::string year;
    // Set when the review was under way.
    std::optional<std::vector<StatementRow>> rows;
    std::int64_t index = 0;
    std::int64_t confirmed = 0;
    std::int64_t already = 0;
    std::int64_t withoutEntry = 0;
    std::int64_t linked = 0;
    // The message to show after a resume of an import stored before its
    // review whose account is gone.
    std::optional<std::string> notice;
};
ResumedImport resumeImport(const core::Json& source, const core::Json& progress,
                           const std::vector<std::string>& availableAccountIds);

} // namespace app
