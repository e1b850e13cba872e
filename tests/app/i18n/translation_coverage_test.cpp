#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>

#include "tools/translation_gaps/translation_scan.h"

namespace {

namespace fs = std::filesystem;
using tools::i18n::scanSource;

struct ScanCase {
    const char* source;
    std::vector<std::string> texts;
};

TEST(TranslationScanner, FindsTheLiteralTextsOfTheTranslatingCalls) {
    const std::vector<ScanCase> cases{
        {R"(auto a = tr("Salvar");)", {"Salvar"}},
        {R"(label->setText(t("Nome do " "bem"));)", {"Nome do bem"}},
        {R"(throw Refusal("Valor \"{0}\" inválido\n", {v});)", {"Valor \"{0}\" inválido\n"}},
        {R"src(throw app::Refusal(R"x(Caminho (a))x");)src", {"Caminho (a)"}},
        {R"(tr("A {0}", {tr("B")});)", {"A {0}", "B"}},
        {"t(\"\\u00e7\\x41\\101\")", {"\xC3\xA7" "AA"}},
        {R"(AppLanguage::pick("Bem", "資産"); Refusal::picked("Não", "不可");)", {"Bem", "Não"}},
        {R"(bilingual("青色申告", "Declaração azul");)", {"Declaração azul"}},
        {R"s(localizedJapaneseLabel("Classe (区分)");)s", {"Classe (区分)"}},
        // A text given a context: its Portuguese, then its context's key.
        {R"(app::trIn("vehicle_forms", "Venda"); throw Refusal::inContext("store", "Não " "salvou", {x});)",
         {"Venda", "[vehicle_forms] Venda", "Não salvou", "[store] Não salvou"}},
        // Not literal texts, members of other objects, comments, other strings.
        {R"(tr(name); model.t("x"); p->tr("y"); print("z");)", {}},
        {R"(t(ok ? "Sim" : std::string("x")); tr(a ? "Um" : b ? "Dois" : "Tr" "ês", {n});)", {"Sim", "Um", "Dois", "Três"}},
        {"// tr(\"comentário\")\n/* t(\"bloco\") */ auto s = \"tr(\\\"não\\\")\"; char q = '\"';", {}},
        {R"(int n = 1'000; tr("Depois");)", {"Depois"}},
        {"std::string tr(std::string_view portuguese, const TrArgs& args);", {}},
        // A Portuguese text followed by its Japanese, in a call or a table row;
        // not codes, column-name aliases or texts with Japanese of their own.
        {R"(FieldProblem{"Preencha", "入力"}; vt("Nome", "名前"); {"payee", K::text, "Pago a", "支払先"};
            {"computer", "パソコン"}; {"type", {"Transaction Type", "取引種別"}}; {"Data", "日付", "年月日"};
            {"区分 · Classe", "区分"};)",
         {"Preencha", "Nome", "Pago a"}},
        // A Portuguese text quoting a Japanese term is still Portuguese.
        {R"(check({"Desastre designado como 特定非常災害: cinco anos", "特定非常災害：５年間"});)",
         {"Desastre designado como 特定非常災害: cinco anos"}},
        // Constants handed by name; other names and non-literal values are not texts.
        {R"(constexpr const char* kFail = "Não " "salvou"; const std::string kSub{"Sub"};
            const int kCount = 3; auto kMixed = "a" + x;
            throw Refusal(rules::kFail); t(kSub); tr(kCount); tr(kMixed); tr(other);)",
         {"Não salvou", "Sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> texts;
        for (const auto& found : scanSource(c.source, "x.cpp")) texts.push_back(found.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(TranslationScanner, AsksTheJapaneseTableOnlyWhereTheCodeHasNoJapanese) {
    auto found = scanSource(R"(tr("A"); AppLanguage::pick("B", "び");
        localizedJapaneseLabel("区分 · Classe"); localizedJapaneseLabel("Classe"); trIn("c", "D");)",
                            "x.cpp");
    ASSERT_EQ(found.size(), 6u);
    const std::vector<std::string> all{"ja", "es", "en", "vi", "zh"};
    const std::vector<std::string> beside{"es", "en", "vi", "zh"};
    EXPECT_EQ(found[0].languages, all);
    EXPECT_EQ(found[1].languages, beside);
    EXPECT_EQ(found[2].languages, beside);
    EXPECT_EQ(found[3].languages, all);
    EXPECT_EQ(found[4].languages, beside);
    EXPECT_EQ(found[5].languages, std::vector<std::string>{"ja"});
    EXPECT_EQ(found[1].line, 1);
    EXPECT_EQ(found[2].line, 2);
}

void writeTable(const fs::path& file, const std::string& json) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << json;
}

