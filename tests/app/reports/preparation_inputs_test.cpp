#include "app/reports/preparation_inputs.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PreparationAmountTest, TypingKeepsDigitsAndOneLeadingMinusOnlyWhereAllowed) {
    struct Case {
        std::u16string before, typed;
        bool allowNegative;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"", u"-", true, u"-"},
        {u"-", u"--", true, u"-"},           // a second minus
        {u"12", u"12-", true, u"12"},        // a minus after a digit
        {u"", u"-", false, u""},
        {u"12", u"12a", false, u"12"},
        {u"123456789012", u"1234567890123", false, u"123456789012"}, // a thirteenth sign
        {u"-12345678901", u"-123456789012", true, u"-12345678901"},
        {u"12345678901", u"123456789012", false, u"123456789012"},
    };
    for (const auto& c : cases) {
        const PreparationAmountFormatter formatter(c.allowNegative);
        const EditingValue shown = formatter.formatEditUpdate(EditingValue::atEnd(c.before), EditingValue::atEnd(c.typed));
        EXPECT_EQ(shown.text, c.shown) << std::string(c.typed.begin(), c.typed.end());
    }
}

TEST(PreparationAmountTest, TypedTextIsPendingUntilItIsANumber) {
    EXPECT_EQ(typedAmount(""), std::nullopt);
    EXPECT_EQ(typedAmount("-"), std::nullopt);
    EXPECT_EQ(typedAmount("0"), 0);
    EXPECT_EQ(typedAmount("-1500"), -1500);
    EXPECT_EQ(typedAmount("999999999999"), 999'999'999'999);
}

TEST(PreparationBalanceTest, RegisterFillReplacesAssetAccountsAndZerosFillOnlyBlanks) {
    const BlueInputs typed{{"asset.tools.opening", 5}, {"asset.cash.closing", 7}, {"liability.loans.opening", 9},
                           {"capital", -3}};
    const BlueInputs filled = filledFromAssetRegister(typed, {{"tools", 100}}, {{"tools", 80}, {"vehicles", 40}});
    EXPECT_EQ(filled, (BlueInputs{{"asset.tools.opening", 100},
                                  {"asset.tools.closing", 80},
                                  {"asset.vehicles.closing", 40},
                                  {"asset.cash.closing", 7},
                                  {"liability.loans.opening", 9},
                                  {"capital", -3}}));
    const BlueInputs zeros = blankBalancesConfirmed(typed, {"asset.cash.closing", "asset.cash.opening", "capital"});
    EXPECT_EQ(zeros.at("asset.cash.closing"), 7);
    EXPECT_EQ(zeros.at("asset.cash.opening"), 0);
    EXPECT_EQ(zeros.at("capital"), -3);
    EXPECT_EQ(zeros.size(), typed.size() + 1);
}

} // namespace
} // namespace app
