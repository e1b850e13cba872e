#pragma once

#include <QFont>

namespace app {

// The faces of the program's text in the language in use: the shipped
// Japanese face first for Japanese; for Chinese the Simplified-Chinese face
// alone, which has every character in both weights (with any other face
// first, the characters that face lacks would come from the next one, so one
// label would mix two designs, most visibly in bold); the toolkit's default
// otherwise. Then a colour emoji face for names with emoji.
QFont interfaceFont(const QFont& base);

// Makes interfaceFont the program's font and has every widget take it up,
// those under a style sheet included: Qt leaves those in the face they were
// styled with, so a label styled bold before a change to Chinese would keep
// the Latin face and take each Chinese character from whichever face has it.
void useInterfaceFont();

} // namespace app
