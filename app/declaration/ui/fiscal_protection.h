#pragma once

#include <optional>
#include <string>

class QWidget;

namespace app {

class DeclarationDrafts;
class EtaxAccess;

// The vault step before a page opens its stored draft: asks for the extra
// password ("Desbloquear rascunho fiscal") when the stored text is sealed
// and none is held. False when the user cancelled.
bool ensureFiscalVault(QWidget* page, const EtaxAccess& access, const std::string& context,
                       const std::optional<std::string>& storedText);

// "Proteção adicional por senha": turns the extra password on, changes it or
// turns it off. Changing or removing it first asks for the current one,
// which must open the stored draft. True when the vault state changed (the
// page then saves its draft again with DeclarationDrafts::saveProtectionChange).
bool configureFiscalProtection(QWidget* page, const EtaxAccess& access, const DeclarationDrafts& drafts);

} // namespace app
