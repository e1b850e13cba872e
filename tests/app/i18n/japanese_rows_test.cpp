#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/i18n/app_language.h"
#include "core/json.h"

namespace app {
namespace {

// Texts once written in the code with their Japanese beside them
// (data/inline_japanese.json, kept by tools/i18n/convert_inline_japanese.py):
// the shipped tables must give each the Japanese it showed, and the other
// languages the translation of its Portuguese, as they did.
class JapaneseRows : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS); }
    void TearDown() override { AppLanguage::select("pt"); }

    static core::Json pairs() {
        std::ifstream in(std::filesystem::path(TOLVEK_TEST_DATA) / "inline_japanese.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return core::Json::parse(text.str());
    }

    static std::string shown(const core::Json& pair) {
        const std::string context = pair.at("context").get<std::string>();
        const std::string portuguese = pair.at("portuguese").get<std::string>();
        return context.empty() ? tr(portuguese) : trIn(context, portuguese);
    }
};

TEST_F(JapaneseRows, EachTextShowsTheJapaneseItWasWrittenWith) {
    const core::Json all = pairs();
    ASSERT_GT(all.size(), 400u);
    AppLanguage::select("ja");
    for (const auto& pair : all) {
        SCOPED_TRACE(pair.at("key").get<std::string>());
        EXPECT_EQ(shown(pair), pair.at("japanese").get<std::string>());
    }
}

TEST_F(JapaneseRows, TheOtherLanguagesStillTranslateThePortuguese) {
    const core::Json all = pairs();
    for (const std::string& language : AppLanguage::codes()) {
        if (language == "ja") continue;
        AppLanguage::select(language);
        for (const auto& pair : all) {
            const std::string portuguese = pair.at("portuguese").get<std::string>();
            SCOPED_TRACE(language + ": " + portuguese);
            EXPECT_EQ(shown(pair), translateFiscal(language, portuguese));
        }
    }
}

} // namespace
} // namespace app
