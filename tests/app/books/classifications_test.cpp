/*
 * Pins how Japanese account keys are labelled, how free text is normalised and matched to a
 * category, and how a category leads back to an activity. The translation tables and the chosen
 * language are reached through static calls, so they outlive each test object and the fixture sets
 * them around each test. Suggestion tests build on the text rules: normalised words are matched to
 * keywords, and an activity's own data comes in when the item text matches nothing. Expected
 * strings are compared whole, so spaces, brackets and separators count.
 */
#include "app/books/classifications.h"

#include <gtest/gtest.h>

#include "app/i18n/nta_names.h"
#include "app/i18n/app_language.h"

namespace app {
namespace {

class ClassificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    // A test may end in another language; without this reset, suites that run later in the same
    // process would inherit it.
    void TearDown() override { AppLanguage::select("pt"); }
};

TEST_F(ClassificationTest, OfficialLabelsByLanguage) {
    EXPECT_EQ(ntaLabel("消耗品費"), "Material de escritório e bens de consumo (消耗品費)");
    EXPECT_EQ(ntaLabel("給料賃金"), "Salários (給料賃金)");
    // An unknown key gives no value here, whereas categoryLabel hands an unknown key back as it
    // came.
    EXPECT_EQ(ntaLabel("作業費"), std::nullopt);
    AppLanguage::select("ja");
    EXPECT_EQ(ntaLabel("消耗品費"), "消耗品費（事務用品等）");
    EXPECT_EQ(ntaLabel("雑費"), "雑費（その他の経費）");
    // In Japanese a key without an added explanation stands alone, and the key is not repeated in
    // brackets as in the other languages.
    EXPECT_EQ(ntaLabel("旅費交通費"), "旅費交通費");
    AppLanguage::select("en");
    EXPECT_EQ(ntaLabel("給料賃金"), "Wages and salaries (給料賃金)");
    AppLanguage::select("zh");
    EXPECT_EQ(ntaLabel("給料賃金"), "工资薪金 (給料賃金)");
}

TEST_F(ClassificationTest, EveryOfficialKeyHasALabelInEveryLanguage) {
    // The fixed total makes an added or removed key fail here, as a prompt to extend the tables
    // below.
    EXPECT_EQ(ntaNames().size(), 46u);
    for (const char* code : {"es", "en", "vi", "zh"}) {
        for (const auto& name : ntaNames()) {
            SCOPED_TRACE(std::string(code) + " " + name.key);
            // The Portuguese text is the lookup key, so rewording a name without changing the
            // tables as well loses its translations.
            auto translated = exactFiscal(code, name.portuguese);
            EXPECT_TRUE(translated.has_value());
        }
    }
}

TEST_F(ClassificationTest, CategoryLabels) {
    // The flag selects between two sets of descriptions: 給与所得 has a different text in each, and
    // 新聞図書費 has one only for false.
    EXPECT_EQ(categoryLabel(false, "新聞図書費"), "新聞図書費 · Jornais e livros");
    EXPECT_EQ(categoryLabel(true, "新聞図書費"), "新聞図書費");
    EXPECT_EQ(categoryLabel(true, "給与所得"), "給与所得 · Rendimentos salariais");
    EXPECT_EQ(categoryLabel(false, "給与所得"), "給与所得 · Salários (conforme a planilha)");
    EXPECT_EQ(categoryLabel(true, "XYZ"), "XYZ");
    // A key without a description of its own takes the official form, with the label first and the
    // key in brackets.
    EXPECT_EQ(categoryLabel(true, "雑費"), "Outras despesas / Diversas (雑費)");
    AppLanguage::select("ja");
    EXPECT_EQ(categoryLabel(false, "新聞図書費"), "新聞図書費");
    AppLanguage::select("en");
    EXPECT_EQ(categoryLabel(true, "車検"), "車検 · Vehicle inspection");
    // The key of an asset's purchase payment has its label in every language.
    const std::pair<const char*, const char*> acquisition[] = {
        {"pt", "固定資産の取得 · Aquisição de bem do ativo fixo"}, {"ja", "固定資産の取得"},
        {"en", "固定資産の取得 · Acquisition of a fixed asset"},   {"es", "固定資産の取得 · Adquisición de un activo fijo"},
        {"vi", "固定資産の取得 · Mua tài sản cố định"},             {"zh", "固定資産の取得 · 购置固定资产"},
    };
    for (const auto& [language, label] : acquisition) {
        AppLanguage::select(language);
        EXPECT_EQ(categoryLabel(false, "固定資産の取得"), label) << language;
    }
}

TEST_F(ClassificationTest, OfferedCategories) {
    auto income = categoriesFor(true);
    auto expenses = categoriesFor(false);
    // These must be ASSERT checks, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(income.size(), 2u);
    ASSERT_EQ(expenses.size(), 18u);
    EXPECT_EQ(income.front().first, "売上（収入）金額");
    EXPECT_EQ(expenses.front(), (std::pair<std::string, std::string>{"仕入金額", "Compras para revenda ou produção"}));
    EXPECT_EQ(expenses.back().first, "雑費");
    for (const auto& [key, description] : expenses) EXPECT_NE(findNtaName(key), nullptr) << key;
}

TEST_F(ClassificationTest, Normalisation) {
    // Case and accents go, each run of other characters becomes one space, and the ends are
    // trimmed. In the first text " – " turns into a single space and "! " vanishes at the end.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"  Conta de LUZ – Março! ", "conta de luz marco"},
        {"ÁÉÍÓÚ çÇ ãõ", "aeiou cc ao"},
        {"cafe\u0301", "cafe"},        // combining accent dropped
        {"Straße", "stra e"},          // other letters are separators
        {"社会保険料（事業主負担分）", "社会保険料 事業主負担分"},
        {"々ヶー", "々ヶー"},
        {"!!!", ""},
        {"ÀÖ", "ao"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(normalizeClassificationText(text), expected);
    }
}

TEST_F(ClassificationTest, Suggestions) {
    // Latin keywords need a whole word, so "telefonema" gives nothing, while Japanese ones match
    // inside a phrase, as 電気代 does in 今月の電気代です. Keywords of two categories cancel out, but one
    // repeated, as in "Frete e frete", still counts as one category.
    struct Case {
        const char* text;
        bool isIncome;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"Pagamento conta de luz", false, "水道光熱費"},
        {"aluguel e internet", false, std::nullopt},
        {"telefonema", false, std::nullopt},
        {"電気代", false, "水道光熱費"},
        {"今月の電気代です", false, "水道光熱費"},
        {"Shaken do carro", false, std::nullopt},
        {"車検の費用", false, std::nullopt},
        {"shaken: serviço de reparo", true, "売上（収入）金額"},
        {"shakento", false, std::nullopt},
        {"aluguel recebido", true, std::nullopt},
        {"", true, std::nullopt},
        {"!!!", false, std::nullopt},
        {"TÁXI até o cliente", false, "旅費交通費"},
        {"Frete e frete", false, "荷造運賃"},
        // The key itself names the category.
        {"通信費 3月", false, "通信費"},
        // Two keys named side by side: no single suggestion.
        {"seguro de danos e imposto sobre imóvel", false, std::nullopt},
        // A keyword of several words matches as a whole.
        {"Shakai hoken parcela da empresa", false, "福利厚生費"},
        {"Venda de produtos 売上高", true, "売上（収入）金額"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(suggestCategory(c.text, c.isIncome), c.expected);
    }
}

// The default name "Algo" matches no keyword, so a test that leaves it in place sees only the
// effect of the id and the item text.
Activity activity(std::string id, bool isIncome, std::string pt = "Algo", std::string ja = "") {
    Activity a;
    a.id = std::move(id);
    a.isIncome = isIncome;
    a.portuguese = std::move(pt);
    a.japanese = std::move(ja);
    return a;
}

TEST_F(ClassificationTest, ActivitySuggestions) {
    // The id "escritorio" decides before the text is considered. Other ids fall through to the
    // item text, the Portuguese or Japanese name, and finally 雑費.
    EXPECT_EQ(suggestExpenseItemCategory(activity("escritorio", false), "aluguel"), "消耗品費");
    EXPECT_EQ(suggestExpenseItemCategory(activity("x", false), "nada"), "雑費");
    EXPECT_EQ(suggestExpenseItemCategory(activity("x", false), "conta de luz"), "水道光熱費");
    EXPECT_EQ(suggestExpenseItemCategory(activity("x", false, "Frete rápido"), "nada"), "荷造運賃");
    EXPECT_EQ(suggestExpenseItemCategory(activity("x", false, "Coisa", "送料"), "nada"), "荷造運賃");

    EXPECT_EQ(suggestActivityCategory(activity("y", true), "nada"), "売上（収入）金額");
    Activity fixed = activity("z", true);
    // A category already set on the activity beats a text that would suggest sales.
    fixed.fiscalCategory = "その他の収入";
    EXPECT_EQ(suggestActivityCategory(fixed, "venda de produtos"), "その他の収入");
    EXPECT_EQ(suggestActivityCategory(activity("x", false), "internet"), "通信費");
    EXPECT_EQ(suggestActivityCategory(activity("y", true, "Venda de produtos"), "nada"), "売上（収入）金額");
}

TEST_F(ClassificationTest, ActivityForCategory) {
    ActivityMap map;
    for (auto a : {activity("salarios-equipe", false), activity(ntaActivityId("給料賃金"), false),
                   activity(ntaActivityId("通信費"), false), activity("internet", false)}) {
        map.emplace(a.id, a);
    }
    // Two activities fit, and the more specific one wins over the generic one built from the key.
    EXPECT_EQ(activityForCategory("給料賃金", std::nullopt, map, ""), "salarios-equipe");
    // With no category the current id is returned unchanged, even though "x" is not in the map.
    EXPECT_EQ(activityForCategory(std::nullopt, "x", map, ""), "x");
    EXPECT_EQ(activityForCategory("通信費", "internet", map, ""), "internet");
    // The current activity belongs to another category, so the generic one replaces it; the same
    // happens below when the current id is missing from the map.
    EXPECT_EQ(activityForCategory("通信費", "salarios-equipe", map, ""), "nta-通信費");
    EXPECT_EQ(activityForCategory("雑費", "internet", map, ""), "internet");
    EXPECT_EQ(activityForCategory("通信費", "gone", map, ""), "nta-通信費");
}

} // namespace
} // namespace app
