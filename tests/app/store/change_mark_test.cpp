// The store's change mark: what the polls of changes made elsewhere compare
// instead of reading every record.

#include <chrono>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "ledger_test_support.h"

namespace {

using app::Entry;
using app::Ledger;
using namespace ledger_test;

Entry sampleEntry(const std::string& description) {
    Entry entry;
    entry.description = description;
    entry.amount = 1000;
    entry.isIncome = true;
    entry.date = core::DateTime::utc(2026, 3, 1, 3);
    return entry;
}

TEST(ChangeMark, ReadsLeaveItAndEveryKindOfWriteMovesIt) {
    const TempFolder folder(fastTemporaryBase());
    Ledger ledger(folder.path());
    const Entry first = ledger.addEntry(sampleEntry("Primeira"));

    std::string mark = ledger.changeMark();
    ledger.readEntries();
    ledger.readFinance();
    const Ledger::RecordSet records = ledger.backupRecords();
    ledger.backupStatus();
    EXPECT_EQ(ledger.changeMark(), mark) << "reading changes nothing";

    Ledger otherWindow(folder.path());
    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"an entry added", [&] { ledger.addEntry(sampleEntry("Segunda")); }},
        {"an entry written through another ledger of the same folder",
         [&] { otherWindow.addEntry(sampleEntry("Terceira")); }},
        {"an entry deleted", [&] { ledger.deleteEntry(first.id); }},
        {"a new generation made active", [&] { ledger.restoreRecords(ledger.backupRecords(), ledger.backupRecords()); }},
    };
    for (const auto& write : writes) {
        write.write();
        const std::string after = ledger.changeMark();
        EXPECT_NE(after, mark) << write.what;
        mark = after;
    }
}

TEST(ChangeMark, AWriteOfAnotherProcessMovesIt) {
    const TempFolder folder(fastTemporaryBase());
    Ledger ledger(folder.path());
    ledger.addEntry(sampleEntry("Primeira"));
    // Back-dated, so that the other process's write cannot fall within the
    // same tick of the folder's clock.
    fs::last_write_time(ledger.directory(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string mark = ledger.changeMark();

    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            Ledger(folder.path()).addEntry(sampleEntry("De outro processo"));
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(ledger.changeMark(), mark);
}

} // namespace
