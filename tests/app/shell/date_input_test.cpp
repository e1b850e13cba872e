/*
 * Checks how date, postal code and other fields choose their formatters by key, what those do to
 * typed text and the caret, and which example a date field shows. Formatters take the value before
 * and after an edit and return the one to show. Text still being composed by an input method
 * passes unchanged and is formatted once confirmed. Tests that change the language set it back to
 * Portuguese at their end.
 */
#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "core/text.h"

using app::EditingValue;

namespace {

std::u16string utf16(const std::string& s) { return core::toUtf16(s); }
std::string utf8(const std::u16string& s) { return core::fromUtf16(s); }

EditingValue typedText(const std::string& text) { return EditingValue::atEnd(utf16(text)); }

EditingValue fullDate(const EditingValue& oldValue, const EditingValue& newValue, bool monthOnly = false) {
    return app::DateHyphenInputFormatter(monthOnly).formatEditUpdate(oldValue, newValue);
}

} // namespace

TEST(ImeDigits, FullWidthAndDashesBecomeAscii) {
    EXPECT_EQ(utf8(app::normalizeImeDigits(utf16("２０２６ー０１－０５．"))), "2026-01-05.");
    // Eight look-alike dashes, the half-width long vowel mark among them, all become the ASCII
    // hyphen; letters and kanji stay as they are.
    EXPECT_EQ(utf8(app::normalizeImeDigits(utf16("1−2‐3‑4–5—6―7ｰ8"))), "1-2-3-4-5-6-7-8");
    EXPECT_EQ(utf8(app::normalizeImeDigits(utf16("abc日本"))), "abc日本");
}

TEST(DateFormatter, ComposingTextIsLeftAlone) {
    EditingValue composing = typedText("２０２６０１０５");
    composing.composingStart = 0;
    // Each full-width digit is one UTF-16 unit, so 0 to 8 marks the whole text as being composed.
    composing.composingEnd = 8;
    EXPECT_EQ(fullDate({}, composing), composing);
    app::ImeSafeFormatter ime;
    EXPECT_EQ(ime.formatEditUpdate({}, composing), composing);
    // Once confirmed, the same digits become a date.
    EXPECT_EQ(utf8(fullDate({}, typedText("２０２６０１０５")).text), "2026-01-05");
}

