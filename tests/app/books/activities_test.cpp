/*
 * Checks the built-in activities and the texts they show: labels, groups and examples in several
 * interface languages, and the presence of their translations. The tests read the list through
 * defaultActivities() and compare it with strings and positions written out here, so a reworded or
 * reordered entry fails. The chosen language is shared state that tests switch midway, so the
 * fixture loads the tables and selects Portuguese before a test and selects it again afterwards.
 */
#include "app/books/activities.h"

#include <gtest/gtest.h>

#include <set>

#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {
namespace {

class ActivitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }

    // Returns a copy of the first match. An unknown id records a failure but does not stop the
    // test, which goes on with an empty Activity, so later mismatches may merely follow from that
    // one.
    static Activity find(const std::string& id) {
        for (const auto& a : defaultActivities()) {
            if (a.id == id) return a;
        }
        ADD_FAILURE() << "no activity " << id;
        return {};
    }
};

TEST_F(ActivitiesTest, BuiltInList) {
    auto all = defaultActivities();
    // Fatal on purpose: front(), back() and all[5] below need a filled list.
    ASSERT_EQ(all.size(), 131u);
    std::set<std::string> ids;
    int official = 0;
    int householdIncome = 0;
    for (const auto& a : all) {
        SCOPED_TRACE(a.id);
        EXPECT_TRUE(ids.insert(a.id).second) << "duplicate id";
        EXPECT_FALSE(a.example.empty());
        EXPECT_FALSE(a.japanese.empty());
        if (a.isNta()) ++official;
        if (a.usage == Usage::personal && a.isIncome) {
            ++householdIncome;
            EXPECT_EQ(a.group, "Entradas pessoais");
        }
        // No catalogue row is a business income.
        if (a.usage == Usage::commercial && a.isIncome) {
            EXPECT_TRUE(core::startsWith(a.id, "vehicle-") || a.isNta());
        }
        // Outside the vehicle and official rows one activity may carry a fiscal category,
        // salarios-equipe. Another one that gains a category fails here, with its id in the trace.
        if (a.fiscalCategory && !core::startsWith(a.id, "vehicle-") && !a.isNta()) {
            EXPECT_EQ(a.id, "salarios-equipe");
        }
    }
    EXPECT_EQ(official, 20);
    EXPECT_EQ(householdIncome, 7);
    EXPECT_EQ(all.front().id, "vehicle-sale");
    EXPECT_EQ(all[5].id, "vehicle-expense-parts");
    EXPECT_EQ(find("vehicle-expense-insurance").fiscalCategory, "損害保険料");
    EXPECT_EQ(find("salarios-equipe").fiscalCategory, "給料賃金");
    EXPECT_EQ(find("internet").group, std::nullopt);
    Activity supplies = find("nta-消耗品費");
    EXPECT_EQ(supplies.japanese, "消耗品費（事務用品等）");
    EXPECT_EQ(supplies.group, "Rubricas oficiais da NTA");
    EXPECT_FALSE(supplies.isIncome);
    EXPECT_EQ(all.back().id, "nta-その他の収入");
    EXPECT_TRUE(all.back().isIncome);
}

