/*
 * Follows an amount from keystroke to balance: formatters limit what may be typed or pasted,
 * typedAmount turns the text into a number or nothing, and two fill functions complete the balance
 * inputs. The formatters let through some texts that are no number, such as two minus signs, so
 * the reading step has to refuse them. amountFieldProblem tells such a text from one that is
 * merely unfinished.
 */
#include "app/reports/preparation_inputs.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PreparationAmountTest, TypingKeepsDigitsAndAMinusOnlyWhereAllowed) {
    struct Case {
        std::u16string before, typed;
        bool allowNegative;
        std::u16string shown;
    };
    // Twelve characters is the limit and the minus counts towards it, so a negative amount holds
    // at most eleven digits.
    const Case cases[] = {
        {u"", u"-", true, u"-"},
        {u"-", u"--", true, u"--"},          // kept as typed, refused when read (below)
        {u"12", u"12-", true, u"12-"},
        {u"", u"-", false, u""},
        {u"12", u"12a", false, u"12"},
        {u"123456789012", u"1234567890123", false, u"123456789012"}, // a thirteenth sign
        {u"-12345678901", u"-123456789012", true, u"-12345678901"},
        {u"12345678901", u"123456789012", false, u"123456789012"},
    };
    for (const auto& c : cases) {
        const EditingValue shown = applyFormatters(preparationAmountFormatters(c.allowNegative),
                                                   EditingValue::atEnd(c.before), EditingValue::atEnd(c.typed));
        EXPECT_EQ(shown.text, c.shown) << std::string(c.typed.begin(), c.typed.end());
    }
}

TEST(PreparationAmountTest, TypedTextIsPendingUntilItIsANumber) {
    EXPECT_EQ(typedAmount(""), std::nullopt);
    EXPECT_EQ(typedAmount("-"), std::nullopt);
    EXPECT_EQ(typedAmount("0"), 0);
    EXPECT_EQ(typedAmount("-1500"), -1500);
    EXPECT_EQ(typedAmount("999999999999"), 999'999'999'999);
    // The forms a paste brings, and those that stay pending with a message.
    EXPECT_EQ(typedAmount("1.500.000"), 1'500'000);
    EXPECT_EQ(typedAmount("-12,000"), -12'000);
    // A dot or comma is read as a thousands separator when groups of three digits follow, as in
    // 1.500.000. 12.5 and 1.50.0 break that grouping, and 1.500,00 mixes both signs.
    for (const char* refused : {"12.5", "1.500,00", "1.50.0", "--", "12-"}) {
        EXPECT_EQ(typedAmount(refused), std::nullopt) << refused;
        EXPECT_TRUE(amountFieldProblem(refused)) << refused;
    }
    EXPECT_FALSE(amountFieldProblem("1.500"));
    // A lone minus has no value yet but is no problem either, since it may be the start of a
    // negative amount.
    EXPECT_FALSE(amountFieldProblem("-"));
}

TEST(PreparationAmountTest, PastedSeparatorsAndFullWidthDigitsAreKept) {
    const Formatters formatters = preparationAmountFormatters(false);
    for (const auto& [pasted, shown] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"¥ 12,345,678", u"12,345,678"}, {u"1.500.000", u"1.500.000"}, {u"１２３", u"123"}}) {
        EXPECT_EQ(applyFormatters(formatters, EditingValue::atEnd(u""), EditingValue::atEnd(pasted)).text, shown);
    }
}

TEST(PreparationBalanceTest, RegisterFillReplacesAssetAccountsAndZerosFillOnlyBlanks) {
    const BlueInputs typed{{"asset.tools.opening", 5}, {"asset.cash.closing", 7}, {"liability.loans.opening", 9},
                           {"capital", -3}};
    // The register overwrites the tools opening, 5 with 100, and adds closings for tools and
    // vehicles. Vehicles are absent from the opening list, so no opening key is made for them.
    // Cash, loans and capital keep what was typed.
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
    // Of the three keys named, asset.cash.opening alone was missing, so exactly one entry is
    // added.
    EXPECT_EQ(zeros.size(), typed.size() + 1);
    // A field holding a text it could not take is not blank: it stays unset.
    const BlueInputs kept =
        blankBalancesConfirmed(typed, {"asset.cash.opening", "liability.loans.closing"}, {"asset.cash.opening"});
    EXPECT_FALSE(kept.contains("asset.cash.opening"));
    EXPECT_EQ(kept.at("liability.loans.closing"), 0);
}

} // namespace
} // namespace app