// Gaps are judged as the program looks texts up: exact rows, and for the
// languages other than Japanese the "{}" templates too.
TEST(TranslationScanner, ReportsTheTextsEachLanguageLacks) {
    const fs::path dir = fs::path(testing::TempDir()) / "translation_gaps_tables";
    fs::remove_all(dir);
    writeTable(dir / "ja" / "screen.json", R"({"Salvar": "保存", "Sair": "終了"})");
    writeTable(dir / "en" / "screen.json", R"({"Salvar": "Save", "Sair": "Quit"})");
    writeTable(dir / "en" / "fiscal.json", R"({"Linha {} do formulário": "Form line {}"})");
    writeTable(dir / "es" / "screen.json", R"({"Salvar": "Guardar"})");
    const std::vector<std::string> all{"ja", "es", "en", "vi", "zh"};
    const std::vector<std::string> beside{"es", "en", "vi", "zh"};
    const std::vector<tools::i18n::SourceText> texts{
        {"Salvar", "a.cpp", 1, all}, {"Sair", "a.cpp", 2, all},
        {"Linha 3 do formulário", "a.cpp", 3, beside}, {"Bem", "a.cpp", 4, beside}};
    using Gaps = std::map<std::string, std::vector<std::string>>;
    EXPECT_EQ(tools::i18n::findGaps(texts, dir),
              (Gaps{{"en", {"Bem"}},
                    {"es", {"Bem", "Linha 3 do formulário", "Sair"}},
                    {"vi", {"Bem", "Linha 3 do formulário", "Sair", "Salvar"}},
                    {"zh", {"Bem", "Linha 3 do formulário", "Sair", "Salvar"}}}));
    EXPECT_EQ(tools::i18n::japaneseOnlyRows(dir),
              (Gaps{{"es", {"Sair"}}, {"vi", {"Sair", "Salvar"}}, {"zh", {"Sair", "Salvar"}}}));
    fs::remove_all(dir);
}

// A Japanese row given a context is shown, in the other languages, as its
// Portuguese: that is the row they need.
TEST(TranslationScanner, ARowGivenAContextNeedsTheRowsOfItsPortuguese) {
    const fs::path dir = fs::path(testing::TempDir()) / "translation_gaps_contexts";
    fs::remove_all(dir);
    writeTable(dir / "ja" / "screen.json", R"({"[forms] Salvar": "保存する", "[forms] Abrir": "開く"})");
    for (const char* language : {"es", "en", "vi", "zh"}) writeTable(dir / language / "screen.json", R"({"Salvar": "S"})");
    using Gaps = std::map<std::string, std::vector<std::string>>;
    EXPECT_EQ(tools::i18n::japaneseOnlyRows(dir), (Gaps{{"en", {"[forms] Abrir"}},
                                                        {"es", {"[forms] Abrir"}},
                                                        {"vi", {"[forms] Abrir"}},
                                                        {"zh", {"[forms] Abrir"}}}));
    const std::vector<tools::i18n::SourceText> texts{{"[forms] Salvar", "a.cpp", 1, {"ja"}},
                                                     {"[forms] Fechar", "a.cpp", 2, {"ja"}}};
    EXPECT_EQ(tools::i18n::findGaps(texts, dir), (Gaps{{"ja", {"[forms] Fechar"}}}));
    fs::remove_all(dir);
}

// Every text the program translates has a row in every language; run the
// tool translation_gaps for the gaps as JSON.
TEST(TranslationCoverage, EveryTextOfTheProgramHasARowInEveryLanguage) {
    const fs::path root = TOLVEK_SOURCE_DIR;
    auto texts = tools::i18n::scanTree(root / "app");
    ASSERT_GT(texts.size(), 500u) << "the scanner no longer sees the program's texts";
    auto gaps = tools::i18n::findGaps(texts, root / "assets" / "i18n");
    for (const auto& [language, missing] : gaps) {
        ADD_FAILURE() << missing.size() << " texts without a row in " << language << ", first: " << missing.front();
    }
    if (!gaps.empty()) std::cout << tools::i18n::asJson(gaps).dump(2) << '\n';
    // A text with a Japanese row is shown translated, whether or not the
    // scanner sees where: the other languages need their rows too.
    for (const auto& [language, keys] : tools::i18n::japaneseOnlyRows(root / "assets" / "i18n")) {
        ADD_FAILURE() << keys.size() << " Japanese rows without a row in " << language << ", first: " << keys.front();
    }
    // Rows left in Portuguese are reported for review, not failed: a word may
    // well read the same in another language.
    for (const auto& [language, rows] : tools::i18n::untranslatedRows(root / "assets" / "i18n")) {
        std::cout << language << ": " << rows.size() << " rows read as the Portuguese\n";
    }
}

} // namespace
