/*
 * Guards the steps of importing a bank CSV: the file size, the columns preselected and offered,
 * the account and year chosen, and the return to an unfinished import. importSourceJson writes
 * hash, name, headers and rows, and resumeImport reads the same four keys back, so the two must
 * change together. Answers and counters come from a separate progress object that holds no mapped
 * rows; a review maps them again from the table, columns and year. The functions share no state,
 * and input they turn down leaves as a Refusal with Portuguese text.
 */
#include <algorithm>

#include "app/books/bank_csv.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {
namespace {

[[noreturn]] void refuseBankCsvImport(std::string_view portuguese) { throw Refusal(portuguese); }

bool names(const CsvColumns& columns, std::string_view key) {
    return std::any_of(columns.begin(), columns.end(), [&](const auto& column) { return column.first == key; });
}

bool hasHeader(const CsvTable& table, std::string_view header) {
    return std::find(table.headers.begin(), table.headers.end(), header) != table.headers.end();
}

// A missing key and an explicit null both give "". A number comes back as its JSON text, so a year
// saved as 2024 or as "2024" reads the same.
std::string textAt(const core::Json& object, std::string_view key) {
    const core::Json* value = core::find(object, key);
    if (value == nullptr || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

std::int64_t countAt(const core::Json& object, std::string_view key) { return core::intAt(object, key).value_or(0); }

// Stricter than textAt: a cell that is not a string throws instead of being converted, so a
// damaged table is not resumed with altered contents.
std::vector<std::string> texts(const core::Json& list) {
    if (!list.is_array()) throw core::TypeError("Expected a list of texts");
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const core::Json& item : list) {
        if (!item.is_string()) throw core::TypeError("Expected a text");
        out.push_back(item.get<std::string>());
    }
    return out;
}

} // namespace

void checkStatementFileSize(std::uintmax_t size) {
    // A file of exactly the limit still passes.
    if (size > kMaxStatementBytes) refuseBankCsvImport("Escolha um arquivo de até 10 MB.");
}

// Suggestions come first and kept choices replace them key by key. A kept header that this table
// lacks is skipped, so the suggestion for that key, if there is one, stays in force.
CsvColumns initialColumns(const CsvTable& table, const CsvColumns& kept) {
    CsvColumns columns = table.suggestions();
    for (const auto& keptColumn : kept) {
        const auto& key = keptColumn.first;
        const auto& header = keptColumn.second;
        if (!hasHeader(table, header)) continue;
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == key; });
        if (found != columns.end()) {
            found->second = header;
        } else {
            // The table suggested nothing for this key, but the kept header exists here, so the
            // choice is added.
            columns.emplace_back(key, header);
        }
    }
    return columns;
}

std::vector<std::string> offeredColumns(const CsvTable& table) {
    // All three headers must be present, spelled exactly so. Such a table is offered seven of the
    // nine keys, without "amount" and "status".
    const bool wallet = hasHeader(table, "Amount Outgoing (Yen)") && hasHeader(table, "Amount Incoming (Yen)") &&
                        hasHeader(table, "Business Name");
    std::vector<std::string> keys;
    for (const char* key : {"date", "description", "out", "in", "amount", "id", "status", "method", "type"}) {
        if (wallet && (std::string_view(key) == "amount" || std::string_view(key) == "status")) continue;
        keys.emplace_back(key);
    }
    return keys;
}

int checkImportStart(const FinanceBook& book, const std::optional<std::string>& accountId, const CsvColumns& columns,
                     std::string_view yearText) {
    if (book.account(accountId) == nullptr) refuseBankCsvImport("Cadastre e escolha uma conta de banco, dinheiro ou saldo digital.");
    // One value column is enough, but date and description are both required. This looks at the
    // keys alone, not at whether their headers exist in a table.
    if (!names(columns, "date") || !names(columns, "description") ||
        !(names(columns, "out") || names(columns, "in") || names(columns, "amount"))) {
        refuseBankCsvImport("Escolha as colunas de data, descrição e valores.");
    }
    const std::string year = core::trim(yearText);
    std::string_view digits = year;
    // std::stoi accepts a sign, so the digit test is made on what follows it: "+2024" gives 2024,
    // while "-2024" passes here and fails the range below. At most five digits keep std::stoi from
    // overflowing an int.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 5 || !core::isAsciiDigits(digits)) refuseBankCsvImport("Confira o ano.");
    const int value = std::stoi(year);
    if (value < 1900 || value > 2100) refuseBankCsvImport("Confira o ano.");
    return value;
}

core::Json importSourceJson(std::string_view fileHash, std::string_view fileName, const CsvTable& table) {
    core::Json source = core::Json::object();
    source["fileHash"] = std::string(fileHash);
    source["fileName"] = std::string(fileName);
    source["headers"] = table.headers;
    source["rows"] = table.rows;
    return source;
}

ResumedImport resumeImport(const core::Json& source, const core::Json& progress,
                           const std::vector<std::string>& availableAccountIds) {
    const std::optional<std::string> accountId = core::stringAt(progress, "accountId");
    const bool available =
        accountId && std::find(availableAccountIds.begin(), availableAccountIds.end(), *accountId) !=
                         availableAccountIds.end();
    const bool reviewing = core::boolAt(progress, "reviewing") == true;
    // A review cannot go on without its account, so this stops before anything is rebuilt. Before
    // the review, a missing account just clears the choice further down.
    if (reviewing && !available) {
        throw Refusal("A conta {0} desta importação está indisponível. Reative-a em Contas e pagamentos ou aguarde a "
               "sincronização e retome. O andamento permanece guardado.",
               {textAt(progress, "accountName")});
    }

    ResumedImport resumed;
    resumed.table.headers = texts(source.at("headers"));
    for (const core::Json& row : source.at("rows")) resumed.table.rows.push_back(texts(row));
    resumed.fileHash = textAt(source, "fileHash");
    resumed.fileName = textAt(source, "fileName");
    resumed.accountId = accountId;
    if (const core::Json* columns = core::find(progress, "columns"); columns != nullptr && columns->is_object()) {
        for (const auto& [key, header] : columns->items()) {
            if (header.is_string()) resumed.columns.emplace_back(key, header.get<std::string>());
        }
    }
    resumed.year = textAt(progress, "year");

    if (reviewing) {
        const std::string year = core::trim(resumed.year);
        if (year.empty() || year.size() > 5 || !core::isAsciiDigits(year)) refuseBankCsvImport("Confira o ano.");
        // Saved progress holds a position, not the rows, so they are mapped anew and must come out
        // in the same order for that position to fit.
        resumed.rows = mapCsvWork(resumed.table, resumed.columns, std::stoi(year));
        const auto count = static_cast<std::int64_t>(resumed.rows->size());
        // An index equal to the count means that no row is left. With 3 rows, a saved 7 becomes 3
        // and a negative index becomes 0.
        resumed.index = std::clamp<std::int64_t>(countAt(progress, "index"), 0, count);
        resumed.confirmed = countAt(progress, "confirmed");
        resumed.already = countAt(progress, "already");
        resumed.withoutEntry = countAt(progress, "withoutEntry");
        resumed.linked = countAt(progress, "linked");
    } else if (!available) {
        // An id that is no longer available must not stay selected, so it is cleared and the
        // notice asks for another.
        resumed.accountId.reset();
        resumed.notice = tr("Escolha a conta para retomar esta importação.");
    }
    return resumed;
}

} // namespace app
