// Real processes against one data folder: crashes in the middle of writes and
// two writers at once.

#include <csignal>
#include <cstdio>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "ledger_test_support.h"
#include "support/kill_seed.h"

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

// Runs the body in a child process, which ends with 0 when the body returns
// and 2 when it throws.
template <class Body>
pid_t spawn(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(LedgerReliability, KilledWriterNeverLeavesAHalfRecord) {
    TempFolder temp;
    TOLVEK_KILL_RANDOM(random);
    std::uniform_int_distribution<int> pause(1000, 25000); // microseconds
    const std::string large(64 * 1024, 'x');
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = spawn([&] {
            Ledger ledger(temp.path());
            for (int i = 0;; ++i) {
                ledger.addEntry(sampleEntry(large + std::to_string(i)));
                ledger.saveBusiness({"Oficina " + std::to_string(i) + large, std::nullopt, app::Usage::commercial});
            }
        });
        ASSERT_GT(child, 0);
        // A random moment to kill the writer: the pause is the case itself.
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        Ledger ledger(temp.path());
        EXPECT_NO_THROW({
            for (const Entry& entry : ledger.readEntries()) EXPECT_EQ(entry.description.rfind(large, 0), 0u);
            const std::optional<app::Business> business = ledger.readBusiness();
            if (business) {
                EXPECT_EQ(business->name.rfind("Oficina ", 0), 0u);
            }
            ledger.readContacts();
        });
    }
    // The section's lock died with the process: a new writer gets it at once.
    EXPECT_NO_THROW(Ledger(temp.path()).addEntry(sampleEntry("after")));
}

TEST(LedgerReliability, TwoProcessesWritingAtOnceLoseNothing) {
    TempFolder temp(fastTemporaryBase());
    constexpr int perProcess = 500;
    const fs::path counter = temp.path() / ".counter";
    auto writer = [&] {
        Ledger ledger(temp.path());
        for (int i = 0; i < perProcess; ++i) {
            ledger.addEntry(sampleEntry("entry " + std::to_string(i)));
            // A read-modify-write that only the exclusive section keeps whole.
            app::RecordFolder(ledger.root()).exclusive([&] {
                const int count = fs::exists(counter) ? std::stoi(readText(counter)) : 0;
                app::RecordFolder::replaceFile(temp.path(), ".counter", std::to_string(count + 1));
            });
        }
    };
    const pid_t first = spawn(writer);
    const pid_t second = spawn(writer);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int firstStatus = waitFor(first);
    const int secondStatus = waitFor(second);
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
    ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);

    EXPECT_EQ(Ledger(temp.path()).readEntries().size(), 2u * perProcess);
    EXPECT_EQ(readText(counter), std::to_string(2 * perProcess));
}

// Restores killed at any point: after the next opening's clean-up, every
// generation on disk is one that became active, and no temporary file stays.
TEST(LedgerReliability, KilledRestoresLeaveNoUnfinishedGeneration) {
    TempFolder temp;
    Ledger::RecordSet records;
    for (int i = 0; i < 300; ++i) {
        char digits[33];
        std::snprintf(digits, sizeof digits, "%032x", i);
        records.emplace_back("lancamento-" + std::string(digits) + ".json",
                             core::compactJson(entryRecord("entry " + std::to_string(i), 1000, true,
                                                           "2026-03-01T03:00:00.000Z")));
    }
    const fs::path activated = temp.path() / "activated.log"; // outside the data folder
    const fs::path root = temp.path() / "data";
    TOLVEK_KILL_RANDOM(random);
    std::uniform_int_distribution<int> pause(2000, 60000); // microseconds
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = spawn([&] {
            Ledger ledger(root);
            for (;;) {
                ledger.restoreRecords(records, ledger.backupRecords());
                const std::string line = readText(root / ".active-generation") + "\n";
                std::FILE* log = std::fopen(activated.c_str(), "a");
                std::fputs(line.c_str(), log);
                std::fclose(log);
            }
        });
        ASSERT_GT(child, 0);
        // A random moment to kill the writer: the pause is the case itself.
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(waitFor(child)));

        if (!fs::exists(root)) continue; // killed before its first section
        Ledger ledger(root);
        ledger.removeCrashLeftovers();
        std::set<std::string> known;
        if (fs::exists(activated)) {
            std::istringstream lines(readText(activated));
            for (std::string line; std::getline(lines, line);) known.insert(line);
        }
        if (fs::exists(root / ".active-generation")) {
            // Killed between its switch and its line: active now, earlier later.
            const std::string active = readText(root / ".active-generation");
            known.insert(active);
            std::FILE* log = std::fopen(activated.c_str(), "a");
            std::fputs((active + "\n").c_str(), log);
            std::fclose(log);
        }
        for (const auto& item : fs::directory_iterator(root)) {
            const std::string name = item.path().filename().string();
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            if (item.is_directory()) {
                EXPECT_TRUE(known.count(name)) << "never active: " << name;
            }
        }
        EXPECT_NO_THROW(ledger.readEntries());
    }
}

} // namespace
