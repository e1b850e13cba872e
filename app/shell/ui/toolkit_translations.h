#pragma once

class QFont;

namespace app {

// Qt's own texts (file choosers, print dialog, standard buttons) in the
// language in use: Qt's translations of the system, when it has them for
// the language; English otherwise. Call again after every language change.
void useToolkitTranslations();

// The faces of the program's text in the language in use: a Japanese face
// first for Japanese, a Simplified-Chinese one for Chinese (characters that
// only simplified Chinese has would otherwise come from another, heavier
// face), then a colour emoji face for names with emoji.
QFont interfaceFont(const QFont& base);

} // namespace app
