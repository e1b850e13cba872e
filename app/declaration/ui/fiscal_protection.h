#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace app {

class EtaxAccess;

// The vault step before a page opens its stored draft: asks for the extra
// password ("Desbloquear rascunho fiscal") when the stored text is sealed
// and none is held. False when the user cancelled.
bool ensureFiscalVault(QWidget* page, const EtaxAccess& access, const std::string& context,
                       const std::optional<std::string>& storedText);

// Whether a password opens the stored draft: asked on the page's worker (the
// key derivation is slow), answered on the UI thread, never once the page
// has gone.
using CurrentPasswordCheck = std::function<void(std::string password, std::function<void(bool opens)> answer)>;

// "Proteção adicional por senha": turns the extra password on, changes it or
// turns it off. Changing or removing it first asks for the current one,
// which check must find to open the stored draft; what follows goes on when
// the check answers, without waiting in a local event loop. changed runs
// when the vault state changed (the page then saves its draft again with
// DeclarationDrafts::saveProtectionChange), never once the page has gone.
void configureFiscalProtection(QWidget* page, const EtaxAccess& access, CurrentPasswordCheck check,
                               std::function<void()> changed);

} // namespace app
