/*
 * Runs a file dialog as a window of its own and returns the chosen path, or an empty text. Both
 * entry points settle the starting folder and pass on to chooseFile, which sizes and places the
 * dialog, waits for it, hands the keyboard back and then reads the choice.
 */
#include "app/shell/ui/file_choosers.h"

#include <optional>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStringList>

#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/focus_keeper.h"

namespace app {
namespace {

constexpr QSize kUsableSize(820, 560);

QString chooseFile(QWidget* context, QFileDialog::AcceptMode mode, const QString& title, const QString& filter,
                   const QString& directory, const QString& file) {
    QWidget* host = dialogHost(context);
    // The keyboard goes back to the control that opened the window, in the
    // window that opened it.
    const QPointer<QWidget> opener = focusedControl();
    QPointer<QFileDialog> dialog = new QFileDialog(host, title, directory, filter);
    dialog->setWindowFlag(Qt::BypassGraphicsProxyWidget);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!file.isEmpty()) dialog->selectFile(file);
    // Qt's own dialog would open at its smallest, its file types cut off.
    const QScreen* screen = host ? host->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // At most nine tenths of the screen's free area: on 800 by 600 the size becomes 720 by 540, on
    // a large screen it stays 820 by 560.
    dialog->resize(kUsableSize.boundedTo(area.size() * 9 / 10));
    const QRect over = host ? host->frameGeometry().intersected(area) : area;
    dialog->move((over.isEmpty() ? area : over).center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    const std::optional<int> code = execDialog(dialog);
    if (host && host->isVisible()) host->activateWindow();
    if (opener && !(dialog && dialog->isAncestorOf(opener))) returnFocusTo(opener);
    // The dialog is a child of its host and can be destroyed with it while it runs; that counts as
    // a cancel.
    if (!code || !dialog) return {};
    const QStringList chosen = dialog->selectedFiles();
    delete dialog.data();
    if (*code != QDialog::Accepted || chosen.isEmpty()) return {};
    return chosen.front();
}

} // namespace

QString chooseFileToOpen(QWidget* context, const QString& title, const QString& filter, const QString& directory) {
    // Emptiness is tested first because QDir takes an empty path as the current directory, which
    // would pass as existing.
    const bool usable = !directory.isEmpty() && QDir(directory).exists();
    return chooseFile(context, QFileDialog::AcceptOpen, title, filter, usable ? directory : QDir::homePath(), {});
}

QString chooseFileToSave(QWidget* context, const QString& title, const QString& suggested, const QString& filter) {
    const QFileInfo info(suggested);
    // A bare nota.pdf starts in the home folder; the absolute /tmp/nota.pdf starts in /tmp with
    // nota.pdf filled in.
    const QString folder = info.isAbsolute() ? info.absolutePath() : QDir::homePath();
    return chooseFile(context, QFileDialog::AcceptSave, title, filter, folder, info.fileName());
}

} // namespace app
