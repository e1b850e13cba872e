/*
 * Checks how a white-return loss moves from an editable form to its stored record and back, and
 * which losses are refused. loss() starts from the form of a new loss and fills it so that it can
 * be saved; the tests then spoil one detail at a time. saveWhiteLoss applies the rules, while
 * whiteLossRecord only builds the record and is called directly where the rules would be in the
 * way. Texts follow the language selected globally, so the fixture puts it back to Portuguese
 * around each test.
 */
#include "app/sections/etax_white_carry.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "core/errors.h"

namespace app {
namespace {

// The 100,000 yen already used stay below the loss of 500,000, so the amounts pass unless a test
// changes them. The designation reference is filled only with the five-year term, which demands
// it.
WhiteLossForm loss(const char* kind, int year, bool fiveYear = false, const char* date = "") {
    WhiteLossForm form = whiteLossForm(nullptr);
    form.kind = kind;
    form.year = year;
    form.fiveYear = fiveYear;
    form.texts["original_loss"] = "500000";
    form.texts["previously_used"] = "100000";
    form.texts["disaster_date"] = date;
    form.texts["designation_reference"] = fiveYear ? "令和6年政令" : "";
    form.confirmed = true;
    return form;
}

struct WhiteCarry : ::testing::Test {
    std::int64_t now = 1'700'000'000'000'000;
    // The clock reads now through this on each call, so ids follow the fixture's fixed time: the
    // first one for a loss is LOSS1700000000000000.
    RecordIdClock ids{[this] { return now; }};
    void SetUp() override { AppLanguage::select("pt"); }
    void TearDown() override { AppLanguage::select("pt"); }