TEST(DateFormatter, TypingAndPasting) {
    struct Case {
        const char* input;
        bool monthOnly;
        const char* shown;
    };
    // Only the digits count, and they are not padded: "2026/1/5" becomes 202615 and shows as
    // "2026-15". Digits past the eighth, or past the sixth for a month, are dropped. A hyphen
    // appears only once a digit follows it, so "2026" stays without one.
    const Case cases[] = {
        {"2026/1/5", false, "2026-15"},
        {"20260105999", false, "2026-01-05"},
        {"20260105", true, "2026-01"},
        {"2026", false, "2026"},
        {"20261", false, "2026-1"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const EditingValue out = fullDate({}, typedText(c.input), c.monthOnly);
        EXPECT_EQ(utf8(out.text), c.shown);
        EXPECT_EQ(out.selectionBase, static_cast<int>(out.text.size()));
        EXPECT_TRUE(out.selectionCollapsed());
    }
}

// Removing only a hyphen leaves the digits as they were, and the formatter would put it straight
// back, so the key would seem dead. The digit on the side of the deletion goes instead. Backspace
// at 8 turns 20260105 into 2026005, shown as "2026-00-5"; forward delete at 4 removes the fifth
// digit and gives 2026105, shown as "2026-10-5".
TEST(DateFormatter, DeletingAHyphenDeletesTheDigitBesideIt) {
    const EditingValue before = EditingValue::collapsed(utf16("2026-01-05"), 8);
    // Backspace right after the second hyphen.
    const EditingValue back = fullDate(before, EditingValue::collapsed(utf16("2026-0105"), 7));
    EXPECT_EQ(utf8(back.text), "2026-00-5");
    EXPECT_EQ(back.selectionBase, 6); // after the fifth digit
    // Forward delete just before the first hyphen.
    const EditingValue forward =
        fullDate(EditingValue::collapsed(utf16("2026-01-05"), 4), EditingValue::collapsed(utf16("202601-05"), 4));
    EXPECT_EQ(utf8(forward.text), "2026-10-5");
    // A forward delete leaves the caret where it was, before the hyphen.
    EXPECT_EQ(forward.selectionBase, 4);
}

TEST(PostalCodeFormatter, DigitsHyphenAndCaretAtTheEnd) {
    const app::Formatters formatters = *app::fieldFormatters("postal_code", false);
    struct Case {
        const char* input;
        const char* shown;
    };
    for (const Case& c : {Case{"1000001", "100-0001"}, Case{"１２", "12"}, Case{"10000012", "100-0001"},
                          Case{"100ー0001", "100-0001"}, Case{"123", "123"}}) {
        SCOPED_TRACE(c.input);
        // The caret is put at 1 on purpose, to show that the formatter moves it to the end
        // whatever its place was.
        const EditingValue out = app::applyFormatters(formatters, {}, EditingValue::collapsed(utf16(c.input), 1));
        EXPECT_EQ(utf8(out.text), c.shown);
        EXPECT_EQ(out.selectionBase, static_cast<int>(out.text.size()));
    }
}

TEST(FieldFormatters, ChosenByKey) {
    using Kind = app::TextInputFormatter::Kind;
    auto office = app::fieldFormatters("office_code", true);
    ASSERT_TRUE(office);
    ASSERT_EQ(office->size(), 1u);
    // Its one formatter handles input method text and adds no date or number rules.
    EXPECT_EQ(office->front()->kind(), Kind::imeSafe);
    EXPECT_FALSE(app::fieldFormatters("name", false));
    auto acquired = app::fieldFormatters("acquired", false);
    ASSERT_TRUE(acquired);
    EXPECT_EQ(acquired->front()->kind(), Kind::dateHyphen);
    // The cast relies on the kind checked just before it; the formatter's type is known only
    // through kind().
    EXPECT_FALSE(static_cast<const app::DateHyphenInputFormatter&>(*acquired->front()).monthOnly());
    EXPECT_TRUE(static_cast<const app::DateHyphenInputFormatter&>(*app::dateFormatters("contract_to")->front()).monthOnly());
    EXPECT_TRUE(app::isDateKey("payment_date"));
    // Containing "date" is not enough to make a key a date key.
    EXPECT_FALSE(app::isDateKey("_dates"));
    EXPECT_FALSE(app::dateFormatters("amount"));
}

TEST(DateDecoration, ExamplesByKeyAndLanguage) {
    // Starts from an empty decoration, so a hint can only come from the key; a key that is not a
    // date gives none.
    const auto hintOf = [](std::string_view key) { return app::dateDecoration(key, {}).hint; };
    app::AppLanguage::select("pt");
    EXPECT_EQ(hintOf("contract_from"), "Ex.: 2026-01");
    EXPECT_EQ(hintOf("birth_at_contract"), "Ex.: 1980-05-01");
    EXPECT_EQ(hintOf("filing_date"), "Ex.: 2027-02-16");
    EXPECT_EQ(hintOf("sale_date"), "Ex.: 2026-01-01");
    EXPECT_EQ(hintOf("amount"), std::nullopt);
    app::AppLanguage::select("ja");
    // The example is built at each call, so it follows the language selected at that moment.
    EXPECT_EQ(hintOf("activity_to"), "例：2026-12-31");
    app::AppLanguage::select("pt");
}

TEST(DateDecoration, AnExampleFloatsTheLabelAndOtherKeysKeepTheirDecoration) {
    app::AppLanguage::select("pt");
    const app::FieldDecoration own{"Digite o valor", false};
    EXPECT_EQ(app::dateDecoration("amount", own), own);
    // For a date key the example replaces the field's own hint and the label floats, so both can
    // be read at once.
    EXPECT_EQ(app::dateDecoration("sale_date", own), (app::FieldDecoration{"Ex.: 2026-01-01", true}));
    EXPECT_EQ(app::exampleDecoration({}, "2026-01"), (app::FieldDecoration{"Ex.: 2026-01", true}));
}

// The example is one text with the date in its place, read in each language
// from the tables.
TEST(DateDecoration, TheExampleReadsInEveryLanguage) {
    struct Case {
        const char* language;
        const char* hint;
    };
    // Japanese and Chinese share the same text here, so these two cases cannot tell one table from
    // the other.
    const Case cases[] = {{"pt", "Ex.: 2026-01"},  {"ja", "例：2026-01"},     {"en", "E.g.: 2026-01"},
                          {"es", "Ej.: 2026-01"},  {"vi", "Ví dụ: 2026-01"}, {"zh", "例：2026-01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        app::AppLanguage::select(c.language);
        EXPECT_EQ(app::exampleDecoration({}, "2026-01").hint, c.hint);
    }
    app::AppLanguage::select("pt");
}
