#pragma once

namespace app {

// Qt's own texts (file choosers, print dialog, standard buttons) in the
// language in use: Qt's translations of the system, when it has them for
// the language; English otherwise. Call again after every language change.
void useToolkitTranslations();

} // namespace app
