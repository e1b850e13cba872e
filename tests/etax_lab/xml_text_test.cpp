/*
 * Checks the small writers from which XML text is put together: escaping, elements with a value,
 * choices, checkboxes and references. Field values pass through the same escaping, so a character
 * XML forbids is refused there with the same message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "etax_lab/xml_text.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using testing::refusalOf;

const std::string forbidden = "invalid_xml_character: Caractere proibido pelo XML 1.0.";

// Encodes one code point, letting the tables name control and boundary characters by number.
std::string utf8XmlText(char32_t c) {
    std::string out;
    core::appendUtf8(out, c);
    return out;
}

TEST(EscapeXmlTest, EscapesMarkupOnceAndInOrder) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The text is escaped in one pass: an existing "&amp;" gains one more level, while the
    // entities just written are not escaped again. Carriage returns are written as references
    // because a parser would otherwise turn a literal CR LF into a single LF. The controls from
    // 0x7F to 0x9F are legal in XML 1.0 and pass unchanged.
    const std::vector<Case> cases{
        {"", ""},
        {"Tolvek & Filhos <ltda> \"x\" 'y'", "Tolvek &amp; Filhos &lt;ltda&gt; &quot;x&quot; &apos;y&apos;"},
        {"&amp;", "&amp;amp;"},
        {"a\r\nb\tc", "a&#13;&#10;b&#9;c"},
        {"山田 太郎", "山田 太郎"},
        {utf8XmlText(0x1F600), utf8XmlText(0x1F600)},
        {utf8XmlText(0x7F) + utf8XmlText(0x80) + utf8XmlText(0x9F), utf8XmlText(0x7F) + utf8XmlText(0x80) + utf8XmlText(0x9F)},
        {utf8XmlText(0xFFFD) + utf8XmlText(0xE000), utf8XmlText(0xFFFD) + utf8XmlText(0xE000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapeXml(c.text), c.escaped);
    }
}

TEST(EscapeXmlTest, RefusesCodePointsXmlForbids) {
    // The explicit length keeps the NUL, at which a plain literal would stop. The split literal
    // keeps the letter a from being read as part of the hex escape. Broken UTF-8 gets the same
    // refusal as a forbidden character.
    const std::vector<std::string> texts{
        std::string("a\0b", 3),
        "a" + utf8XmlText(0x08),
        utf8XmlText(0x0B),
        utf8XmlText(0x0C),
        utf8XmlText(0x1F) + "&",
        utf8XmlText(0xFFFE),
        utf8XmlText(0xFFFF),
        "ab\xED\xA0\xBD",      // a high surrogate alone at the end
        "\xED\xB8\x80" "a",    // a low surrogate alone
        "\xC3",                // a cut sequence
    };
    for (const auto& text : texts) {
        // Shown in hex because these texts cannot be printed.
        SCOPED_TRACE(core::toHex(text));
        EXPECT_EQ(refusalOf([&] { escapeXml(text); }), forbidden);
    }
}

TEST(XmlFieldTest, WritesOneElementPerValue) {
    // An empty value still gives a start and an end tag, not a self-closing element.
    EXPECT_EQ(field("ABB00080", ""), "<ABB00080></ABB00080>");
    EXPECT_EQ(field("ABB00080", "A&B"), "<ABB00080>A&amp;B</ABB00080>");
    EXPECT_EQ(field("gen:era", std::string("5")), "<gen:era>5</gen:era>");
    EXPECT_EQ(field("AIG00020", std::int64_t{-1500}), "<AIG00020>-1500</AIG00020>");
    EXPECT_EQ(field("AIG00020", 0), "<AIG00020>0</AIG00020>");
    // Fifteen digits, written without grouping or exponent.
    EXPECT_EQ(field("AIG00020", std::int64_t{999999999999999}), "<AIG00020>999999999999999</AIG00020>");
    EXPECT_EQ(refusalOf([] { field("ABB00080", "\x01"); }), forbidden);
}

TEST(XmlChoiceTest, ChoiceAndCheckboxShapes) {
    EXPECT_EQ(choiceField("ABY00133", 1), "<ABY00133><kubun_CD>1</kubun_CD></ABY00133>");
    EXPECT_EQ(choiceField("ABY00133", 12), "<ABY00133><kubun_CD>12</kubun_CD></ABY00133>");
    // A ticked box has the same form as choice 1.
    EXPECT_EQ(checkbox("ABY00270"), "<ABY00270><kubun_CD>1</kubun_CD></ABY00270>");
}

} // namespace
} // namespace etax

namespace etax {
namespace {

TEST(IdrefTest, ReferencesAndTheirTargets) {
    EXPECT_EQ(idref("ABO00010", "NENBUN"), "<ABO00010 IDREF=\"NENBUN\"/>");
    const std::string header = "<NOZEISHA_NM_KN ID=\"NOZEISHA_NM_KN\">x</NOZEISHA_NM_KN>";
    EXPECT_TRUE(hasId(header, "NOZEISHA_NM_KN"));
    // The whole id has to match, so the start of a longer one is not enough.
    EXPECT_FALSE(hasId(header, "NOZEISHA_NM"));
    // A reference is not a definition: IDREF must not be taken for ID.
    EXPECT_FALSE(hasId("<ABM00010 IDREF=\"NENBUN\"/>", "NENBUN"));
}

} // namespace
} // namespace etax
