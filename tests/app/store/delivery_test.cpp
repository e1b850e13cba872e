/*
 * Checks which delivery settings are accepted and how delivery figures are written for the user.
 * deliveryNumber turns a value into text with at most one decimal, and deliveryDetail builds the
 * line under an entry: the deductible share for an expense, the work facts for an income. Both
 * depend on the language chosen through AppLanguage::select, which stays in force after the call,
 * so each test of text selects its language before comparing.
 */
#include "app/store/delivery.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/i18n/app_language.h"

namespace app {
namespace {

TEST(DeliverySettingsTest, Validity) {
    struct Case {
        const char* json;
        bool valid;
    };
    // The percentage must be a JSON integer from 1 to 100 and the vehicle one of three lowercase
    // names. Unknown keys are allowed, and an array or null gives false instead of an exception.
    const std::vector<Case> cases = {
        {R"({"vehicle":"car","businessPercent":100})", true},
        {R"({"vehicle":"bicycle","businessPercent":1,"other":"kept"})", true},
        {R"({"vehicle":"motorcycle","businessPercent":50})", true},
        {R"({"vehicle":"car","businessPercent":0})", false},
        {R"({"vehicle":"car","businessPercent":101})", false},
        {R"({"vehicle":"car","businessPercent":50.5})", false},
        {R"({"vehicle":"car","businessPercent":"50"})", false},
        {R"({"vehicle":"car"})", false},
        {R"({"vehicle":"truck","businessPercent":50})", false},
        {R"({"vehicle":"Car","businessPercent":50})", false},
        {R"({"businessPercent":50})", false},
        {R"([{"vehicle":"car","businessPercent":50}])", false},
        {R"(null)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(DeliverySettings::valid(core::Json::parse(c.json)), c.valid);
    }
}

TEST(DeliveryNumberTest, OneDecimalHalvesUpAndTheLanguagesPoint) {
    struct Case {
        double value;
        const char* portuguese;
        const char* english;
    };
    // 75/60 is 1.25, a tie that binary holds exactly, and goes up to 1.3; 61/60 is about 1.017 and
    // becomes 1. A zero decimal is dropped along with its point.
    const std::vector<Case> cases = {
        {123.5, "123,5", "123.5"}, {1.5, "1,5", "1.5"},  {60.0, "60", "60"},
        {61.0 / 60.0, "1", "1"},   {75.0 / 60.0, "1,3", "1.3"}, {0.04, "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        AppLanguage::select("pt");
        EXPECT_EQ(deliveryNumber(c.value), c.portuguese);
        AppLanguage::select("en");
        EXPECT_EQ(deliveryNumber(c.value), c.english);
        // Japanese shares the English point, and Spanish below shares the Portuguese comma.
        AppLanguage::select("ja");
        EXPECT_EQ(deliveryNumber(c.value), c.english);
        AppLanguage::select("es");
        EXPECT_EQ(deliveryNumber(c.value), c.portuguese);
    }
    // Puts Portuguese back, so that the last language of the loop does not carry over into later
    // tests.
    AppLanguage::select("pt");
}

// Records hold amounts of any size: the deductible part is the exact share,
// truncated toward zero, even where amount × percent passes 64 bits.
TEST(DeliveryDetailTest, TheDeductiblePartOfAHugeAmountIsExact) {
    AppLanguage::select("pt");
    struct Case {
        std::int64_t amount, percent;
        const char* shown;
    };
    // In the first row amount × 50 is about 2.0e19, past the 64-bit limit of about 9.2e18, and the
    // exact half ends in .5, which is cut. In the last row the exact share ends in .01 and is cut
    // toward zero, so the negative amount does not grow to …001.
    const Case cases[] = {
        {400'000'000'000'000'001, 50, "Uso profissional 50% · dedutível ¥ 200.000.000.000.000.000"},
        {std::numeric_limits<std::int64_t>::max(), 100,
         "Uso profissional 100% · dedutível ¥ 9.223.372.036.854.775.807"},
        {-400'000'000'000'000'001, 1, "Uso profissional 1% · dedutível −¥ 4.000.000.000.000.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Entry expense;
        expense.amount = c.amount;
        expense.businessPercent = c.percent;
        EXPECT_EQ(deliveryDetail(expense), c.shown);
    }
}

TEST(DeliveryDetailTest, ExpenseShareAndIncomeFacts) {
    AppLanguage::select("pt");
    Entry expense;
    expense.amount = 10'001;
    // With no percentage set, an expense has no detail at all, not an empty text.
    EXPECT_EQ(deliveryDetail(expense), std::nullopt);
    // 10,001 × 33 / 100 is 3,300.33, shown as 3.300 with the Portuguese thousands point.
    expense.businessPercent = 33;
    EXPECT_EQ(deliveryDetail(expense), "Uso profissional 33% · dedutível ¥ 3.300");

    Entry income;
    income.isIncome = true;
    income.businessPercent = 50; // not shown on an income
    EXPECT_EQ(deliveryDetail(income), std::nullopt);
    // Distance is kept in tenths and time in minutes: 1235 becomes 123,5 km and 90 becomes 1,5 h.
    // The platform and the odometer set below do not appear in the text.
    income.deliveries = 12;
    income.distanceTenths = 1235;
    income.workMinutes = 90;
    income.platform = "Loja";
    income.odometerEndTenths = 99;
    EXPECT_EQ(deliveryDetail(income), "Entregas: 12 · 123,5 km · 1,5 h");
    AppLanguage::select("ja");
    // Looks only for the figures, so the Japanese wording around them can change without failing
    // this test.
    EXPECT_EQ(deliveryDetail(income).value_or("").find("123.5 km · 1.5 h") != std::string::npos, true);
    AppLanguage::select("pt");
    // An absent fact takes its separator with it, leaving "60 km" alone for 600 tenths.
    income.deliveries.reset();
    income.workMinutes.reset();
    income.distanceTenths = 600;
    EXPECT_EQ(deliveryDetail(income), "60 km");
}

} // namespace
} // namespace app
