// Files replaced together: what a commit leaves, what a failed one leaves,
// and what a process killed in the middle of commits leaves.

#include <csignal>
#include <sys/inotify.h>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/crash_leftovers.h"
#include "app/store/record_folder_batch.h"
#include "core/errors.h"
#include "ledger_test_support.h"
#include "support/kill_seed.h"

namespace {

using app::DurableBatch;
using namespace ledger_test;

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : fileNames(folder)) {
        if (app::isReplacementTemporary(name)) found.push_back(name);
    }
    return found;
}

TEST(DurableBatch, CommitWritesTheLastPutOfEveryFileAndNothingElse) {
    TempFolder temp;
    const fs::path root = temp.path();
    const fs::path other = root / "other";
    fs::create_directories(other);
    writeText(root / "a.json", "old a");
    writeText(root / "untouched.json", "kept");

    DurableBatch batch;
    batch.put(root / "a.json", "first a");
    batch.put(root / "b.json", "b");
    batch.put(other / "c.json", "c");
    batch.put(root / "a.json", "last a");
    batch.put(root / "other.txt", "not a record prefix");
    // Read back before the disk sees anything.
    ASSERT_NE(batch.pending(root / "a.json"), nullptr);
    EXPECT_EQ(*batch.pending(root / "a.json"), "last a");
    EXPECT_EQ(batch.pending(root / "missing.json"), nullptr);
    EXPECT_EQ(readText(root / "a.json"), "old a");
    std::vector<std::string> listed;
    batch.forEachPending(root, "", [&](const std::string& name, const std::string& bytes) {
        listed.push_back(name + "=" + bytes);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"b.json=b", "a.json=last a", "other.txt=not a record prefix"}));
    listed.clear();
    batch.forEachPending(root, "a", [&](const std::string& name, const std::string&) { listed.push_back(name); });
    EXPECT_EQ(listed, std::vector<std::string>{"a.json"});

    batch.commit();
    EXPECT_TRUE(batch.empty());
    const std::map<std::string, std::string> files = snapshot(root);
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"a.json", "last a"},
                                                         {"b.json", "b"},
                                                         {"other.txt", "not a record prefix"},
                                                         {"untouched.json", "kept"}}));
    EXPECT_EQ(readText(other / "c.json"), "c");
    EXPECT_TRUE(temporariesIn(root).empty());
    EXPECT_TRUE(temporariesIn(other).empty());
}

// The order a crash relies on: the renames follow the last puts, so the
// mark of a change is never in place before the records it names.
TEST(DurableBatch, RenamesFollowTheOrderOfTheLastPuts) {
    TempFolder temp;
    const fs::path root = temp.path();
    fs::create_directories(root);
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, root.c_str(), IN_MOVED_TO), 0);
    DurableBatch batch;
    for (const char* name : {"c.json", "a.json", "b.json", "d.json"}) batch.put(root / name, name);
    batch.put(root / "a.json", "a again");
    batch.commit();

    std::vector<std::string> renamed;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            renamed.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    EXPECT_EQ(renamed, (std::vector<std::string>{"c.json", "b.json", "d.json", "a.json"}));
    EXPECT_EQ(readText(root / "a.json"), "a again");
}

