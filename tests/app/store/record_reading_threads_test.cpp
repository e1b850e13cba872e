// Big folders are read and decoded on several threads: what they give, and
// which failure they report, must be what a loop in order gives.
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/entry_repository.h"
#include "app/store/money_decoder.h"
#include "app/store/record_folder.h"
#include "app/store/record_listing.h"
#include "ledger_test_support.h"

namespace {

using ledger_test::TempFolder;
using ledger_test::writeText;

// Enough records for every reading thread to get its share.
constexpr int kRecords = 3000;

std::string recordName(const char* prefix, int i) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", i);
    return std::string(prefix) + hex + ".json";
}

std::string entryText(int i) {
    if (i % 97 == 0) return R"({"wifiDeleted":true})";
    return R"({"description":"Venda )" + std::to_string(i) + R"(","amount":)" + std::to_string(100 + i) +
           R"(,"isIncome":true,"date":"2026-0)" + std::to_string(1 + i % 9) + R"(-04T15:00:00.000Z"})";
}

std::string movementText(int i) {
    if (i % 89 == 0) return R"({"wifiDeleted":true})";
    return R"({"id":")" + recordName("movimento-", i) + R"(","accountId":")" + recordName("conta-", 1) +
           R"(","otherAccountId":null,"entryId":")" + recordName("lancamento-", i) + R"(","amount":)" + std::to_string(1 + i) +
           R"(,"date":"2026-02-01T00:00:00.000","usage":"commercial","isIncome":true,"note":"","reconciled":false})";
}

template <class Read>
std::string outcomeOf(Read read) {
    try {
        return read();
    } catch (const std::exception& e) {
        return std::string("failed: ") + typeid(e).name() + ": " + e.what();
    }
}

std::string entriesRead(const app::RecordFolder& folder) {
    std::string read;
    for (const app::Entry& entry : app::EntryRepository(folder).readEntries())
        read += entry.id + " " + std::to_string(entry.amount) + " " + entry.date.toIso8601String() + "\n";
    return read;
}

std::string movementsRead(const app::RecordFolder& folder) {
    std::string read;
    for (const app::MoneyMovement& movement : app::readLiveMovements(folder))
        read += movement.id + " " + std::to_string(movement.amount) + "\n";
    return read;
}

// From the shared listing (decoded on threads) and file by file (decoded in order).
template <class Read>
void expectSameReadsRecordReadingThreads(const TempFolder& temp, Read read, const std::string& expectedStart) {
    const app::RecordFolder folder(temp.path());
    const std::string inOrder = outcomeOf([&] { return read(folder); });
    const std::string fromListing =
        outcomeOf([&] { return read(folder.readingFrom(app::RecordListing::take(temp.path()))); });
    EXPECT_EQ(fromListing, inOrder);
    EXPECT_EQ(fromListing.rfind(expectedStart, 0), 0u) << fromListing.substr(0, 300);
}

TEST(RecordReadingThreads, BigFoldersReadAndFailAsALoopInOrder) {
    TempFolder temp;
    for (int i = 0; i < kRecords; ++i) {
        writeText(temp.path() / recordName("lancamento-", i), entryText(i));
        writeText(temp.path() / recordName("movimento-", i), movementText(i));
    }
    expectSameReadsRecordReadingThreads(temp, entriesRead, "lancamento-");
    expectSameReadsRecordReadingThreads(temp, movementsRead, "movimento-");

    // Records that break a rule, far apart: the first in the folder's order is reported.
    writeText(temp.path() / recordName("lancamento-", 40), R"({"description":"a","amount":"1","isIncome":true,"date":"2026-01-04"})");
    writeText(temp.path() / recordName("lancamento-", 2900), R"({"description":"a","amount":1,"isIncome":1,"date":"2026-01-04"})");
    writeText(temp.path() / recordName("movimento-", 2950), R"({"id":5})");
    writeText(temp.path() / recordName("movimento-", 60), R"({"id":"x","amount":"y"})");
    expectSameReadsRecordReadingThreads(temp, entriesRead, "failed: ");
    expectSameReadsRecordReadingThreads(temp, movementsRead, "failed: ");

    // A movement that is no JSON outweighs any that broke a rule, wherever it lies.
    writeText(temp.path() / recordName("movimento-", 2999), "{\"id\":");
    expectSameReadsRecordReadingThreads(temp, movementsRead,
                    "failed: N3app17RecordFileRefusalE: Movimentação inválida. Arquivo: " + recordName("movimento-", 2999));
}

} // namespace
