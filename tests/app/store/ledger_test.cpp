/*
 * Runs the ledger's folder lookup, record reading and writing, revisions, soft deletion and
 * exclusive section against real files. The record tests put raw text into a temporary folder, go
 * through a Ledger or a RecordFolder on that root, and compare file names, text or failure
 * messages. Those two objects share only the root path, so what one writes the other has to find
 * on disk. Tests that call Ledger::open set environment variables first, because the root is
 * derived from them. Messages and file names are spelled out literally, so changing them in the
 * store means changing them here.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "app/store/storage_native.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using namespace ledger_test;

// Sets environment variables for one test and restores them afterwards.
class EnvironmentGuard {
public:
    // Takes name and value pairs, where nullopt means "unset for this test", which differs from an
    // empty string. Names must be distinct: a repeated name would save the first override as its
    // old value, and the restore would end on that.
    explicit EnvironmentGuard(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string at once, because the pointer from getenv may become invalid
            // when the variable is changed by apply.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            apply(name, value);
        }
    }
    ~EnvironmentGuard() {
        for (auto& [name, value] : saved_) apply(name, value);
    }

private:
    // Changes the environment of the whole process, so a guard must not be created or destroyed
    // while another thread reads variables.
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LedgerOpen, RootComesFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> localAppData, xdgDataHome, home;
        std::optional<std::string> expectedRoot; // none: refused
    };
    // Variables drop out one by one from the front, so each row shows the next fallback. With only
    // HOME left, "/home/u" gains ".local/share" before the application folder.
    const std::vector<Case> cases = {
        {"LOCALAPPDATA wins", "/data/local", "/data/xdg", "/home/u", "/data/local/RezivoZerazozu"},
        {"XDG data home", std::nullopt, "/data/xdg", "/home/u", "/data/xdg/RezivoZerazozu"},
        {"home folder", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/RezivoZerazozu"},
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets or unsets all three variables, so the values of the machine running the test cannot
        // decide a case. The guard ends with the iteration, before the next case saves its own
        // values.
        EnvironmentGuard env({{"LOCALAPPDATA", c.localAppData}, {"XDG_DATA_HOME", c.xdgDataHome}, {"HOME", c.home}});
        if (c.expectedRoot) {
            EXPECT_EQ(Ledger::open().root(), fs::path(*c.expectedRoot));
        } else {
            // Written as try and catch because the message is checked as well as the type. An
            // exception of another type escapes and fails the test.
            try {
                Ledger::open();
                ADD_FAILURE() << "open succeeded without a data folder";
            } catch (const core::StateError& e) {
                EXPECT_STREQ(e.what(), "Pasta de dados indisponível.");
            }
        }
    }
}

TEST(LedgerOpen, MissingFolderReadsAsEmptyAndIsNotCreated) {
    TempFolder temp;
    // LOCALAPPDATA alone is enough, since it wins over the other two. TempFolder only chooses a
    // path, so even the parent of the root does not exist here.
    EnvironmentGuard env({{"LOCALAPPDATA", temp.path().string()}});
    Ledger ledger = Ledger::open();
    EXPECT_TRUE(ledger.readEntries().empty());
    EXPECT_TRUE(app::RecordFolder(ledger.root()).readRecords("").empty());
    EXPECT_FALSE(fs::exists(ledger.root()));
}

TEST(LedgerDirectory, GenerationMarker) {
    const std::string generation = ".restore-" + hexId('a');
    struct Case {
        const char* name;
        std::optional<std::string> marker;
        bool folderExists;
        std::optional<std::string> expected; // folder name below the root ("" = root) or none
        const char* message;
    };
    // The rows with a malformed marker still have the valid generation folder on disk, so only the
    // marker's text can cause the refusal. The last row reverses this: good text, no folder, and a
    // different message.
    const std::vector<Case> cases = {
        {"no marker", std::nullopt, false, "", nullptr},
        {"valid marker", generation, true, generation, nullptr},
        {"trailing line break", generation + "\n", true, std::nullopt, "Geração de dados inválida."},
        {"leading space", " " + generation, true, std::nullopt, "Geração de dados inválida."},
        {"upper-case hex", ".restore-" + std::string(32, 'A'), true, std::nullopt, "Geração de dados inválida."},
        {"path outside", "../elsewhere", true, std::nullopt, "Geração de dados inválida."},
        {"folder removed", generation, false, std::nullopt, "Geração de dados ausente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // Needed for the "no marker" row, where nothing else would create the root.
        fs::create_directories(temp.path());
        if (c.marker) writeText(temp.path() / ".active-generation", *c.marker);
        if (c.folderExists) fs::create_directories(temp.path() / generation);
        Ledger ledger(temp.path());
        if (c.expected) {
            // The root is compared directly because joining a path with an empty string adds a
            // trailing separator, and the result would not equal the root.
            EXPECT_EQ(ledger.directory(), c.expected->empty() ? temp.path() : temp.path() / *c.expected);
        } else {
            try {
                ledger.directory();
                ADD_FAILURE() << "marker accepted";
            } catch (const app::Refusal& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            // Reading has to refuse too; quietly falling back to the root would show data from the
            // wrong generation.
            EXPECT_THROW(ledger.readEntries(), app::Refusal);
        }
    }
}

TEST(LedgerRecords, ReadsOnlyRecordFilesOfThePrefix) {
    TempFolder temp;
    const fs::path root = temp.path();
    writeText(root / entryName('1'), R"({"description":"a","amount":1,"isIncome":true,"date":"2026-01-05"})");
    // A crash leftover, a subfolder named like a record and files of other kinds.
    writeText(root / (entryName('2') + "." + hexId('3') + ".tmp"), "{\"description\":");
    // The name fits both prefix and extension, so only a check of the file type keeps this folder
    // out.
    fs::create_directories(root / entryName('4'));
    writeText(root / ("lancamento-" + hexId('5') + ".txt"), "not json");
    writeText(root / ("contato-" + hexId('6') + ".json"), R"({"name":"Ana","isCustomer":true})");

    Ledger ledger(root);
    const std::vector<app::RecordFolder::Record> records =
        app::RecordFolder(ledger.root()).readRecords("lancamento-");
    // Stops the test on a wrong count, since the lines below index the first element.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, entryName('1'));
    EXPECT_EQ(records[0].second.at("description"), "a");
    EXPECT_EQ(ledger.readEntries().size(), 1u);
    // An empty prefix accepts both kinds of record, one "lancamento-" and one "contato-", while
    // the leftover, the subfolder and the text file stay out.
    EXPECT_EQ(app::RecordFolder(ledger.root()).readRecords("").size(), 2u);
}

TEST(LedgerRecords, MalformedFileFailsTheWholeReadAndChangesNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        bool typeFailure; // else a format failure
    };
    // The flag separates two stages: text that cannot be decoded or parsed is a format failure,
    // while valid JSON of the wrong shape, such as a list or a text amount, is a type failure.
    const std::vector<Case> cases = {
        {"JSON list", "[1,2]", true},
        {"trailing comma", R"({"description":"a","amount":1,})", false},
        {"truncated", R"({"description":"a","amo)", false},
        {"not UTF-8", "{\"description\":\"\xff\xfe\",\"amount\":1,\"isIncome\":true,\"date\":\"2026-01-05\"}", false},
        {"empty file", "", false},
        {"amount as text", R"({"description":"a","amount":"1","isIncome":true,"date":"2026-01-05"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // This valid record names a contact that has no file, so a contact created before the bad
        // record stops the read would show up in the snapshot.
        writeText(temp.path() / entryName('1'), R"({"description":"ok","amount":1,"isIncome":true,"date":"2026-01-05","contact":"Ana"})");
        writeText(temp.path() / entryName('2'), c.bytes);
        Ledger ledger(temp.path());
        const auto before = snapshot(temp.path());
        // Refused with the file named; the start-up code keeps the failure's type.
        const std::string named = std::string(c.typeFailure ? "TypeError" : "FormatException") +
                                  ": Lançamento inválido. Arquivo: " + entryName('2');
        EXPECT_EQ(readingFailure([&] { ledger.readEntries(); }), named);
        EXPECT_EQ(readingFailure([&] { ledger.readAccounting(); }), named);
        // Only the lock file may appear; no record, contact or marker is written.
        auto after = snapshot(temp.path());
        // Erasing a missing key does nothing, so the comparison holds whether or not a read
        // created the lock file.
        after.erase("lancamentos.lock");
        EXPECT_EQ(after, before);
    }
}

TEST(LedgerRecords, WriteStoresCompactJsonInKeyOrder) {
    TempFolder temp;
    Ledger ledger(temp.path());
    // Keys go in as z, a, m, so sorted output would fail the comparison. The expected text also
    // fixes that non-ASCII characters are stored as they are, not as escapes.
    core::Json record = core::Json::object();
    record["z"] = "a \"quoted\" \\ text\n";
    record["a"] = core::Json::array({1, nullptr, true});
    record["m"] = "ação 日本";
    app::RecordFolder(ledger.root()).write("empresa.json", record);
    EXPECT_EQ(readText(temp.path() / "empresa.json"),
              "{\"z\":\"a \\\"quoted\\\" \\\\ text\\n\",\"a\":[1,null,true],\"m\":\"ação 日本\"}");
    EXPECT_EQ(fileNames(temp.path()), (std::set<std::string>{"empresa.json", "lancamentos.lock"}));
}

TEST(LedgerRecords, FailedReplacementKeepsTargetAndLeavesNoTemporaryFile) {
    TempFolder temp;
    // A non-empty folder standing where the file should go makes the replacement fail without
    // relying on permissions.
    fs::create_directories(temp.path() / "busy.json" / "inside");
    EXPECT_THROW(app::RecordFolder::replaceFile(temp.path(), "busy.json", "{}"), core::FileSystemException);
    EXPECT_TRUE(fs::is_directory(temp.path() / "busy.json" / "inside"));
    // fileNames skips folders, so busy.json is not listed and the set is empty only if no
    // temporary file remains.
    EXPECT_EQ(fileNames(temp.path()), std::set<std::string>{});

    EXPECT_THROW(app::RecordFolder::replaceFile(temp.path() / "missing", "a.json", "{}"), core::FileSystemException);
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

TEST(LedgerIds, NewIdsAreThirtyTwoLowerHexDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = app::RecordFolder::newId();
        ASSERT_EQ(id.size(), 32u) << id;
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        seen.insert(id);
    }
    // A set drops duplicates, so its size matches the number of draws only if no id was repeated.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(LedgerRevisions, GrowPastTheClockAndTheStoredValue) {
    // Clock readings taken before and after bracket the new revisions, so they can be checked
    // without knowing the exact time.
    const std::int64_t before = core::DateTime::nowUtc().microsecondsSinceEpoch();
    const std::int64_t fresh = app::RecordFolder::newRevision(nullptr);
    const core::Json unrevised{{"name", "x"}};
    const std::int64_t withoutKey = app::RecordFolder::newRevision(&unrevised);
    const std::int64_t after = core::DateTime::nowUtc().microsecondsSinceEpoch();
    EXPECT_GE(fresh, before);
    EXPECT_LE(fresh, after);
    EXPECT_GE(withoutKey, before);
    EXPECT_LE(withoutKey, after);

    // One hour ahead in microseconds, so the clock cannot catch up during the test and the result
    // must be the stored value plus one. The stored 5 below is far behind, so there the clock
    // decides and the result is not 6.
    const std::int64_t ahead = after + 3'600'000'000LL;
    const core::Json future{{"wifiRevision", ahead}};
    EXPECT_EQ(app::RecordFolder::newRevision(&future), ahead + 1);
    const core::Json past{{"wifiRevision", 5}};
    EXPECT_GE(app::RecordFolder::newRevision(&past), before);
}

TEST(LedgerDeletion, MarksOnceAndKeepsContent) {
    TempFolder temp;
    const std::string name = "contato-" + hexId('c') + ".json";
    writeText(temp.path() / name, R"({"name":"Ana","wifiRevision":7,"isCustomer":true})");
    Ledger ledger(temp.path());
    markDeletedInSection(ledger, name);
    const core::Json deleted = readJson(temp.path() / name);
    EXPECT_EQ(deleted.at("name"), "Ana");
    EXPECT_GT(deleted.at("wifiRevision").get<std::int64_t>(), 7);
    // The order matters: wifiRevision is updated in its old position and wifiDeleted is added at
    // the end.
    const std::vector<std::string> keys = {"name", "wifiRevision", "isCustomer", "wifiDeleted"};
    std::vector<std::string> actual;
    for (const auto& item : deleted.items()) actual.push_back(item.key());
    EXPECT_EQ(actual, keys);

    // The full text is compared, so a second deletion that merely raised the revision would be
    // caught. Deleting an unknown name must not create a file.
    const std::string once = readText(temp.path() / name);
    markDeletedInSection(ledger, name);
    markDeletedInSection(ledger, "contato-" + hexId('d') + ".json");
    EXPECT_EQ(readText(temp.path() / name), once);
    EXPECT_FALSE(fs::exists(temp.path() / ("contato-" + hexId('d') + ".json")));
}

TEST(LedgerSection, RunsInArrivalOrderAndSurvivesFailures) {
    TempFolder temp;
    Ledger ledger(temp.path());
    // Guards the vector independently of the section under test, so a section that let two workers
    // in would not also cause a data race here.
    std::mutex orderMutex;
    std::vector<int> order;
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};

    // Occupies the section until release is set, which makes the workers queue behind it instead
    // of running as they start.
    std::thread holder([&] {
        app::RecordFolder(ledger.root()).exclusive([&] {
            holding = true;
            holding.notify_all();
            release.wait(false);
        });
    });
    // Without this wait the first worker could enter before the holder and nothing would be
    // queued.
    holding.wait(false);

    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i) {
        workers.emplace_back([&, i] {
            try {
                app::RecordFolder(temp.path()).exclusive([&] {
                    std::lock_guard lock(orderMutex);
                    order.push_back(i);
                    // Workers 0, 2 and 4 fail after recording their number, so the next in line
                    // must still get its turn. The catch is needed because an exception leaving a
                    // thread function ends the process.
                    if (i % 2 == 0) throw std::runtime_error("action failed");
                });
            } catch (const std::runtime_error&) {
            }
        });
        // Give each worker time to queue before the next one arrives: the
        // section's queue is not visible from outside, so the arrivals are
        // spaced out (a late one makes the order wrong, it cannot hide a fault).
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    release = true;
    release.notify_all();
    holder.join();
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Shows that the section is free again after three failures and hands back the action's
    // result.
    EXPECT_EQ(app::RecordFolder(ledger.root()).exclusive([] { return 42; }), 42);
}

// Re-entry is tried through the root with "." appended, so the section must recognise the same
// folder under another spelling. The last read shows that neither the refused re-entry nor the
// nested use of another root leaves the section held.
TEST(LedgerSection, FailureReachesTheCallerAndReentryFailsLoudly) {
    TempFolder temp;
    Ledger ledger(temp.path());
    const app::RecordFolder folder(ledger.root());
    EXPECT_THROW(folder.exclusive([]() -> int { throw core::FormatException("refused"); }), core::FormatException);
    EXPECT_TRUE(fs::exists(temp.path() / "lancamentos.lock"));

    // Entering the same root again from inside would wait forever.
    EXPECT_THROW(folder.exclusive([&] { Ledger(temp.path() / ".").readContacts(); }), core::StateError);
    // Another root may be used from inside (a working copy has its own lock).
    TempFolder other;
    EXPECT_NO_THROW(folder.exclusive([&] { app::RecordFolder(other.path()).write("empresa.json", core::Json{{"name", "x"}}); }));
    EXPECT_NO_THROW(ledger.readContacts());
}

TEST(LedgerUsage, FromStorage) {
    struct Case {
        core::Json stored;
        app::Usage expected;
    };
    // Only the exact text "personal" selects personal use; a capital letter, a trailing space, a
    // number or null all give commercial.
    const std::vector<Case> cases = {
        {nullptr, app::Usage::commercial},       {"commercial", app::Usage::commercial},
        {"Personal", app::Usage::commercial},    {"personal", app::Usage::personal},
        {1, app::Usage::commercial},             {"personal ", app::Usage::commercial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::compactJson(c.stored));
        EXPECT_EQ(app::usageFromStorage(c.stored), c.expected);
    }
    EXPECT_EQ(app::usageFromStorage(nullptr), app::Usage::commercial);
    EXPECT_STREQ(app::usageName(app::Usage::personal), "personal");
}

} // namespace
