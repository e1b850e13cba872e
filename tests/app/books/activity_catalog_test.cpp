/*
 * Exercises the logic behind choosing and registering an activity: searching the list, the detail
 * line of a card, matching classifications, the section that opens and closes, name checks, and
 * turning a typed draft into what is stored. Most functions take the list, the side (income or
 * expense) and the typed text, and return positions, labels or a message, so tables of cases cover
 * them. ClassificationSection is the exception, as it remembers its earlier steps. Texts follow
 * the selected language, which the fixture sets to Portuguese around each test.
 */
#include "app/books/activity_catalog.h"
#include "app/books/activities.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace app {
namespace {

class ActivityCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }

    // Builds a commercial entry without fiscal category or group. Every call gives the same id, so
    // tests must tell these entries apart by position or name, not by id.
    static Activity local(const std::string& portuguese, const std::string& japanese, bool income,
                          const std::string& example = "") {
        return {"local-" + std::string(32, 'a'), portuguese, japanese, income, example, Usage::commercial,
                std::nullopt, std::nullopt};
    }

    static Activity builtIn(const std::string& id) {
        for (const Activity& activity : defaultActivities()) {
            if (activity.id == id) return activity;
        }
        ADD_FAILURE() << "no activity " << id;
        return {};
    }
};

TEST_F(ActivityCatalogTest, SearchFindsNamesGroupsAndExamplesOfOneSide) {
    // The numbers beside the entries are what matchingActivities returns: positions in this whole
    // list, not in the part left after choosing a side. That is why an empty expense search gives
    // 0, 2, 3 and skips the income entry at 1.
    const std::vector<Activity> list{
        local("Café", "コーヒー", false, "Grãos para a loja"),   // 0
        local("Venda de café", "喫茶売上", true),                // 1
        builtIn("casa-mercado"),                                // 2: group Alimentação
        local("Aluguel de máquinas", "機械の賃借料", false),      // 3
    };
    struct Case {
        const char* search;
        bool income;
        std::vector<std::size_t> found;
    };
    // Search text and entry are folded the same way before comparing: "GRAOS  para a loja" and
    // "Grãos para a loja" both become one plain phrase. The phrase must appear in order, so
    // "maquinas-aluguel" finds nothing although entry 3 holds both words.
    const std::vector<Case> cases{
        {"", false, {0, 2, 3}},
        {"  ¿!· ", false, {0, 2, 3}},  // punctuation only counts as no search
        {"cafe", false, {0}},          // accents and capitals do not count
        {"CAFÉ", true, {1}},           // the other side is not searched
        {"コーヒ", false, {0}},
        {"賃借", false, {3}},
        {"alimentacao", false, {2}},   // the shown group
        {"GRAOS  para a loja", false, {0}}, // the example; runs of blanks fold
        {"maquinas-aluguel", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(matchingActivities(list, c.income, c.search), c.found);
    }
}

TEST_F(ActivityCatalogTest, CardDetailJoinsGroupAndExample) {
    const Activity market = builtIn("casa-mercado");
    EXPECT_EQ(activityCardDetail(market), "Alimentação · Alimentos comprados para casa.");
    EXPECT_EQ(activityCardDetail(builtIn("nta-通信費")), "Rubrica oficial da NTA (収支内訳書 / 青色申告決算書).")
        << "an official line shows no group";
    EXPECT_EQ(activityCardDetail(local("Aulas", "", true, "Aula de violão · turma")), "Aula de violão · turma");
    // With neither group nor example the result is no value rather than an empty string, so a
    // caller can leave the line out.
    EXPECT_EQ(activityCardDetail(local("Aulas", "", true)), std::nullopt);

    const Activity sale = builtIn("vehicle-sale");
    EXPECT_EQ(activityCardDetail(sale), "Registre a venda pela ficha do veículo.");
    AppLanguage::select("ja");
    EXPECT_EQ(activityCardDetail(sale), "車両台帳から取引を登録すると、履歴・在庫・支払いに一度だけ反映されます。");
    EXPECT_TRUE(catalogMatches("車両台帳", activitySearchText(sale))) << "what is shown is what is searched";
}

TEST_F(ActivityCatalogTest, ClassificationsOfTheSideThatMatch) {
    const std::vector<std::string> all = matchingClassifications(false, "");
    // Fatal because front() and back() on an empty vector are undefined.
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all.front(), categoryLabel(false, "仕入金額"));
    EXPECT_EQ(all.back(), categoryLabel(false, "雑費"));
    EXPECT_EQ(matchingClassifications(false, "agua luz"), std::vector<std::string>{categoryLabel(false, "水道光熱費")});
    EXPECT_EQ(matchingClassifications(false, "通信"), std::vector<std::string>{categoryLabel(false, "通信費")});
    EXPECT_EQ(matchingClassifications(true, "vendas"), std::vector<std::string>{categoryLabel(true, "売上（収入）金額")});
    // 通信費 belongs to the expense side, so the same word that found it above finds nothing among
    // the income classifications.
    EXPECT_TRUE(matchingClassifications(true, "通信").empty());
}

