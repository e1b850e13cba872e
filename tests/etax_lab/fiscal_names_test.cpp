/*
 * Checks which characters a fiscal name may hold and the exact wording of a refusal. refusalOf
 * turns a call into text, either testing::accepted or the message of the exception, so the tests
 * compare plain strings and notAdmitted builds the expected one. The validator is also registered
 * by name, which lets a case file run it with its own input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "etax_lab/fiscal_names.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

std::string utf8(char32_t c) {
    std::string out;
    core::appendUtf8(out, c);
    return out;
}

// The hex digits are compared as text: upper case, without leading zeros, so a tab is "9" and
// U+0500 is "500".
std::string notAdmitted(const std::string& label, const std::string& hex) {
    return label + " contém caractere não admitido pelo esquema fiscal (U+" + hex +
           "). O nome original será preservado; confira a forma fiscal sem abreviação automática.";
}

TEST(FiscalNameTest, AdmitsNamesOfTheSchemaBlocks) {
    for (const std::string name : {"山田 太郎", "ヤマダ タロウ", "YAMADA Taro", "Ｙａｍａｄａ", "Müller", "Ⅰ世",
                                   "やまだ〜", "Ωμέγα", "Иван", "株式会社①", "\xC2\xA0X", "~ !"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(refusalOf([&] { validateFiscalName(Json(name)); }), testing::accepted);
    }
    EXPECT_EQ(refusalOf([] { validateFiscalName(Json(utf8(0x2160))); }), testing::accepted);
    // U+FF65 and U+FFA0 sit directly beside the refused halfwidth katakana: U+FF66 is refused
    // below, so both edges of that gap are pinned.
    EXPECT_EQ(refusalOf([] { validateFiscalName(Json(utf8(0xFFA0) + utf8(0xFFEF) + utf8(0xFF65))); }),
              testing::accepted);
}

TEST(FiscalNameTest, NamesTheFirstCodePointOutsideTheBlocks) {
    struct Case {
        std::string name;
        std::string hex;
    };
    // The last row holds two refused characters and expects the first, U+0500. The surrogate pair
    // gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    const std::vector<Case> cases{
        {"ﾔﾏﾀﾞ", "FF94"},
        {"ヤマダ" + utf8(0xFF66), "FF66"},
        {"Taro\xED\xA0\xBD", "D83D"},           // high surrogate left unpaired at the end
        {"\xED\xA0\xBD\xED\xB8\x80", "1F600"},  // the two halves of a pair form one code point
        {"Taro " + utf8(0x1F600), "1F600"},
        {"Sol " + utf8(0x2600), "2600"},
        {"a\tb", "9"},
        {"a" + utf8(0x7F), "7F"},
        {utf8(0x9F), "9F"},
        {utf8(0x2580), "2580"},
        {utf8(0x3400), "3400"},
        {utf8(0x0500) + utf8(0x2600), "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(refusalOf([&] { validateFiscalName(Json(c.name)); }), notAdmitted("Nome fiscal", c.hex));
    }
    EXPECT_EQ(refusalOf([] { validateFiscalName(Json("ﾔﾏﾀﾞ"), "フリガナ"); }), notAdmitted("フリガナ", "FF94"));
}

TEST(FiscalNameTest, RefusesAbsentNamesWithTheLabel) {
    // A value that is not a text counts as absent, and so does one made of blanks, the ideographic
    // space U+3000 included.
    for (const Json& value : {Json(), Json(12), Json(""), Json("   "), Json(utf8(0x3000))}) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(refusalOf([&] { validateFiscalName(value); }), "Nome fiscal não informado.");
    }
    EXPECT_EQ(refusalOf([] { validateFiscalName(Json(), "フリガナ"); }), "フリガナ não informado.");
}

TOLVEK_REGISTER_CASE("etax.validateFiscalName", [](const Json& input) {
    validateFiscalName(input);
    return Json(true);
});

} // namespace
} // namespace etax
