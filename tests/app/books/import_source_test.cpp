// The statement decoder and the store together: whatever the decoder makes
// of a file, the store can keep it as the import's source.

#include <string>

#include <gtest/gtest.h>

#include "app/books/bank_csv.h"
#include "app/store/ledger.h"
#include "app/store/ledger_test_support.h"
#include "core/json.h"

namespace {

TEST(ImportSource, AFileWithALoneSurrogateCanBeStored) {
    ledger_test::TempFolder folder;
    app::Ledger ledger{folder.path()};
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : std::u16string(u"日付,金額\n2026/3/5,100\n")) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes += std::string("\x00\xD8", 2) + std::string(",\x00" "1\x00", 4);
    const app::CsvTable table = app::decodeCsvWork(bytes, {});
    const core::Json source = {{"fileHash", app::csvFileHash(bytes)}, {"fileName", "x.csv"},
                         {"headers", table.headers}, {"rows", table.rows}};
    ledger.saveImportSource(source);
    ledger.saveImportProgress({{"fileHash", source["fileHash"]}});
    EXPECT_EQ((*ledger.readImportSession())["source"]["rows"], source["rows"]);
}

} // namespace
