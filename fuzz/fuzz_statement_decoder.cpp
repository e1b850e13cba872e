// Feeds the statement import raw files: bytes to text, text to a table, and
// the table under its suggested columns to statement rows, as the import
// runs them. The Shift-JIS table is the one the build generates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/books/bank_csv.h"
#include "core/errors.h"
#include "core/text.h"

namespace {

const app::CodePageTable& cp932() {
    static const app::CodePageTable table = app::loadCodePageTable(TOLVEK_CP932_TABLE);
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    try {
        text = app::decodeBankBytes(bytes, cp932());
    } catch (const core::Error&) {
        return 0;
    }
    // Whatever decodes is stored again as JSON text, so it must be UTF-8.
    if (!core::isValidUtf8(text)) __builtin_trap();
    try {
        const app::CsvTable table = app::readCsv(text);
        if (table.headers.size() < 2 || table.rows.size() + 1 > app::kMaxStatementRecords) __builtin_trap();
        for (const std::string& header : table.headers) {
            if (header.empty()) __builtin_trap();
        }
        const auto rows = app::statementRows(table, table.suggestions(), 2025);
        for (const app::StatementRow& row : rows) {
            if (row.amount <= 0 || row.line < 1 || row.line > static_cast<std::int64_t>(table.rows.size())) {
                __builtin_trap();
            }
        }
    } catch (const core::Error&) {
        // Refusals are the expected outcome for most inputs.
    }
    return 0;
}
