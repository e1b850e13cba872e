/*
 * Checks the two halves of yen entry: the formatters that filter text while it is typed, and the
 * reader that turns the finished text into a 64-bit amount. The filter lets doubtful separators
 * through, so that the reader can tell decimals from thousands and name the problem. Both halves
 * are tested with tables of cases, each run under its own trace name.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/shell/text_editing.h"
#include "core/text.h"

using app::AmountOverflow;
using app::EditingValue;
using app::YenReading;
using Problem = app::YenReading::Problem;

namespace {

std::u16string u(const std::string& s) { return core::toUtf16(s); }
std::string s8(const std::u16string& s) { return core::fromUtf16(s); }

EditingValue typed(const std::string& text) { return EditingValue::atEnd(u(text)); }

} // namespace

// The limit counts digits and the sign but not separators. Past it, keepPrevious restores the text
// before the edit, while cut keeps what fits.
TEST(AmountInput, KeepsDigitsAndSeparatorsWithinTheLimit) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::size_t maxChars;
        bool allowSign;
        AmountOverflow overflow;
        std::string shown;
    };
    const std::string twelve = "123456789012";
    // With a limit of 12, cutting 1,234,567,890,123 leaves 1,234,567,890,12: the separators stay
    // where they were typed and are not regrouped. A field that is already full keeps its old text
    // even under cut; otherwise a 9 typed in front would push out the last digit.
    const std::vector<Case> cases = {
        {"letters and blanks dropped", "", "12a 00", 12, false, AmountOverflow::keepPrevious, "1200"},
        {"yen signs dropped", "", "¥ 1,234", 12, false, AmountOverflow::cut, "1,234"},
        {"full-width yen and backslash dropped", "", "￥\\5", 12, false, AmountOverflow::cut, "5"},
        {"full-width digits and comma", "", "１２，０００", 12, false, AmountOverflow::keepPrevious, "12,000"},
        {"ideographic separators", "", "1、500。00", 12, false, AmountOverflow::cut, "1,500.00"},
        {"decimal part kept for the check", "1.500", "1.500,00", 12, false, AmountOverflow::keepPrevious,
         "1.500,00"},
        {"separators do not count", "", "10,000,000,000", 11, false, AmountOverflow::cut, "10,000,000,000"},
        {"minus dropped when unsigned", "", "-45", 13, false, AmountOverflow::cut, "45"},
        {"minus kept when signed", "", "-45", 13, true, AmountOverflow::cut, "-45"},
        {"one digit too many refused", twelve, twelve + "3", 12, false, AmountOverflow::keepPrevious, twelve},
        {"a too long paste refused", "", "1234567890123", 12, false, AmountOverflow::keepPrevious, ""},
        {"a full field ignores typing", twelve, "9" + twelve, 12, false, AmountOverflow::cut, twelve},
        {"a too long paste cut", "", "¥ 1,234,567,890,123", 12, false, AmountOverflow::cut, "1,234,567,890,12"},
        {"the sign counts", "", "-1234567890123", 13, true, AmountOverflow::cut, "-123456789012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the whole list that numberFormatters returns, not the amount formatter alone.
        const app::Formatters formatters =
            app::numberFormatters({std::make_shared<app::AmountInputFormatter>(c.maxChars, c.allowSign, c.overflow)});
        const EditingValue shown = app::applyFormatters(formatters, typed(c.before), typed(c.after));
        EXPECT_EQ(s8(shown.text), c.shown);
        EXPECT_EQ(shown.selectionExtent, static_cast<int>(shown.text.size())) << "the caret stays at the end";
    }

    EditingValue composing = typed("12ａ");
    // The range counts UTF-16 units and its end is exclusive, so 2 to 3 covers just the full-width
    // letter, which would be dropped if it were not being composed.
    composing.composingStart = 2;
    composing.composingEnd = 3;
    const app::Formatters formatters =
        app::numberFormatters({std::make_shared<app::AmountInputFormatter>(12, false, AmountOverflow::cut)});
    EXPECT_EQ(app::applyFormatters(formatters, typed("12"), composing), composing)
        << "nothing is filtered while the input method composes";
}

TEST(AmountInput, ReadsThousandsAndRefusesDecimals) {
    app::AppLanguage::select("pt");
    // Taken from numeric_limits because 9223372036854775808, without its minus, does not fit a
    // signed 64-bit literal.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::int64_t value;
        Problem problem;
    };
    // A separator followed by exactly three digits groups thousands, so "1.500" is 1500 while
    // "12.5" has decimals. "0,500" also counts as decimals, since no group of thousands starts
    // with a lone zero, and so does "1.500,000", where the second sign differs from the first.
    // "12345.678" fails on its separators because the first group is too long. The lowest 64-bit
    // value is accepted, but the same digits without the minus overflow and are invalid.
    const std::vector<Case> cases = {
        {"0", 0, Problem::none},
        {"000120", 120, Problem::none},
        {"1.500", 1500, Problem::none},
        {"12,000", 12000, Problem::none},
        {"1.500.000", 1'500'000, Problem::none},
        {"10,000,000,000", 10'000'000'000, Problem::none},
        {"-999,999", -999'999, Problem::none},
        {"-9223372036854775808", lowest, Problem::none},
        {"1.500,00", 0, Problem::decimals},
        {"1,500.00", 0, Problem::decimals},
        {"1500,00", 0, Problem::decimals},
        {"12.5", 0, Problem::decimals},
        {"0,500", 0, Problem::decimals},
        {",50", 0, Problem::decimals},
        {"1.500,000", 0, Problem::decimals},
        {"1.50.0", 0, Problem::separators},
        {"1500,", 0, Problem::separators},
        {"12345.678", 0, Problem::separators},
        {"1.000,000.5", 0, Problem::separators},
        {"", 0, Problem::empty},
        {"-", 0, Problem::invalid},
        {"12-3", 0, Problem::invalid},
        {"9223372036854775808", 0, Problem::invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const YenReading reading = app::readWholeYen(c.text);
        EXPECT_EQ(reading.problem, c.problem);
        // The value is 0 whenever there is a problem, so callers must look at the problem before
        // using it: "0" gives the same value with none.
        EXPECT_EQ(reading.value, c.value);
    }
    EXPECT_EQ(app::yenFormatProblem(app::readWholeYen("1.500,00")).value_or(""),
              "Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500).");
    EXPECT_EQ(app::yenFormatProblem(app::readWholeYen("1.50.0")).value_or(""),
              "Confira o valor: use só algarismos, com ponto ou vírgula a cada três (ex.: 1.500.000).");
    // Empty text and a lone minus have a problem but no format message, so a caller cannot take a
    // missing message to mean that an amount was read.
    EXPECT_FALSE(app::yenFormatProblem(app::readWholeYen("")));
    EXPECT_FALSE(app::yenFormatProblem(app::readWholeYen("-")));
}
