#pragma once

#include <optional>
#include <string>

class QString;
class QWidget;

namespace app {

struct FiscalPasswordOptions {
    // Ask for the password twice.
    bool confirm = false;
    // Offer to go on without a password (the switch "Proteger este backup
    // com senha", which starts switched on).
    bool allowPlain = false;
};

// The password question of the declaration workspace: the password typed,
// the empty text when the user went on without one (only with allowPlain),
// none when cancelled or dismissed.
std::optional<std::string> fiscalPasswordDialog(QWidget* parent, const QString& title,
                                                FiscalPasswordOptions options = {});

} // namespace app
