/*
 * Checks how texts are translated, how language tables are loaded and how the chosen language is
 * derived, saved and announced. The tables, the selected language and the storage are shared by
 * the whole process, so the fixture installs small test tables and Portuguese before each test and
 * puts the shipped tables back after it. Portuguese is the source language: a text is its own key,
 * and one without a row is shown as it stands. Tests that need special rows write them to a
 * temporary folder, load that folder and remove it at the end.
 */
#include "app/i18n/app_language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "core/errors.h"

namespace app {
namespace {

// Small tables under tests/app/shell/data/i18n, so that each rule is shown by
// rows written for it; the real tables are put back afterwards.
class AppLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading replaces the tables in use, so rows left by an earlier test cannot answer here.
        AppLanguage::loadTables(TOLVEK_TEST_DATA);
        AppLanguage::select("pt");
    }
    void TearDown() override {
        AppLanguage::select("pt");
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    }
};

TEST_F(AppLanguageTest, AnUnreadableTableIsLeftOutAndNamed) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "tables-with-a-bad-file";
    // A run that was cut short may have left this folder behind, and its old files would be loaded
    // too.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "i18n" / "ja");
    std::ofstream(root / "i18n" / "ja" / "good.json") << R"({"Salvar": "保存"})";
    // The value is missing after the colon, so this is not valid JSON.
    std::ofstream(root / "i18n" / "ja" / "bad.json") << R"({"Cancelar": )";
    // A skipped file is named by its path below i18n, with its language folder, since several
    // languages may have a file of the same name.
    EXPECT_EQ(AppLanguage::loadTables(root), std::vector<std::string>{"ja/bad.json"});
    AppLanguage::select("ja");
    EXPECT_EQ(tr("Salvar"), "保存") << "the readable file still loads";
    // The row was in the file left out, so the Portuguese key comes back unchanged.
    EXPECT_EQ(tr("Cancelar"), "Cancelar");
    std::filesystem::remove_all(root);
    EXPECT_TRUE(AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS).empty()) << "the shipped tables all read";
}

TEST_F(AppLanguageTest, TablesReadInTheBackgroundServeOnceReadAndGiveWayToLaterTables) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "tables-read-in-the-background";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "i18n" / "ja");
    std::filesystem::create_directories(root / "i18n" / "es");
    std::ofstream(root / "i18n" / "ja" / "good.json") << R"({"Só daqui": "ここだけ"})";
    std::ofstream(root / "i18n" / "ja" / "bad.json") << R"({"Cancelar": )";
    std::ofstream(root / "i18n" / "es" / "good.json") << R"({"Só daqui": "Solo de aquí"})";

    // The call returns before the result is asked for; the names of skipped files come later,
    // through the returned object.
    const auto skipped = AppLanguage::loadTablesInBackground(root);
    // Portuguese is selected here, and its texts are the keys themselves, so the answer does not
    // depend on whether the tables have been read.
    EXPECT_EQ(tr("Só daqui"), "Só daqui") << "Portuguese";
    AppLanguage::select("ja");
    EXPECT_EQ(tr("Só daqui"), "ここだけ") << "waits for the tables";
    AppLanguage::select("es");
    EXPECT_EQ(tr("Só daqui"), "Solo de aquí");
    EXPECT_EQ(skipped.get(), std::vector<std::string>{"ja/bad.json"});

    // Tables installed while others are still read stay in use.
    const auto late = AppLanguage::loadTablesInBackground(root);
    // This load comes after the background one was started, and the later call has to win even if
    // the earlier reading ends last.
    AppLanguage::loadTables(TOLVEK_TEST_DATA);
    // Waits for the older reading to end. Checked sooner, the next line could pass merely because
    // those tables had not arrived yet.
    late.wait();
    // Spanish is still selected, so "Solo de aquí" would show here if the background tables had
    // replaced the later ones.
    EXPECT_EQ(tr("Só daqui"), "Só daqui");
    std::filesystem::remove_all(root);
}

