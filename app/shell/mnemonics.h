#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// How a language marks the key that reaches a control with Alt:
// - InText: one letter of the text itself ("&Salvar", "Sa&ve");
// - Appended: a Latin letter in brackets after a text written in another
//   script ("保存(&S)", before a trailing colon or ellipsis), as Japanese and
//   Chinese desktops write it; a text all in Latin letters still marks one of
//   its own.
enum class MnemonicStyle { InText, Appended };

MnemonicStyle mnemonicStyleOf(std::string_view languageCode);

// The key a text's mark names, as an upper-case ASCII letter or digit; 0 when
// the text has none ("&&" is a literal ampersand).
char mnemonicKey(std::string_view text);

// The text without its mark: "(&S)" goes whole, a lone "&" goes, "&&" stays.
std::string withoutMnemonic(std::string_view text);

// Gives every text a key none of the others in the list holds. A text keeps
// its own mark when no earlier text took that key; the others take, in
// order, the first free letter that starts one of their words, then any free
// letter of theirs, and in the appended style any free letter A-Z, then a
// digit. A text left without a free key comes back unmarked.
std::vector<std::string> withMnemonics(const std::vector<std::string>& texts, MnemonicStyle style);

} // namespace app
