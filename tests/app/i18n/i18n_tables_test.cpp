#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/json.h"

namespace {

namespace fs = std::filesystem;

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
        if (j > i + 1 && j < text.size() && text[j] == '}') found.push_back(text.substr(i, j - i + 1));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t holes(const std::string& text) {
    std::size_t count = 0;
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
        EXPECT_EQ(path.parent_path().parent_path(), root) << "tables lie in i18n/<code>/";
        EXPECT_TRUE(kTableLanguages.count(path.parent_path().filename().string())) << "unknown language folder";
        if (path.extension() != ".json") continue;
        ++files;
        core::Json table;
        try {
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
            EXPECT_EQ(numberedPlaceholders(translation), numberedPlaceholders(key));
            EXPECT_EQ(holes(translation), holes(key));
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
