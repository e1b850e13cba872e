/*
 * Asks the questions around the vault's extra password: unlocking a stored draft, and turning the
 * password on, changing it or turning it off. configureFiscalProtection only collects the choice
 * and, where protection is already on, has the current password checked; finishProtection then
 * changes the vault and reports it through changed. The check answers through a callback, so that
 * last step may run long after the first dialog has closed.
 */
#include "app/declaration/ui/fiscal_protection.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/declaration/etax_access.h"
#include "app/declaration/ui/fiscal_password_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

void tell(QWidget* page, const QString& title, const QString& text) {
    showAppDialog(page, [&](QDialog& dialog) -> QWidget* {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        label->setObjectName("fiscal-protection-message");
        auto* close = new QPushButton(t("Fechar"));
        close->setObjectName("fiscal-protection-close");
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog); });
        return dialogContent(dialog, title, label, {close});
    });
}

// The last step: the password turned off, or a new one chosen.
void finishProtection(QWidget* page, FiscalVault& vault, bool toDevice, const std::function<void()>& changed) {
    // Turning the password off needs no further question. The flag is set before changed runs, so
    // a save started there meets the new state.
    if (toDevice) {
        vault.setExtraPasswordOn(false);
        changed();
        return;
    }
    // The page may be destroyed while the dialog is open; the guarded pointer then turns null and
    // the vault is left as it was.
    const QPointer<QWidget> alive(page);
    const std::optional<std::string> chosen = fiscalPasswordDialog(page, t("Definir senha"), {.confirm = true});
    if (!chosen || !alive) return;
    // The new password is held before protection is switched on, and changed comes last, so it
    // finds both in place.
    vault.hold(*chosen);
    vault.setExtraPasswordOn(true);
    changed();
}

} // namespace

bool ensureFiscalVault(QWidget* page, const EtaxAccess& access, const std::string& context,
                       const std::optional<std::string>& storedText) {
    const QPointer<QWidget> alive(page);
    const bool open = access.ensureFiscalVault(context, storedText, [page] {
        // The default options give a single field with no way round it, as an existing password is
        // being entered.
        return fiscalPasswordDialog(page, t("Desbloquear rascunho fiscal"));
    });
    // An opened vault still counts as false when the page went away meanwhile, so the caller does
    // not go on with a destroyed page.
    return open && alive;
}

void configureFiscalProtection(QWidget* page, const EtaxAccess& access, CurrentPasswordCheck check,
                               std::function<void()> changed) {
    FiscalVault& vault = access.vault();
    // Decides the buttons offered: "device" can be answered only when the password is already on.
    const bool on = vault.extraPasswordOn();
    const QVariant answer = showAppDialog(page, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* password = new QPushButton(t(on ? "Alterar senha" : "Ativar senha adicional"));
        password->setObjectName("fiscal-protection-password");
        column->addWidget(password);
        QObject::connect(password, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, QString("password")); });
        if (on) {
            auto* device = new QPushButton(t("Desativar senha adicional — manter criptografia do aparelho"));
            device->setObjectName("fiscal-protection-device");
            column->addWidget(device);
            QObject::connect(device, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, QString("device")); });
        }
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("fiscal-protection-cancel");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        return dialogContent(dialog, t("Proteção adicional por senha"), body, {cancel});
    });
    const QPointer<QWidget> alive(page);
    if (!answer.isValid() || !alive) return;
    const bool toDevice = answer.toString() == "device";
    // With protection off there is no current password to ask for, and toDevice is false here
    // because its button was not offered.
    if (!on) return finishProtection(page, vault, toDevice, changed);
    // Whoever changes or removes the password must know it.
    const std::optional<std::string> current = fiscalPasswordDialog(page, t("Senha atual"));
    if (!current || !alive) return;
    // The answer may come after this function has returned, so the callback owns copies of what it
    // needs. The vault is reached by pointer and must outlive the check.
    FiscalVault* held = &vault;
    check(*current, [alive, held, toDevice, changed = std::move(changed)](bool opens) {
        if (!alive) return;
        if (!opens) {
            tell(alive, t("Proteção adicional por senha"), t("Senha incorreta. Nada foi alterado."));
            return;
        }
        finishProtection(alive, *held, toDevice, changed);
    });
}

} // namespace app