TEST_F(ActivityCatalogTest, SectionOpensWhileSearchingAndResetsOnSideOrEmptiness) {
    // One object goes through all the steps, so each expected state depends on the rows before it;
    // adding, removing or moving a row changes the meaning of those that follow.
    ClassificationSection section;
    struct Step {
        bool income;
        const char* search;
        bool toggle; // the user opens or closes it after this step
        bool open;
    };
    const std::vector<Step> steps{
        {false, "", false, false},
        {false, "", true, true},       // opened by hand
        {false, "", false, true},      // stays while nothing changes
        {false, "a", false, true},     // searching starts: open
        {false, "ag", true, false},    // closed by hand
        {false, "agu", false, false},  // still searching: stays closed
        {false, "  ", false, false},   // blanks count as empty: back to closed
        {false, "luz", true, false},   // searching again opens; closed by hand
        {true, "luz", false, true},    // the other side: back to open
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // follow() comes first because it settles the state for the new side and search, and
        // toggle() then flips that state. For "ag" the section is still open from "a", and the
        // toggle closes it; "agu" is again a non-empty search on the same side, so nothing reopens
        // it.
        section.follow(steps[i].income, steps[i].search);
        if (steps[i].toggle) section.toggle();
        EXPECT_EQ(section.open(), steps[i].open);
    }
}

TEST_F(ActivityCatalogTest, NameChecks) {
    const std::vector<Activity> list{local("Café Moído", "", false), local("Aulas", "", true)};
    struct Case {
        const char* name;
        bool income;
        std::optional<std::string> problem;
    };
    // Names are compared after the same kind of folding as the search: "  cafe  moido" equals
    // "Café Moído" and is refused, and " -- !" folds to nothing, so it counts as no name. No
    // problem value means the name is accepted.
    const std::vector<Case> cases{
        {"", false, "Informe um nome."},
        {" -- !", false, "Informe um nome."},
        {"  cafe  moido", false, "Esse nome já existe nesta lista."},
        {"Café moído", true, std::nullopt},  // the other side may hold it
        {"AULAS", true, "Esse nome já existe nesta lista."},
        {"Aulas de canto", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityNameProblem(list, c.income, c.name), c.problem);
    }
    AppLanguage::select("ja");
    const auto translated = activityNameProblem(list, false, "");
    // Fatal because the next line dereferences the result.
    ASSERT_TRUE(translated);
    EXPECT_NE(*translated, "Informe um nome.");
}

TEST_F(ActivityCatalogTest, DraftAndRegistration) {
    // The sales category is filled in beforehand when both arguments are true; with either one
    // false the draft starts without a category.
    EXPECT_EQ(newActivityDraft(true, true).fiscalCategory, "売上（収入）金額");
    EXPECT_EQ(newActivityDraft(true, false).fiscalCategory, std::nullopt);
    EXPECT_EQ(newActivityDraft(false, true).fiscalCategory, std::nullopt);

    // Blanks and line ends around the three texts must go, while the category passes through
    // untouched as long as the draft is an income.
    ActivityDraft typed{true, "  Aulas de canto ", " 歌のレッスン ", "\n Turma de sábado  ", "賃貸料"};
    ActivityDraft stored = registrationOf(typed, false);
    EXPECT_EQ(stored.portuguese, "Aulas de canto");
    EXPECT_EQ(stored.japanese, "歌のレッスン");
    EXPECT_EQ(stored.example, "Turma de sábado");
    EXPECT_EQ(stored.fiscalCategory, "賃貸料");
    EXPECT_TRUE(stored.isIncome);

    typed.portuguese = " 歌のレッスン ";
    stored = registrationOf(typed, true);
    EXPECT_EQ(stored.portuguese, "歌のレッスン");
    EXPECT_EQ(stored.japanese, "歌のレッスン") << "the one name typed in Japanese serves as both";

    // The draft still holds 賃貸料, but an expense must not be stored with an income category, so
    // registrationOf drops it.
    typed.isIncome = false;
    EXPECT_EQ(registrationOf(typed, false).fiscalCategory, std::nullopt);
    // A long example is cut to the limit rather than refused. The text is plain ASCII, so size()
    // counts its characters too.
    typed.example = std::string(200, 'x');
    EXPECT_EQ(registrationOf(typed, false).example.size(), kActivityExampleLimit);
}

TEST_F(ActivityCatalogTest, IncomeKeysReadInEveryLanguage) {
    const CategoryMap& keys = incomeAccountKeys();
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys.front().first, "売上（収入）金額");
    EXPECT_EQ(keys.back().first, "その他（不動産）");
    EXPECT_EQ(incomeKeyChoiceLabel("更新料", "Taxa de renovação de locação"), "更新料 · Taxa de renovação de locação");
    AppLanguage::select("ja");
    EXPECT_EQ(incomeKeyChoiceLabel("更新料", "Taxa de renovação de locação"), "更新料");
    for (const char* code : {"es", "en", "vi", "zh"}) {
        AppLanguage::select(code);
        // The label is the Portuguese source text and serves as the lookup key for the other
        // languages, while the Japanese key in front stays the same in all of them.
        for (const auto& [key, label] : keys) {
            SCOPED_TRACE(std::string(code) + " " + key);
            EXPECT_TRUE(exactFiscal(code, label).has_value());
            EXPECT_EQ(incomeKeyChoiceLabel(key, label), key + " · " + *exactFiscal(code, label));
        }
    }
}

} // namespace
} // namespace app
