/*
 * Words one Portuguese sentence both as a refusal and as translated text.
 */
#include "app/i18n/yen_refusal.h"

namespace app {

Refusal yenOverflowRefusal() { return Refusal("Confira o valor em ienes inteiros."); }

std::string yenOverflowText() { return tr("Confira o valor em ienes inteiros."); }

} // namespace app
