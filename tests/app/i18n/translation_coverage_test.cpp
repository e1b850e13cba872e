#include <gtest/gtest.h>

#include <filesystem>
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
        // Not literal texts, members of other objects, comments, other strings.
        {R"(tr(name); t(ok ? "a" : "b"); model.t("x"); p->tr("y"); print("z");)", {}},
        {"// tr(\"comentário\")\n/* t(\"bloco\") */ auto s = \"tr(\\\"não\\\")\"; char q = '\"';", {}},
        {R"(int n = 1'000; tr("Depois");)", {"Depois"}},
        {"std::string tr(std::string_view portuguese, const TrArgs& args);", {}},
        // A Portuguese text followed by its Japanese, in a call or a table row;
        // not codes, column-name aliases or texts with Japanese of their own.
        {R"(FieldProblem{"Preencha", "入力"}; vt("Nome", "名前"); {"payee", K::text, "Pago a", "支払先"};
            {"computer", "パソコン"}; {"type", {"Transaction Type", "取引種別"}}; {"Data", "日付", "年月日"};
            {"区分 · Classe", "区分"};)",
         {"Preencha", "Nome", "Pago a"}},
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
        localizedJapaneseLabel("区分 · Classe"); localizedJapaneseLabel("Classe");)",
                            "x.cpp");
    ASSERT_EQ(found.size(), 4u);
    const std::vector<std::string> all{"ja", "es", "en", "vi", "zh"};
    const std::vector<std::string> beside{"es", "en", "vi", "zh"};
    EXPECT_EQ(found[0].languages, all);
    EXPECT_EQ(found[1].languages, beside);
    EXPECT_EQ(found[2].languages, beside);
    EXPECT_EQ(found[3].languages, all);
    EXPECT_EQ(found[1].line, 1);
    EXPECT_EQ(found[2].line, 2);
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
    // Rows left in Portuguese are reported for review, not failed: a word may
    // well read the same in another language.
    for (const auto& [language, rows] : tools::i18n::untranslatedRows(root / "assets" / "i18n")) {
        std::cout << language << ": " << rows.size() << " rows read as the Portuguese\n";
    }
}

} // namespace
