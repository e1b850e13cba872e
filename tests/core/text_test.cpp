#include <gtest/gtest.h>

#include "core/text.h"

TEST(Text, Utf16LengthAndCutting) {
    const std::string face = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    EXPECT_EQ(core::utf16Length("abc"), 3u);
    EXPECT_EQ(core::utf16Length("日本"), 2u);
    EXPECT_EQ(core::utf16Length("a" + face), 3u);
    EXPECT_EQ(core::cutUtf16("a" + face + "b", 2), "a"); // never splits the pair
    EXPECT_EQ(core::cutUtf16("a" + face + "b", 3), "a" + face);
    EXPECT_EQ(core::cutUtf16("日本語", 2), "日本");
    EXPECT_EQ(core::fromUtf16(core::toUtf16("x" + face + "語")), "x" + face + "語");
    EXPECT_EQ(core::fromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, TrimRemovesUnicodeSpaceOnly) {
    EXPECT_EQ(core::trim("\u3000 \t名前\u00A0\n"), "名前");
    EXPECT_EQ(core::trim("  a b  "), "a b");
    EXPECT_EQ(core::trim("\u200B"), "\u200B"); // zero-width space is not white space
    EXPECT_EQ(core::trimLeft("  x "), "x ");
    EXPECT_EQ(core::trimRight("  x "), "  x");
    EXPECT_EQ(core::trim(" \u2003 "), "");
}

TEST(Text, UnicodeCaseMapping) {
    EXPECT_EQ(core::toLowerUnicode("ÁGUA Ç ΣΑ"), "água ç σα");
    EXPECT_EQ(core::toUpperUnicode("straße"), "STRASSE");
    EXPECT_EQ(core::toLowerUnicode("ＡＢＣ"), "ａｂｃ");
}

TEST(Text, Utf8Validation) {
    EXPECT_TRUE(core::isValidUtf8("plain ação 日本 \xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE3\x81", "\xFF", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core::isValidUtf8(bad));
    }
}

TEST(Text, Utf8ValidationSeesEveryByteOfALongText) {
    // ASCII is skipped a word at a time: a bad or a good sequence at each
    // place around the word's edges, and one cut off at the very end.
    const std::string ascii(20, 'a');
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        SCOPED_TRACE(at);
        for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xFF", "\x80"}) {
            EXPECT_FALSE(core::isValidUtf8(ascii.substr(0, at) + bad + ascii.substr(at)));
        }
        EXPECT_TRUE(core::isValidUtf8(ascii.substr(0, at) + "\xE6\x97\xA5" + ascii.substr(at)));
        EXPECT_FALSE(core::isValidUtf8(ascii.substr(0, at) + "\xE6\x97"));
    }
}