    // Folds the outcomes of a save into one string: the first field problem, the word
    // "unconfirmed" when there is neither record nor problem, the message of a thrown refusal, or
    // an empty string when the loss was saved.
    std::string refusalOf(const WhiteLossForm& form) {
        try {
            const WhiteLossSave save = saveWhiteLoss(form, nullptr, ids);
            if (!save.record) return save.problems.empty() ? "unconfirmed" : save.problems.begin()->second;
        } catch (const core::FormatException& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(WhiteCarry, ANewLossStartsIn2025AndIsBuiltAnew) {
    const WhiteLossForm fresh = whiteLossForm(nullptr);
    EXPECT_EQ(fresh.year, 2025);
    EXPECT_EQ(fresh.kind, "business_disaster");
    EXPECT_FALSE(fresh.fiveYear);
    const WhiteLossSave save = saveWhiteLoss(loss("business_disaster", 2024, true, "2024-05-10"), nullptr, ids);
    ASSERT_TRUE(save.record);
    // loss() sets a single confirmation, yet the record carries one flag for each statement it
    // covers. The basis disaster_asset is derived from the kind and the five-year term, and the
    // typed amounts become numbers.
    const core::Json expected = {
        {"id", "LOSS1700000000000000"}, {"year", 2024}, {"kind", "business_disaster"}, {"original_loss", 500000},
        {"previously_used", 100000}, {"white_return", true}, {"original_return_filed", true},
        {"continuous_returns_filed", true}, {"supporting_documents_confirmed", true}, {"five_year_extension", true},
        {"disaster_date", "2024-05-10"}, {"specified_disaster_confirmed", true},
        {"designation_reference", "令和6年政令"}, {"special_basis", "disaster_asset"}};
    EXPECT_EQ(save.record->dump(), expected.dump());

    core::Json edited = *save.record;
    // An unknown key planted in the old record shows that saving builds the record from the form
    // and doesn't patch the old one.
    edited["stale"] = true;
    WhiteLossForm again = whiteLossForm(&edited);
    EXPECT_TRUE(again.fiveYear);
    // The confirmation isn't taken over from the record, so each edit has to be confirmed again.
    EXPECT_FALSE(again.confirmed);
    again.fiveYear = false;
    again.confirmed = true;
    const core::Json plain = saveWhiteLoss(again, &edited, ids).record.value();
    // The clock has already given out this number, and a second call would end in 001. The equal
    // id therefore comes from the edited record.
    EXPECT_EQ(plain["id"], "LOSS1700000000000000");
    EXPECT_FALSE(plain.contains("stale"));
    EXPECT_FALSE(plain.contains("disaster_date"));
    EXPECT_FALSE(plain.contains("special_basis"));
}

TEST_F(WhiteCarry, TheTenPercentBoxCountsOnlyWhileShown) {
    WhiteLossForm form = loss("variable_income", 2024, true, "2024-05-10");
    EXPECT_TRUE(whiteLossTenPercentShown(form));
    form.tenPercent = true;
    const core::Json ticked = whiteLossRecord(form, "L");
    EXPECT_EQ(ticked["special_basis"], "ten_percent");
    EXPECT_EQ(ticked["ten_percent_test_confirmed"], true);
    // Year 2023 or a casualty hides the box: its tick no longer counts.
    form.year = 2023;
    form.texts["disaster_date"] = "2023-05-10";
    EXPECT_FALSE(whiteLossTenPercentShown(form));
    EXPECT_FALSE(whiteLossRecord(form, "L").contains("ten_percent_test_confirmed"));
    form.kind = "casualty";
    form.year = 2024;
    const core::Json casualty = whiteLossRecord(form, "L");
    EXPECT_EQ(casualty["special_basis"], "casualty");
    EXPECT_FALSE(casualty.contains("ten_percent_test_confirmed"));
    // Back where it shows, the box kept its tick.
    form.kind = "business_disaster";
    // The tick wins over the disaster_asset basis this kind has without it. The date still says
    // 2023 while the year is 2024: whiteLossRecord lets that pass, whereas saveWhiteLoss refuses
    // such a pair.
    EXPECT_EQ(whiteLossRecord(form, "L")["special_basis"], "ten_percent");
}

TEST_F(WhiteCarry, RulesOfOneLoss) {
    const std::string period =
        "O prazo de cinco anos exige desastre designado como特定非常災害 a partir de 01/04/2023, data do sinistro no "
        "ano da perda e referência documental.";
    WhiteLossForm tooMuch = loss("casualty", 2025);
    tooMuch.texts["previously_used"] = "500001";
    WhiteLossForm blank = loss("casualty", 2025);
    blank.texts["original_loss"] = "";
    WhiteLossForm tenPercent = loss("variable_income", 2025, true, "2025-01-10");
    tenPercent.tenPercent = true;
    WhiteLossForm unconfirmed = loss("casualty", 2025);
    unconfirmed.confirmed = false;
    // The limits are tested one step apart: 500,001 used of 500,000, and a disaster on 31 March
    // 2023 (refused) against 1 April 2023 (taken). The last case has a date late enough, but
    // outside the year of the loss.
    const std::vector<std::pair<WhiteLossForm, std::string>> cases = {
        {tooMuch, "O valor já compensado supera o prejuízo original."},
        {blank, "Informe ienes inteiros"},
        {unconfirmed, "unconfirmed"},
        {loss("variable_income", 2024, true, "2024-05-10"),
         "Base do prazo especial incompatível. Renda variável só com o teste de10% (anos2024/2025 do付表(三))."},
        {tenPercent, ""},
        {loss("business_disaster", 2023, true, "2023-03-31"), period},
        {loss("business_disaster", 2023, true, "2023-04-01"), ""},
        {loss("business_disaster", 2024, true, "2023-05-10"), period},
    };
    for (std::size_t at = 0; at < cases.size(); ++at) EXPECT_EQ(refusalOf(cases[at].first), cases[at].second) << at;
}

TEST_F(WhiteCarry, TheListRowsAndTheWholeListCheck) {
    const core::Json casualty = whiteLossRecord(loss("casualty", 2024, true, "2024-05-10"), "L1");
    EXPECT_EQ(whiteLossRowTitle(casualty), "2024 · Sinistro pessoal (雑損失) · 5 anos");
    core::Json big = casualty;
    big["original_loss"] = 1234567;
    EXPECT_EQ(whiteLossRowSubtitle(big), "¥ 1.234.567 / já utilizado ¥ 100.000");
    AppLanguage::select("ja");
    // The same record gives another title after the switch, so the texts are made when asked for
    // and not stored in it.
    EXPECT_EQ(whiteLossRowTitle(casualty), "2024 · 雑損失 · ５年");
    AppLanguage::select("pt");
    // The era year is the calendar year less 2018: 2023 gives 5.
    EXPECT_EQ(whiteLossYearLabel(2023), "2023 / 令和5");

    const core::Json first = whiteLossRecord(loss("variable_income", 2024), "L1");
    // Only the id differs from the first record. Each could be saved alone; together they are
    // refused, because kind and year decide what counts as a duplicate.
    const core::Json second = whiteLossRecord(loss("variable_income", 2024), "L2");
    EXPECT_EQ(saveWhiteCarry(core::Json::object(), {first}), (core::Json{{"carryforward", {first}}}));
    // An emptied list is still written, as an empty array under its key.
    EXPECT_EQ(saveWhiteCarry(core::Json::object(), {}), (core::Json{{"carryforward", core::Json::array()}}));
    try {
        saveWhiteCarry(core::Json::object(), {first, second});
        ADD_FAILURE() << "two lines of one kind and year were taken";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "Some as perdas da mesma categoria e ano numa única linha da declaração anterior.");
    }
}

} // namespace
} // namespace app
