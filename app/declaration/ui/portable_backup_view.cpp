/*
 * Asks the user for what a fiscal backup or restore needs: a password, a file to read, a place to
 * write and a final yes. The functions share no state and only hand back answers; reading and
 * writing the backup is left to the caller. The file extension is spelled out in both choosers, so
 * a change to it must be made in both.
 */
#include "app/declaration/ui/portable_backup_view.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/declaration/portable_fiscal_backup.h"
#include "app/declaration/ui/fiscal_password_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/file_choosers.h"
#include "app/shell/ui/qt_text.h"

namespace app {

std::optional<std::string> backupPassword(QWidget* page, bool forExport) {
    return fiscalPasswordDialog(page, t("Backup fiscal"), {.confirm = forExport, .allowPlain = forExport});
}

std::optional<std::filesystem::path> chooseBackupToRestore(QWidget* page) {
    const QString path =
        chooseFileToOpen(page, t("Restaurar backup fiscal"), QStringLiteral("Tolvek fiscal (*.zuvirizadevi)"));
    // An empty path means the chooser was cancelled.
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdString());
}

std::optional<std::filesystem::path> chooseBackupDestination(int year) {
    // The extension is given bare here, while the open filter above takes a "*." pattern.
    return chooseSaveLocation(portableBackupName(year), {{"Tolvek fiscal", {"zuvirizadevi"}}});
}

bool confirmDraftRestore(QWidget* page, const std::string& text) {
    const QVariant answer = showAppDialog(page, [&](QDialog& dialog) -> QWidget* {
        auto* label = new QLabel(qs(text));
        label->setWordWrap(true);
        label->setObjectName("fiscal-restore-text");
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("fiscal-restore-cancel");
        auto* yes = new QPushButton(t("Restaurar este rascunho"));
        yes->setObjectName("fiscal-restore-confirm");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, t("Restaurar rascunho fiscal"), label, {cancel, yes});
    });
    // Only the confirm button counts as a yes; a dialog that ends without an answer gives an
    // invalid variant and so false.
    return answer.isValid() && answer.toBool();
}

} // namespace app