TEST(DurableBatch, KeepFirstTakesBackTheLaterPuts) {
    TempFolder temp;
    const fs::path root = temp.path();
    fs::create_directories(root);
    writeText(root / "a.json", "old a");
    DurableBatch batch;
    batch.put(root / "b.json", "b");
    const std::size_t before = batch.size();
    batch.put(root / "a.json", "refused a");
    batch.put(root / "b.json", "refused b");
    batch.put(root / "c.json", "refused c");
    batch.keepFirst(before);
    EXPECT_EQ(batch.pending(root / "a.json"), nullptr);
    // A path put before the cut and again after it shows its earlier bytes.
    ASSERT_NE(batch.pending(root / "b.json"), nullptr);
    EXPECT_EQ(*batch.pending(root / "b.json"), "b");
    batch.commit();
    EXPECT_EQ(snapshot(root), (std::map<std::string, std::string>{{"a.json", "old a"}, {"b.json", "b"}}));
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// More files than are open or flushed at once: every one lands with its own
// bytes, and none of the descriptors used on the way stays open.
TEST(DurableBatch, ALargeBatchLandsWholeAndClosesEveryFile) {
    TempFolder temp;
    const fs::path root = temp.path();
    fs::create_directories(root);
    const std::size_t descriptors = openDescriptors();
    std::map<std::string, std::string> expected;
    DurableBatch batch;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "record-" + std::to_string(i) + ".json";
        expected[name] = std::string(static_cast<std::size_t>(i % 7) + 1, static_cast<char>('a' + i % 26)) +
                         std::to_string(i);
        batch.put(root / name, expected[name]);
    }
    batch.commit();
    EXPECT_EQ(snapshot(root), expected);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(DurableBatch, AFailureBeforeTheRenamesChangesNoFileAndLeavesNoTemporary) {
    TempFolder temp;
    const fs::path root = temp.path();
    fs::create_directories(root);
    writeText(root / "a.json", "old a");
    DurableBatch batch;
    batch.put(root / "a.json", "new a");
    batch.put(root / "b.json", "new b");
    batch.put(root / "missing-folder" / "c.json", "c"); // its temporary cannot be created
    EXPECT_THROW(batch.commit(), core::FileSystemException);
    EXPECT_EQ(snapshot(root), (std::map<std::string, std::string>{{"a.json", "old a"}}));
    EXPECT_TRUE(batch.empty());
}

// A writer commits rounds of files over and over, each round writing its
// number into every file, until it is killed. Every file then holds one
// whole round, and since renames follow the order of the puts, a file never
// holds a later round than one put before it. A file either kept what the
// last kill left or holds one of this writer's rounds, and among those only
// the round cut short by the kill may lag one behind.
TEST(DurableBatch, KilledWriterLeavesWholeFilesInTheOrderPut) {
    TempFolder temp;
    const fs::path root = temp.path();
    fs::create_directories(root);
    constexpr int kFiles = 6;
    const std::string padding(48 * 1024, 'x');
    auto nameOf = [](int i) { return "record-" + std::to_string(i) + ".json"; };
    TOLVEK_KILL_RANDOM(random);
    std::uniform_int_distribution<int> pause(2000, 40000); // microseconds
    int previousRound = -1;
    std::vector<int> before(kFiles, -1);
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE(kill);
        const int start = previousRound + 1;
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                for (int round = start;; ++round) {
                    DurableBatch batch;
                    for (int i = 0; i < kFiles; ++i) batch.put(root / nameOf(i), std::to_string(round) + padding);
                    batch.commit();
                }
            } catch (...) {
            }
            ::_exit(2);
        }
        ASSERT_GT(child, 0);
        // A random moment to kill the writer: the pause is the case itself.
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        std::vector<int> rounds;
        for (int i = 0; i < kFiles; ++i) {
            if (!fs::exists(root / nameOf(i))) {
                rounds.push_back(-1);
                continue;
            }
            const std::string text = readText(root / nameOf(i));
            ASSERT_GT(text.size(), padding.size());
            const std::string number = text.substr(0, text.size() - padding.size());
            ASSERT_EQ(text.substr(number.size()), padding) << nameOf(i) << " is torn";
            rounds.push_back(std::stoi(number));
        }
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_TRUE(rounds[i] == before[i] || rounds[i] >= start) << nameOf(i) << ": " << rounds[i];
            if (i == 0) continue;
            EXPECT_LE(rounds[i], rounds[i - 1]) << nameOf(i);
            if (rounds[i] >= start) {
                EXPECT_GE(rounds[i], rounds[i - 1] - 1) << nameOf(i);
            }
        }
        before = rounds;
        previousRound = std::max(previousRound, rounds.front());
        // What the kill left beside the files is the store's to clear.
        for (const std::string& name : fileNames(root)) {
            if (name.rfind("record-", 0) == 0 && name.size() > nameOf(0).size() + 2) {
                EXPECT_TRUE(app::isReplacementTemporary(name)) << name;
            }
        }
    }
}

} // namespace
