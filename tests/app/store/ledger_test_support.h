#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"

namespace ledger_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed afterwards.
class TempFolder {
public:
    TempFolder() : TempFolder(fs::temp_directory_path()) {}
    explicit TempFolder(const fs::path& base) : path_(base / ("ledger-test-" + core::newRandomId())) {}
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A memory-backed folder when the system has one: flushing to the disk costs
// nothing there, so tests with thousands of writes stay quick.
inline fs::path fastTemporaryBase() {
    std::error_code error;
    if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
    return fs::temp_directory_path();
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const fs::path& path) { return app::RecordFolder::readText(path); }

// Soft-deletes the named record the way the store does, in its own section.
inline void markDeletedInSection(const app::Ledger& ledger, const std::string& name) {
    const app::RecordFolder folder(ledger.root());
    folder.exclusive([&] { folder.markDeleted(name); });
}

inline core::Json readJson(const fs::path& path) { return core::parseObject(readText(path)); }

// Names of the regular files of a folder.
inline std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.is_regular_file()) names.insert(item.path().filename().string());
    }
    return names;
}

// Every file of a folder with its text: a snapshot to compare before and after.
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : fileNames(folder)) files[name] = readText(folder / name);
    return files;
}

// How an action fails: the failure's type name, as the start-up code shows
// it, and its message; "(accepted)" when it does not.
template <class Action>
std::string readingFailure(Action&& action) {
    try {
        action();
    } catch (const core::Error& e) {
        return std::string(e.typeName()) + ": " + e.message();
    }
    return "(accepted)";
}

inline std::string hexId(char digit) { return std::string(32, digit); }
inline std::string entryName(char digit) { return "lancamento-" + hexId(digit) + ".json"; }

// A minimal valid entry record.
inline core::Json entryRecord(const std::string& description, std::int64_t amount, bool isIncome,
                              const std::string& date) {
    return core::Json{{"description", description}, {"amount", amount}, {"isIncome", isIncome}, {"date", date}};
}

} // namespace ledger_test
