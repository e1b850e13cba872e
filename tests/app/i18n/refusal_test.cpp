#include "app/i18n/refusal.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/i18n/app_language.h"
#include "core/yen.h"

namespace app {
namespace {

class RefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }
};

// A refusal thrown in one language and shown after the user chose another is
// shown in the chosen one, translated once from its source.
TEST_F(RefusalTest, ShownInTheLanguageSelectedWhenShown) {
    std::exception_ptr thrown;
    try {
        throw Refusal("Aquisição de bem · {0}", {std::string("Forno")});
    } catch (...) {
        thrown = std::current_exception();
    }
    struct Case {
        const char* language;
        const char* shown;
    };
    const Case cases[] = {{"pt", "Aquisição de bem · Forno"},
                          {"ja", "資産の取得 · Forno"},
                          {"en", "Asset acquisition · Forno"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        AppLanguage::select(c.language);
        try {
            std::rethrow_exception(thrown);
        } catch (const core::Error& e) {
            EXPECT_EQ(e.message(), c.shown);
            EXPECT_STREQ(e.what(), "Aquisição de bem · Forno"); // as thrown
            EXPECT_EQ(dynamic_cast<const Refusal&>(e).source(), "Aquisição de bem · {0}");
        }
    }
}

// A refusal whose Japanese depends on where it is refused reads its
// context's row whenever it is shown.
TEST_F(RefusalTest, ATextGivenAContextFollowsTheLanguage) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "refusal-tables-with-contexts";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "i18n" / "ja");
    std::filesystem::create_directories(root / "i18n" / "en");
    std::ofstream(root / "i18n" / "ja" / "a.json")
        << R"({"Confira {0}.": "{0}を確認してください。", "[vehicles] Confira {0}.": "{0}を見直してください。"})";
    std::ofstream(root / "i18n" / "en" / "a.json") << R"({"Confira {0}.": "Check {0}."})";
    ASSERT_TRUE(AppLanguage::loadTables(root).empty());
    AppLanguage::select("ja");
    const Refusal refusal = Refusal::inContext("vehicles", "Confira {0}.", {std::string("VIN")});
    EXPECT_STREQ(refusal.what(), "VINを見直してください。"); // as thrown
    AppLanguage::select("en");
    EXPECT_EQ(refusal.message(), "Check VIN.");
    AppLanguage::select("ja");
    EXPECT_EQ(refusal.message(), "VINを見直してください。");
    EXPECT_EQ(refusal.source(), "Confira {0}.");
    AppLanguage::select("pt");
    EXPECT_EQ(refusal.message(), "Confira VIN.");
    std::filesystem::remove_all(root);
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
}

TEST_F(RefusalTest, PickedTextFollowsTheLanguageToo) {
    const Refusal refusal = Refusal::picked("Vínculo de veículo inválido.", "車両の関連付けが無効です。");
    EXPECT_EQ(refusal.message(), "Vínculo de veículo inválido.");
    AppLanguage::select("ja");
    EXPECT_EQ(refusal.message(), "車両の関連付けが無効です。");
    EXPECT_STREQ(refusal.what(), "Vínculo de veículo inválido.");
}

// A refusal, a text that does not read and the money overflow are three
// kinds: a catch meant for one never takes another, and each keeps its text.
// An engine's worded refusal crosses into the program as a refusal.
TEST_F(RefusalTest, ARefusalAParseErrorAndTheMoneyOverflowAreCaughtApart) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* caughtAs;
        const char* shown;
    };
    const Case cases[] = {
        {"refusal", [] { throw Refusal("Informe o nome."); }, "refusal", "Informe o nome."},
        {"parse error", [] { throw core::FormatException("Invalid radix-10 number: 12a"); }, "parse error",
         "Invalid radix-10 number: 12a"},
        {"money overflow", [] { throw core::YenOverflow(); }, "money overflow", "Amount out of range"},
        {"engine refusal",
         [] { engineStep([]() -> int { throw core::FormatException("Data de nascimento inválida."); }); }, "refusal",
         "Data de nascimento inválida."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string caughtAs;
        std::string shown;
        try {
            try {
                c.raise();
            } catch (const core::FormatException& e) {
                caughtAs = "parse error";
                shown = e.message();
            }
        } catch (const Refusal& e) {
            caughtAs = "refusal";
            shown = e.message();
        } catch (const core::YenOverflow& e) {
            caughtAs = "money overflow";
            shown = e.message();
        }
        EXPECT_EQ(caughtAs, c.caughtAs);
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
} // namespace app