TEST_F(ActivitiesTest, Labels) {
    Activity market = find("casa-mercado");
    // With an empty Japanese name there is nothing to put after the separator, so both labels stay
    // the bare name in the languages tried below.
    Activity violao{"local-" + std::string(32, 'a'), "Aulas de violão", "", false, "Minhas aulas",
                    Usage::commercial, std::nullopt, std::nullopt};
    // Borrows the id of the official travel line, yet isNta() must stay false: the id alone does
    // not make an entry official, and its label keeps the "name · Japanese" form instead of the
    // parentheses.
    Activity fakeOfficial{"nta-旅費交通費", "Viagem", "旅行", false, "", Usage::commercial, std::nullopt, std::nullopt};
    Activity travel = find("nta-旅費交通費");

    EXPECT_EQ(market.label(), "Compras de mercado · 食料品");
    EXPECT_EQ(market.classificationLabel(), "食料品 · Compras de mercado");
    EXPECT_EQ(travel.label(), "Transporte e viagens (旅費交通費)");
    EXPECT_FALSE(fakeOfficial.isNta());
    EXPECT_EQ(fakeOfficial.label(), "Viagem · 旅行");
    for (const char* code : {"pt", "es", "ja", "zh"}) {
        AppLanguage::select(code);
        EXPECT_EQ(violao.label(), "Aulas de violão") << code;
        EXPECT_EQ(violao.classificationLabel(), "Aulas de violão") << code;
    }
    AppLanguage::select("ja");
    EXPECT_EQ(market.label(), "食料品");
    EXPECT_EQ(market.classificationLabel(), "食料品");
    EXPECT_EQ(travel.classificationLabel(), "旅費交通費");
    AppLanguage::select("en");
    EXPECT_EQ(market.label(), "Groceries · 食料品");
    EXPECT_EQ(market.classificationLabel(), "食料品 · Groceries");
}

TEST_F(ActivitiesTest, GroupsAndExamples) {
    Activity sale = find("vehicle-sale");
    Activity travel = find("nta-旅費交通費");
    Activity water = find("casa-agua");
    // The example repeats a built-in group title that does have a Japanese row. It must still come
    // back unchanged in Japanese, which shows that the entry's own text is not sent through the
    // translation.
    Activity local{"local-" + std::string(32, 'b'), "Aulas", "", false, "Rubricas oficiais da NTA",
                   Usage::commercial, std::nullopt, std::nullopt};
    EXPECT_EQ(travel.displayGroup(), std::nullopt);
    EXPECT_EQ(sale.displayGroup(), std::nullopt);
    EXPECT_EQ(water.displayGroup(), "Água, luz e gás · 水道光熱費");
    AppLanguage::select("ja");
    EXPECT_EQ(water.displayGroup(), "水道光熱費");
    EXPECT_EQ(sale.displayExample(), "車両台帳から取引を登録すると、履歴・在庫・支払いに一度だけ反映されます。");
    EXPECT_EQ(local.displayExample(), "Rubricas oficiais da NTA");
    EXPECT_EQ(water.displayExample(), tr(water.example));
    // Without this check the line above would also pass if tr() had no row and gave the text back
    // unchanged.
    EXPECT_NE(water.displayExample(), water.example);
    AppLanguage::select("es");
    EXPECT_EQ(sale.displayExample(), "Registre la venta desde la ficha del vehículo.");
}

// Every built-in name, group and example has a row in every language's table.
TEST_F(ActivitiesTest, BuiltInTextsAreTranslated) {
    // exactFiscal takes the language code, so it needs no switch. For Japanese a row counts as
    // present when tr() changes the text, which means switching the shared language and then
    // putting Portuguese back.
    auto hasRow = [](const std::string& code, const std::string& text) {
        if (code != "ja") return exactFiscal(code, text).has_value();
        AppLanguage::select("ja");
        bool found = tr(text) != text;
        AppLanguage::select("pt");
        return found;
    };
    for (const std::string code : {"ja", "es", "en", "vi", "zh"}) {
        for (const auto& a : defaultActivities()) {
            SCOPED_TRACE(code + " " + a.id);
            // Japanese is skipped for names because an activity carries its own Japanese name.
            if (code != "ja") {
                EXPECT_TRUE(hasRow(code, a.portuguese)) << a.portuguese;
            }
            if (a.group) {
                EXPECT_TRUE(hasRow(code, *a.group)) << *a.group;
            }
            // Vehicle rows show one fixed Japanese sentence instead.
            if (code != "ja" || !core::startsWith(a.id, "vehicle-")) {
                EXPECT_TRUE(hasRow(code, a.example)) << a.example;
            }
        }
    }
}

} // namespace
} // namespace app
