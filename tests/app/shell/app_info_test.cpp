/*
 * Checks the help pages read from the assets folder: how many sections each has, that every table
 * can translate them, and how they follow the selected language. Pages and language tables are
 * state of the whole process, loaded once per suite, so whatever a test changes must be put back.
 * The loading tests work on a temporary copy of the help files, which they damage one at a time,
 * and load the shipped pages again afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "app/shell/app_info.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/json.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TOLVEK_SOURCE_DIR) / "assets";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class AppInfoPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AppLanguage::loadTables(kAssets);
        loadAppInfoPages(kAssets);
    }
    // The suite's other tests read the shipped tables too (one process runs
    // them all under the locale pass): the tables stay as they were loaded.
    static void TearDownTestSuite() { AppLanguage::loadTables(kAssets); }
    // Tests leave the language wherever their last select() put it; this brings back Portuguese
    // even after a failed assertion.
    void TearDown() override { AppLanguage::select("pt"); }
};

TEST_F(AppInfoPages, EveryHelpPageHasItsSectionsAndEveryTextIsInEveryTable) {
    // The number of sections each page must have; adding or removing a section in the assets means
    // changing it here too.
    const std::vector<std::pair<AppInfo, std::size_t>> expected{
        {AppInfo::accountingGuide, 17}, {AppInfo::incomeGuide, 7}, {AppInfo::help, 7},
        {AppInfo::purpose, 2},          {AppInfo::filingRegimes, 4}, {AppInfo::taxDocuments, 4},
        {AppInfo::updates, 3},          {AppInfo::privacy, 4},       {AppInfo::terms, 7},
    };
    std::map<std::string, core::Json> tables;
    for (const auto& code : AppLanguage::codes()) {
        // Portuguese has no table to check because the source texts are Portuguese, and the other
        // tables use those texts as their keys.
        if (code != "pt") tables[code] = core::parseObject(readFile(kAssets / "i18n" / code / "help.json"));
    }
    for (const auto& [page, count] : expected) {
        SCOPED_TRACE(appInfoFileName(page));
        const auto sections = appInfoSourceSections(page);
        EXPECT_EQ(sections.size(), count);
        std::set<std::string> headings;
        for (const auto& section : sections) {
            EXPECT_TRUE(headings.insert(section.heading).second) << "duplicate heading " << section.heading;
            for (const auto& [code, table] : tables) {
                for (const std::string& text : {section.heading, section.body}) {
                    // A text must match its key exactly, so rewording a heading or body in the
                    // source without changing the tables fails here. A row that is missing, not a
                    // string or empty counts as lacking.
                    const core::Json* row = core::find(table, text);
                    EXPECT_TRUE(row && row->is_string() && !row->get<std::string>().empty())
                        << code << " lacks: " << text.substr(0, 60);
                }
            }
        }
    }
    for (AppInfo screen : {AppInfo::finance, AppInfo::backup, AppInfo::syncPilot, AppInfo::fiscalDetails,
                           AppInfo::assets}) {
        EXPECT_TRUE(appInfoSections(screen).empty()) << "names a screen of its own";
    }
}

TEST_F(AppInfoPages, WhiteAndBlueReturnPagesLeaveOutTheOtherRegimeInEveryLanguage) {
    for (const auto& code : AppLanguage::codes()) {
        SCOPED_TRACE(code);
        AppLanguage::select(code);
        const auto regimes = appInfoSections(AppInfo::filingRegimes);
        ASSERT_EQ(regimes.size(), 4u);
        const auto white = appInfoSections(AppInfo::filingWhite);
        const auto blue = appInfoSections(AppInfo::filingBlue);
        ASSERT_EQ(white.size(), 3u);
        ASSERT_EQ(blue.size(), 3u);
        EXPECT_EQ(white[0], regimes[0]);
        EXPECT_EQ(blue[0], regimes[1]);
        // Of the four regime sections, white keeps 0, 2 and 3 and blue keeps 1, 2 and 3: the first
        // two belong to one regime each, the rest to both. Their order in the source matters.
        EXPECT_EQ(std::vector(white.begin() + 1, white.end()), std::vector(regimes.begin() + 2, regimes.end()));
        EXPECT_EQ(std::vector(blue.begin() + 1, blue.end()), std::vector(regimes.begin() + 2, regimes.end()));
    }
}

TEST_F(AppInfoPages, SectionsFollowTheSelectedLanguage) {
    AppLanguage::select("pt");
    const auto portuguese = appInfoSections(AppInfo::updates);
    AppLanguage::select("en");
    const auto english = appInfoSections(AppInfo::updates);
    ASSERT_EQ(portuguese.size(), english.size());
    // In Portuguese the shown sections are the source sections unchanged.
    EXPECT_EQ(portuguese, appInfoSourceSections(AppInfo::updates));
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_NE(english[i].heading, portuguese[i].heading);
        EXPECT_NE(english[i].body, portuguese[i].body);
    }
    EXPECT_NE(appInfoTitle(AppInfo::updates), "Atualizações");
}

// Gives each test its own copy of the help files to damage. The suite setup is inherited, so the
// shipped pages are loaded before the copy is first used.
class AppInfoLoading : public AppInfoPages {
protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps runs at the same time from sharing a folder.
        dir_ = fs::temp_directory_path() / ("app-info-" + std::to_string(random()));
        fs::create_directories(dir_ / "help");
        fs::copy(kAssets / "help", dir_ / "help", fs::copy_options::recursive);
    }
    // Replaces the base TearDown, so the language is not reset here. The shipped pages are loaded
    // again because the test's own would otherwise stay for later tests.
    void TearDown() override {
        fs::remove_all(dir_);
        loadAppInfoPages(kAssets);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the loader reads it.
        std::ofstream(dir_ / "help" / name, std::ios::binary | std::ios::trunc) << text;
    }
    fs::path dir_;
};

TEST_F(AppInfoLoading, AFaultyFileKeepsItsOwnPageAndTheOthersLoad) {
    // Taken from the shipped pages; each faulty load below must leave exactly these sections.
    const auto before = appInfoSourceSections(AppInfo::terms);
    ASSERT_FALSE(before.empty());
    // A valid page that differs from the shipped one, to prove that a fault in one file does not
    // stop the others from being replaced.
    write("privacy.json", R"({"sections":[{"heading":"P","body":"q"}]})");
    const std::vector<std::pair<const char*, std::string>> faults{
        {"not JSON", "{"},
        {"no sections", R"({"sections":[]})"},
        {"a body that is not a text", R"({"sections":[{"heading":"A","body":1}]})"},
        {"an empty heading", R"({"sections":[{"heading":"  ","body":"b"}]})"},
    };
    for (const auto& [name, text] : faults) {
        SCOPED_TRACE(name);
        write("terms.json", text);
        // The loader returns the files it could not use, named relative to the folder. A heading
        // of blanks alone is refused like an empty one.
        EXPECT_EQ(loadAppInfoPages(dir_), std::vector<std::string>{"help/terms.json"});
        EXPECT_EQ(appInfoSourceSections(AppInfo::terms), before);
        EXPECT_EQ(appInfoSourceSections(AppInfo::privacy), (std::vector<InfoSection>{{"P", "q"}}))
            << "the other pages still load";
    }
    // A missing file is reported in the same way as a faulty one.
    fs::remove(dir_ / "help" / "terms.json");
    EXPECT_EQ(loadAppInfoPages(dir_), std::vector<std::string>{"help/terms.json"});

    write("terms.json", R"({"sections":[{"heading":"A","body":"b"}]})");
    EXPECT_TRUE(loadAppInfoPages(dir_).empty());
    EXPECT_EQ(appInfoSourceSections(AppInfo::terms), (std::vector<InfoSection>{{"A", "b"}}));
}

} // namespace
} // namespace app