TEST_F(AppLanguageTest, PlaceholdersAreFilledAfterTranslation) {
    struct Case {
        const char* language;
        const char* text;
        // An argument may be absent in two ways: past the end of the list, which leaves the
        // placeholder as written, or present as nullopt, which fills it with nothing.
        TrArgs args;
        const char* expected;
    };
    // The number in the braces is the argument's index, so "{1}{0}{1}" with a and b gives "bab",
    // and "{00}" reads as 0. Empty, signed, unclosed or non-numeric braces stay as they are, and
    // so does a number too large for any index. The Japanese and Spanish rows show that the text
    // is translated first and filled afterwards: with 3 and "¥ 1.000" the Japanese row becomes
    // "第3回・¥ 1.000".
    const std::vector<Case> cases{
        {"pt", "Parcela {0} · {1}", {"3"}, "Parcela 3 · {1}"},
        {"pt", "Parcela {0} · {1}", {"3", std::nullopt}, "Parcela 3 · "},
        {"pt", "{1}{0}{1}", {"a", "b"}, "bab"},
        {"pt", "{x} {} {-1} {0", {"a"}, "{x} {} {-1} {0"},
        {"pt", "{99999999999999999999} {0}", {"a"}, "{99999999999999999999} a"},
        {"pt", "{00}", {"a"}, "a"},
        {"ja", "Parcela {0} · {1}", {"3", "¥ 1.000"}, "第3回・¥ 1.000"},
        {"ja", "Sem linha {0}", {"7"}, "Sem linha 7"},
        {"es", "Parcela {0} · {1}", {"2", "x"}, "Cuota 2 · x"},
        // An argument is never read as a placeholder itself.
        {"en", "Parcela {0} · {1}", {"{1}", "b"}, "Instalment {1} · b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        AppLanguage::select(c.language);
        EXPECT_EQ(tr(c.text, c.args), c.expected);
    }
}

TEST_F(AppLanguageTest, TranslateFiscalUsesExactRowsThenTemplates) {
    struct Case {
        const char* language;
        const char* text;
        const char* expected;
    };
    // An exact row is looked for first, then the templates, whose holes capture pieces of the
    // text. In "a · b · c linhas" the first hole takes "a", as the shortest fit, and the second
    // has to take "b · c" for the ending to match, which gives "a — b · c líneas". A piece without
    // a row, such as "Prazo", is kept while its neighbours are translated.
    const std::vector<Case> cases{
        // The declaration table wins over the general table.
        {"es", "Despesas", "Gastos"},
        {"en", "Despesas", "Expenses"},
        {"vi", "Despesas", "Chi phí"},
        {"zh", "Despesas", "支出"},
        {"pt", "Despesas", "Despesas"},
        {"ja", "Despesas", "Despesas"},
        {"fr", "Despesas", "Despesas"},
        {"es", "12 venda(s)", "12 venta(s)"},
        {"vi", "12 venda(s)", "12 lần bán"},
        {"zh", "12 venda(s)", "12 笔销售"},
        // Each captured piece is translated where a row exists.
        {"es", "Corrija o campo \"Data\": Valor inválido.", "Corrija el campo \"Fecha\": Valor no válido."},
        {"es", "Corrija o campo \"Prazo\": Valor inválido.", "Corrija el campo \"Prazo\": Valor no válido."},
        // A list piece is translated element by element.
        {"es", "Aparelho: Data, Valor inválido, Outro", "Dispositivo: Fecha, Valor no válido, Outro"},
        // The longer template is tried first.
        {"es", "Estado: A · B linhas", "Estado: A · B filas"},
        {"es", "Estado: pronto", "Situación: pronto"},
        // Each hole takes the shortest text with which the rest still matches.
        {"es", "a · b · c linhas", "a — b · c líneas"},
        // The whole text must match, across line breaks too.
        {"es", "Aparelho: um\ndois", "Dispositivo: um\ndois"},
        {"es", "12 venda(s) hoje", "12 venda(s) hoje"},
        // A template that is little more than a hole is never used.
        {"es", "5 x", "5 x"},
        // Templates work only where the language has the row.
        {"en", "Aparelho: A", "Aparelho: A"},
        {"es", "Nada aqui", "Nada aqui"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        // The language is passed in, so the selected one stays Portuguese through the whole loop
        // and has no part in the result.
        EXPECT_EQ(translateFiscal(c.language, c.text), c.expected);
    }
}

TEST_F(AppLanguageTest, PickAndTrFollowTheSelectedLanguage) {
    AppLanguage::select("ja");
    // The caller supplies both the Portuguese and the Japanese text, so Japanese needs no table
    // row here.
    EXPECT_EQ(AppLanguage::pick("Despesas", "経費"), "経費");
    EXPECT_EQ(tr("Rubricas oficiais da NTA"), "国税庁の公式区分");
    AppLanguage::select("es");
    // Other languages ignore the Japanese text and translate the Portuguese one.
    EXPECT_EQ(AppLanguage::pick("Despesas", "経費"), "Gastos");
    // tr uses the templates too: the 3 is part of the text here, not an argument.
    EXPECT_EQ(tr("3 venda(s)"), "3 venta(s)");
    AppLanguage::select("pt");
    EXPECT_EQ(AppLanguage::pick("Despesas", "経費"), "Despesas");
}

// The same Portuguese may need another Japanese text where it is shown: its
// context's row, else the row of the Portuguese alone; the other languages
// translate the Portuguese.
TEST_F(AppLanguageTest, ATextGivenAContextShowsItsOwnJapanese) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "tables-with-contexts";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "i18n" / "ja");
    std::filesystem::create_directories(root / "i18n" / "es");
    std::ofstream(root / "i18n" / "ja" / "a.json") << R"({"Venda": "売却", "Venda de {0}": "{0}の売却"})";
    // These rows lie in a second file of the same language, so the lookup has to work across
    // files: the context's row from this one, the plain row from the other.
    std::ofstream(root / "i18n" / "ja" / "b.json") << R"({"[vehicle_forms] Venda": "販売", "[stock] Venda de {0}": "{0}の販売"})";
    std::ofstream(root / "i18n" / "es" / "a.json") << R"({"Venda": "Venta", "Venda de {0}": "Venta de {0}"})";
    ASSERT_TRUE(AppLanguage::loadTables(root).empty());
    struct Case {
        const char* language;
        const char* context;
        const char* portuguese;
        TrArgs args;
        const char* shown;
    };
    // For Japanese, "vehicle_forms" has its own row and gives "販売", while "asset_card" has none
    // and falls back to the plain "売却". With neither row the Portuguese itself is shown. Spanish
    // and Portuguese give the same text whatever the context.
    const Case cases[] = {
        {"ja", "vehicle_forms", "Venda", {}, "販売"},
        {"ja", "asset_card", "Venda", {}, "売却"},
        {"ja", "stock", "Venda de {0}", {std::string("carro")}, "carroの販売"},
        {"ja", "stock", "Sem linha", {}, "Sem linha"},
        {"es", "vehicle_forms", "Venda", {}, "Venta"},
        {"es", "stock", "Venda de {0}", {std::string("carro")}, "Venta de carro"},
        {"pt", "vehicle_forms", "Venda", {}, "Venda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.context + " " + c.portuguese);
        AppLanguage::select(c.language);
        EXPECT_EQ(trIn(c.context, c.portuguese, c.args), c.shown);
    }
    AppLanguage::select("ja");
    EXPECT_EQ(tr("Venda"), "売却") << "the plain row is unchanged";
    std::filesystem::remove_all(root);
}

TEST_F(AppLanguageTest, ContextKeysReadBack) {
    EXPECT_EQ(contextKey("vehicle_forms", "Venda"), "[vehicle_forms] Venda");
    EXPECT_EQ(portugueseOfContextKey("[vehicle_forms] Venda"), std::optional<std::string_view>("Venda"));
    // Not context keys: no bracket at all, an empty name, a bracket that is not closed, and a name
    // with a space in it. Such texts may be ordinary Portuguese and must not lose their beginning.
    for (const char* plain : {"Venda", "[] Venda", "[sem contexto Venda", "[dois nomes] Venda"}) {
        SCOPED_TRACE(plain);
        EXPECT_FALSE(portugueseOfContextKey(plain).has_value());
    }
}

TEST_F(AppLanguageTest, JapaneseTermLabels) {
    // A label of two halves, Japanese first, joined by " · ".
    const std::string food = "食料品製造業用設備 · Instalação de fabricação de alimentos";
    AppLanguage::select("ja");
    // A Japanese reader gets the term alone; in the other languages tested the term stays and its
    // explanation follows.
    EXPECT_EQ(bilingual("車検", "Inspeção veicular"), "車検");
    EXPECT_EQ(localizedJapaneseLabel(food), "食料品製造業用設備");
    EXPECT_EQ(localizedJapaneseLabel("Sem termo"), "Sem termo");
    AppLanguage::select("pt");
    EXPECT_EQ(bilingual("車検", "Inspeção veicular"), "車検 · Inspeção veicular");
    EXPECT_EQ(localizedJapaneseLabel(food), food);
    AppLanguage::select("en");
    // The Portuguese explanation is itself translated through the tables.
    EXPECT_EQ(bilingual("車検", "Inspeção veicular"), "車検 · Vehicle inspection");
    AppLanguage::select("es");
    // A text without a Japanese half is translated like any other.
    EXPECT_EQ(localizedJapaneseLabel("Despesas"), "Gastos");
}

TEST_F(AppLanguageTest, LanguagesLocalesAndSite) {
    // The order is compared too, not only the set of codes.
    EXPECT_EQ(AppLanguage::codes(), (std::vector<std::string>{"pt", "es", "en", "ja", "vi", "zh"}));
    EXPECT_EQ(AppLanguage::menuLabel("vi"), "Tiếng Việt");
    EXPECT_EQ(AppLanguage::locale(), (AppLocale{"pt", "BR"}));
    EXPECT_EQ(AppLanguage::sitePrefix(), "");
    EXPECT_EQ(AppLanguage::sitePrefix("zh"), "/zh");
    // An unknown code gets the empty prefix, the same as Portuguese.
    EXPECT_EQ(AppLanguage::sitePrefix("fr"), "");
    EXPECT_EQ(AppLanguage::siteUrl("/veiculos/manual/"), AppLanguage::siteRoot() + "/veiculos/manual/");

    AppLanguage::select("ja");
    EXPECT_TRUE(AppLanguage::isJapanese());
    EXPECT_EQ(AppLanguage::sitePrefix(), "/ja");
    EXPECT_EQ(AppLanguage::locale(), (AppLocale{"ja", "JP"}));
    EXPECT_EQ(AppLanguage::siteUrl("/veiculos/instalar/"), AppLanguage::siteRoot() + "/ja/veiculos/instalar/");
    EXPECT_EQ(AppLanguage::siteRoot().rfind("https://", 0), 0u);

    AppLanguage::select("fr");
    // Selecting an unknown code changes nothing, so the Japanese chosen above stays.
    EXPECT_EQ(AppLanguage::selected(), "ja");
}

TEST_F(AppLanguageTest, SystemLocaleCodes) {
    // Case and the choice between "-" and "_" make no difference. Chinese gives "zh" unless a
    // later subtag is Hant, HK or MO, which gives "en". Subtags are compared whole, so "zh-twx" is
    // still "zh", and the first one decides the language, so "hk-zh" is not Chinese. A language
    // without tables, or an empty code, gives "en".
    const std::vector<std::pair<const char*, const char*>> cases{
        {"pt-PT", "pt"}, {"JA", "ja"},      {"zh_CN", "zh"},  {"zh-Hans-CN", "zh"}, {"zh-Hant-TW", "en"},
        {"zh_HK", "en"}, {"ZH-mo", "en"},   {"zh-twx", "zh"}, {"fr", "en"},         {"de", "en"},
        {"es_MX", "es"}, {"vi-VN", "vi"},   {"", "en"},       {"hk-zh", "en"},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(AppLanguage::fromSystemCode(code), expected);
    }
    // The first start reads only the system's language subtag.
    const std::vector<std::pair<const char*, const char*>> systems{
        {"zh_TW", "zh"}, {"zh_TW.UTF-8", "zh"}, {"pt_BR", "pt"}, {"ja_JP.UTF-8", "ja"}, {"C", "en"}, {"", "en"},
    };
    for (const auto& [name, expected] : systems) {
        SCOPED_TRACE(name);
        // The subtag is cut off first, so "zh_TW" arrives as plain "zh" and gives Chinese,
        // although "zh-Hant-TW" passed whole gives English above.
        EXPECT_EQ(AppLanguage::fromSystemCode(AppLanguage::languageSubtag(name)), expected);
    }
}

// A language file held in memory; shared so that the remembered storage never
// outlives it.
struct FakeLanguageFile {
    // Empty stands for a first start, with no language saved yet.
    std::optional<std::string> saved;
    bool failRead = false;
    bool failSave = false;
    // Every successful save in order, so that a test can tell a needless second save from none.
    std::vector<std::string> writes;

    // Both functions hold a copy of the shared pointer, so a test may change the file after load
    // and the remembered storage sees it.
    static AppLanguage::Storage storageOf(const std::shared_ptr<FakeLanguageFile>& file) {
        return {[file]() -> std::optional<std::string> {
                    if (file->failRead) throw core::FormatException("broken");
                    return file->saved;
                },
                [file](std::string_view code) {
                    // Thrown before anything is recorded, so a failed save leaves the saved code
                    // and the list of writes as they were.
                    if (file->failSave) throw core::FileSystemException("disk full", "/x");
                    file->writes.emplace_back(code);
                    file->saved = std::string(code);
                }};
    }
};

TEST_F(AppLanguageTest, LoadUsesTheSavedLanguageOrDerivesAndSavesOne) {
    auto file = std::make_shared<FakeLanguageFile>();
    // Nothing is saved yet, so the language comes from the system's "ja_JP" and is written at
    // once.
    AppLanguage::load(FakeLanguageFile::storageOf(file), "ja_JP");
    EXPECT_TRUE(AppLanguage::hasStorage());
    EXPECT_EQ(AppLanguage::selected(), "ja");
    EXPECT_EQ(file->writes, std::vector<std::string>{"ja"});
    // Later starts keep the saved choice whatever the system says.
    AppLanguage::load(FakeLanguageFile::storageOf(file), "es-ES");
    EXPECT_EQ(AppLanguage::selected(), "ja");
    EXPECT_EQ(file->writes.size(), 1u);

    // A saved code that is not among the languages counts as no choice, and the system's code is
    // used instead.
    file->saved = "fr";
    AppLanguage::load(FakeLanguageFile::storageOf(file), "vi");
    EXPECT_EQ(AppLanguage::selected(), "vi");

    file->failRead = true;
    file->failSave = true;
    // Neither a failed read nor a failed save may stop the program from starting. The language was
    // "vi" until now, so "en" shows that the system's code was still applied.
    EXPECT_NO_THROW(AppLanguage::load(FakeLanguageFile::storageOf(file), "zh-Hant"));
    EXPECT_EQ(AppLanguage::selected(), "en");
}

TEST_F(AppLanguageTest, ChangeSavesBeforeSwitching) {
    auto file = std::make_shared<FakeLanguageFile>();
    AppLanguage::load(FakeLanguageFile::storageOf(file), "pt-BR");
    // An unknown code is ignored without an exception, and the language stays as it was.
    AppLanguage::change("xx");
    EXPECT_EQ(AppLanguage::selected(), "pt");
    AppLanguage::change("es");
    EXPECT_EQ(AppLanguage::selected(), "es");
    EXPECT_EQ(file->saved, "es");
    file->failSave = true;
    // The save comes first and its error reaches the caller, so the language in use and the saved
    // one do not drift apart.
    EXPECT_THROW(AppLanguage::change("en"), core::FileSystemException);
    EXPECT_EQ(AppLanguage::selected(), "es");
}

TEST_F(AppLanguageTest, ListenersHearOnlyRealChanges) {
    int calls = 0;
    auto id = AppLanguage::addListener([&] { ++calls; });
    AppLanguage::select("es");
    // Neither the language already selected nor an unknown code is a change, so the count stays at
    // one.
    AppLanguage::select("es");
    AppLanguage::select("xx");
    EXPECT_EQ(calls, 1);
    // The listener refers to a local counter, so it has to be removed before the test ends; the
    // next selection shows that it is no longer called.
    AppLanguage::removeListener(id);
    AppLanguage::select("en");
    EXPECT_EQ(calls, 1);
}

TEST_F(AppLanguageTest, TranslatesWhileTablesAndLanguageChangeOnOtherThreads) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                std::string text = tr("Parcela {0} · {1}", {"1", "2"});
                // Whichever language and tables are in force at that moment, the text must contain
                // its argument "1". A text without it means that a reader saw a half-changed
                // state.
                if (text.find('1') == std::string::npos) ++bad;
                translateFiscal("es", "9 venda(s)");
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        // Even rounds select Spanish and odd ones Japanese, so the language changes in each round
        // while the tables are replaced under the readers.
        AppLanguage::select(round % 2 ? "ja" : "es");
        AppLanguage::loadTables(TOLVEK_TEST_DATA);
    }
    stop = true;
    // The threads use locals of this test by reference and must end before those do; destroying a
    // thread that was not joined would also end the program.
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
} // namespace app
