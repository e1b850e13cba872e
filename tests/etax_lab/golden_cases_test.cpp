// Runs every case file of tests/cases/ (and of the folder named by
// TOLVEK_EXTRA_CASES, when set). A case file is one JSON object:
//   "function": a name registered with TOLVEK_REGISTER_CASE,
//   "input": what the function receives,
//   and one of "expected" (the whole result, key order included),
//   "expected_subset" (only the top-level keys given) or "expected_error"
//   (the text of the exception the function must throw).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/json.h"
#include "tests/etax_lab/case_registry.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> caseFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string readText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void runCase(const fs::path& path) {
    SCOPED_TRACE(path.string());
    core::Json caseFile;
    try {
        caseFile = core::parseObject(readText(path));
    } catch (const std::exception& e) {
        FAIL() << "unreadable case file: " << e.what();
    }
    const auto name = core::stringAt(caseFile, "function");
    ASSERT_TRUE(name) << "case without \"function\"";
    const auto* function = etax::testing::findCase(*name);
    ASSERT_NE(function, nullptr) << "no registered function " << *name;
    const core::Json* input = core::find(caseFile, "input");
    ASSERT_NE(input, nullptr) << "case without \"input\"";
    const core::Json* expected = core::find(caseFile, "expected");
    const core::Json* subset = core::find(caseFile, "expected_subset");
    const core::Json* error = core::find(caseFile, "expected_error");
    ASSERT_EQ((expected ? 1 : 0) + (subset ? 1 : 0) + (error ? 1 : 0), 1)
        << "a case names exactly one of expected, expected_subset, expected_error";

    core::Json actual;
    try {
        actual = (*function)(*input);
    } catch (const std::exception& e) {
        ASSERT_NE(error, nullptr) << "unexpected failure: " << e.what();
        EXPECT_EQ(std::string(e.what()), error->get<std::string>());
        return;
    }
    ASSERT_EQ(error, nullptr) << "expected the failure " << error->dump() << ", got " << actual.dump();
    if (expected) {
        // Compact text compares key order and integer-versus-real as well.
        EXPECT_EQ(core::compactJson(actual), core::compactJson(*expected));
        return;
    }
    ASSERT_TRUE(subset->is_object()) << "expected_subset must be an object";
    for (const auto& item : subset->items()) {
        const core::Json* value = core::find(actual, item.key());
        ASSERT_NE(value, nullptr) << "result lacks " << item.key() << ": " << actual.dump();
        EXPECT_EQ(core::compactJson(*value), core::compactJson(item.value())) << "key " << item.key();
    }
}

TEST(GoldenCases, DefaultFolder) {
    const auto files = caseFiles(fs::path(TOLVEK_SOURCE_DIR) / "tests" / "cases");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        runCase(file);
    }
}

TEST(GoldenCases, ExtraFolder) {
    const char* extra = std::getenv("TOLVEK_EXTRA_CASES");
    if (!extra || !*extra) {
        GTEST_SKIP() << "TOLVEK_EXTRA_CASES not set";
    }
    const auto files = caseFiles(extra);
    ASSERT_FALSE(files.empty()) << "no case files in " << extra;
    for (const auto& file : files) {
        runCase(file);
    }
}

} // namespace
