// Runs every case file of tests/cases/ (and of the folder named by
// TOLVEK_EXTRA_CASES, when set), one test per file, named after the file so
// that --gtest_filter='GoldenCases/GoldenCaseTest.Runs/<name>' selects it and
// CTest reports it alone. A case file is one JSON object:
//   "function": a name registered with TOLVEK_REGISTER_CASE,
//   "input": what the function receives,
//   and one of "expected" (the whole result, key order included),
//   "expected_subset" (only the top-level keys given), "expected_error"
//   (the text of the exception the function must throw), "expected_text"
//   (the result is a text equal to this one, byte for byte) or
//   "expected_text_file" (the same, the text read from that file, a path
//   relative to the case file; writers compare whole documents this way).
// With TOLVEK_UPDATE_GOLDEN set, a text case rewrites its expected_text_file
// from the result instead (review the difference before committing it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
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
    const core::Json* text = core::find(caseFile, "expected_text");
    const core::Json* textFile = core::find(caseFile, "expected_text_file");
    ASSERT_EQ((expected ? 1 : 0) + (subset ? 1 : 0) + (error ? 1 : 0) + (text ? 1 : 0) + (textFile ? 1 : 0), 1)
        << "a case names exactly one of expected, expected_subset, expected_error, expected_text, "
           "expected_text_file";

    core::Json actual;
    try {
        actual = (*function)(*input);
    } catch (const std::exception& e) {
        ASSERT_NE(error, nullptr) << "unexpected failure: " << e.what();
        EXPECT_EQ(std::string(e.what()), error->get<std::string>());
        return;
    }
    ASSERT_EQ(error, nullptr) << "expected the failure " << error->dump() << ", got " << actual.dump();
    if (text || textFile) {
        ASSERT_TRUE(actual.is_string()) << "a text case needs a text result, got " << actual.dump();
        const char* update = std::getenv("TOLVEK_UPDATE_GOLDEN");
        if (textFile && update && *update) {
            std::ofstream(path.parent_path() / textFile->get<std::string>(), std::ios::binary)
                << actual.get_ref<const std::string&>();
            return;
        }
        const auto& want = text ? text->get_ref<const std::string&>()
                                : readText(path.parent_path() / textFile->get<std::string>());
        EXPECT_EQ(actual.get_ref<const std::string&>(), want);
        return;
    }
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

std::vector<fs::path> defaultCases() { return caseFiles(fs::path(TOLVEK_SOURCE_DIR) / "tests" / "cases"); }

std::vector<fs::path> extraCases() {
    const char* extra = std::getenv("TOLVEK_EXTRA_CASES");
    return extra && *extra ? caseFiles(extra) : std::vector<fs::path>{};
}

// A test name of the file's stem: letters, digits and "_" only (a clash
// after that fails the run as a duplicate name).
std::string caseName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

class GoldenCaseTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(GoldenCaseTest, Runs) { runCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(GoldenCases, GoldenCaseTest, ::testing::ValuesIn(defaultCases()), caseName);
// Only when the variable is set while the tests are listed.
INSTANTIATE_TEST_SUITE_P(ExtraCases, GoldenCaseTest, ::testing::ValuesIn(extraCases()), caseName);

TEST(GoldenCases, DefaultFolderHoldsCases) { EXPECT_FALSE(defaultCases().empty()); }

} // namespace
