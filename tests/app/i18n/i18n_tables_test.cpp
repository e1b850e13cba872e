/*
 * Checks the translation tables in the source tree, file by file and row by row. The first test
 * walks all the language folders and compares the placeholders of each translation with those of
 * its key; a bad file or row is reported and the walk goes on. The second test gathers the
 * Japanese rows and compares a few of them with their exact wording.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/json.h"

namespace {

namespace fs = std::filesystem;

// Portuguese has no folder, because its texts are the keys of the tables.
const std::set<std::string> kTableLanguages{"ja", "es", "en", "vi", "zh"};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The "{N}" placeholders of a text, sorted (a translation may reorder them).
std::vector<std::string> numberedPlaceholders(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') continue;
        std::size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // At least one digit is needed, so "{}" is not taken here; holes counts those. "{1} de
        // {0}" gives "{0}" and "{1}", and one used twice is listed twice, so a translation must
        // repeat it as often.
        if (j > i + 1 && j < text.size() && text[j] == '}') found.push_back(text.substr(i, j - i + 1));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t holes(const std::string& text) {
    std::size_t count = 0;
    // The search goes on after both braces, so "{} a {}" counts two.
    for (auto at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + 2)) ++count;
    return count;
}

// Every table file of every helper, as the loader will read it.
TEST(TranslationTableFiles, EveryFileIsAFlatObjectKeepingPlaceholders) {
    const fs::path root = fs::path(TOLVEK_SOURCE_DIR) / "assets" / "i18n";
    ASSERT_TRUE(fs::is_directory(root));
    int files = 0;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        const fs::path& path = item.path();
        SCOPED_TRACE(path.string());
        EXPECT_EQ(path.extension(), ".json") << "only JSON tables belong here";
        // Two levels up must be the root, which rules out files directly in i18n and in deeper
        // folders.
        EXPECT_EQ(path.parent_path().parent_path(), root) << "tables lie in i18n/<code>/";
        EXPECT_TRUE(kTableLanguages.count(path.parent_path().filename().string())) << "unknown language folder";
        if (path.extension() != ".json") continue;
        ++files;
        core::Json table;
        try {
            // Caught for each file, so that one broken table does not hide faults in the others.
            table = core::parseObject(readFile(path));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a JSON object: " << e.what();
            continue;
        }
        for (const auto& [key, value] : table.items()) {
            SCOPED_TRACE(key);
            if (!value.is_string()) {
                ADD_FAILURE() << "translation is not a text";
                continue;
            }
            const std::string translation = value.get<std::string>();
            EXPECT_FALSE(translation.empty());
            // A placeholder lost in translation would drop its argument from the screen, and an
            // extra one could be shown as raw braces.
            EXPECT_EQ(numberedPlaceholders(translation), numberedPlaceholders(key));
            EXPECT_EQ(holes(translation), holes(key));
        }
    }
    // An empty folder would otherwise pass without a single table having been checked.
    EXPECT_GT(files, 0);
}

// Rows whose exact Japanese the screens are known by, read from the shipped
// tables rather than from a fixture.
TEST(TranslationTableFiles, ShippedJapaneseRowsReadAsTheScreensShowThem) {
    const fs::path folder = fs::path(TOLVEK_SOURCE_DIR) / "assets" / "i18n" / "ja";
    std::map<std::string, std::string> rows;
    for (const auto& item : fs::directory_iterator(folder)) {
        const core::Json table = core::parseObject(readFile(item.path()));
        // All the files go into one map, so a row is found whichever file holds it; if two files
        // share a key, the one read last is kept.
        for (const auto& [key, value] : table.items()) rows[key] = value.get<std::string>();
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Parcela {0} · {1}", "第{0}回・{1}"},
        {"Rubricas oficiais da NTA", "国税庁の公式区分"},
        {"Não foi possível salvar.", "保存できませんでした。"},
        {"Classificação fiscal (区分)", "申告区分"},
        {"{0} em 1 lançamento", "1件の取引で{0}"},
    };
    for (const auto& [key, japanese] : expected) {
        SCOPED_TRACE(key);
        // A missing key gives an empty text here, so an absent row fails like a wrong one.
        EXPECT_EQ(rows[key], japanese);
    }
}

} // namespace
