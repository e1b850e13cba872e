/*
 * Checks how the texts of one window receive keyboard mnemonics, which Qt marks with an ampersand
 * before the key. withMnemonics goes through a whole list, because a key given to one text is no
 * longer free for the others. The remaining tests read a key back, take the mark off, and choose
 * the marking style from the language code.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/shell/mnemonics.h"

namespace app {
namespace {

TEST(Mnemonics, EachTextOfAWindowTakesAKeyNoOtherHolds) {
    struct Case {
        const char* name;
        MnemonicStyle style;
        std::vector<std::string> texts;
        std::vector<std::string> marked;
    };
    // Descrição finds D held by Data and moves on to its e. "Conta de destino" finds C held and
    // prefers the start of its next word to the o of Conta. In the appended style a text without
    // Latin letters takes the first free letter from A on, and the bracket goes before a closing
    // colon or ellipsis.
    const std::vector<Case> cases{
        {"word starts first", MnemonicStyle::InText, {"Salvar", "Cancelar", "Data", "Descrição"},
         {"&Salvar", "&Cancelar", "&Data", "D&escrição"}},
        {"then a later word", MnemonicStyle::InText, {"Conta", "Conta de destino"}, {"&Conta", "Conta &de destino"}},
        {"an accented letter is never the key", MnemonicStyle::InText, {"Área", "Ônibus"}, {"Á&rea", "Ô&nibus"}},
        {"an own mark is kept and others step round it", MnemonicStyle::InText, {"Sa&ve entry", "Search"},
         {"Sa&ve entry", "&Search"}},
        {"of two own marks on one key the first keeps it", MnemonicStyle::InText, {"&Nome", "&Nota"},
         {"&Nome", "N&ota"}},
        {"a literal ampersand is no mark", MnemonicStyle::InText, {"P&&L", "Plano"}, {"&P&&L", "P&lano"}},
        {"Japanese appends a bracketed key", MnemonicStyle::Appended, {"保存", "取消", "日付:"},
         {"保存(&A)", "取消(&B)", "日付(&C):"}},
        {"before an ellipsis, with a Latin letter of the text first", MnemonicStyle::Appended,
         {"PDFを保存…", "保存"}, {"PDFを保存(&P)…", "保存(&A)"}},
        {"a Latin text in Japanese marks its own letter", MnemonicStyle::Appended, {"OK", "e-Tax"},
         {"&OK", "&e-Tax"}},
        {"an own bracketed mark is kept", MnemonicStyle::Appended, {"名前(&N)", "日付"}, {"名前(&N)", "日付(&A)"}},
        {"a clashing bracketed mark is replaced, not doubled", MnemonicStyle::Appended, {"保存(&S)", "送信(&S)"},
         {"保存(&S)", "送信(&A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withMnemonics(c.texts, c.style), c.marked);
    }
}

// Keys come back in upper case, and a doubled ampersand is a literal one that is left alone. In
// "P&&&L" the first two form the literal and the third marks L. An appended key goes together with
// its brackets, and a lone ampersand at the end gives no key but is still removed.
TEST(Mnemonics, KeysAreReadAndTakenOffAsQtReadsThem) {
    struct Case {
        const char* text;
        char key;
        const char* bare;
    };
    for (const Case& c : std::vector<Case>{{"&Salvar", 'S', "Salvar"},
                                           {"Sa&ve", 'V', "Save"},
                                           {"P&&L", '\0', "P&&L"},
                                           {"P&&&L", 'L', "P&&L"},
                                           {"保存(&s)…", 'S', "保存…"},
                                           {"Nada", '\0', "Nada"},
                                           {"fim &", '\0', "fim "}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mnemonicKey(c.text), c.key);
        EXPECT_EQ(withoutMnemonic(c.text), c.bare);
    }
}

TEST(Mnemonics, AWindowWithMoreTextsThanKeysLeavesTheRestUnmarkedWithoutAClash) {
    std::vector<std::string> texts;
    // These texts hold one Japanese character and digits, so there is no Latin letter of their own
    // to mark.
    for (int i = 0; i < 40; ++i) texts.push_back("行" + std::to_string(i));
    const auto marked = withMnemonics(texts, MnemonicStyle::Appended);
    std::set<char> keys;
    int unmarked = 0;
    for (const auto& text : marked) {
        const char key = mnemonicKey(text);
        if (!key) {
            ++unmarked;
            continue;
        }
        // The insertion reports false when the key is already in the set, which means that two
        // texts share it.
        EXPECT_TRUE(keys.insert(key).second) << text;
    }
    // 26 letters, then the digits of the texts themselves and 1-9.
    EXPECT_EQ(keys.size() + static_cast<std::size_t>(unmarked), marked.size());
    // More than 26 keys can only be reached if digits are handed out as well as letters.
    EXPECT_GT(keys.size(), 26U);
}

// Languages in Latin script mark a letter inside the text; Japanese and Chinese append the key in
// brackets.
TEST(Mnemonics, TheStyleFollowsTheLanguage) {
    for (const char* code : {"pt", "es", "en", "vi"}) EXPECT_EQ(mnemonicStyleOf(code), MnemonicStyle::InText) << code;
    for (const char* code : {"ja", "zh"}) EXPECT_EQ(mnemonicStyleOf(code), MnemonicStyle::Appended) << code;
}

} // namespace
} // namespace app
