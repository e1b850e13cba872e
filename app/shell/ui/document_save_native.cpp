/*
 * Finds out where a document should go and writes it there. saveDocument asks chooseSaveLocation,
 * which uses a replacement chooser if one was set and the file dialog otherwise; a chosen path
 * goes on to writeDocumentFile, while a cancel ends the save before a file is touched. Cancelling
 * is an ordinary result, a failed write an exception.
 */
#include "app/shell/ui/document_save_native.h"

#include <mutex>

#include <QApplication>
#include <QSaveFile>
#include <QStringList>

#include "core/errors.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/file_choosers.h"

namespace app {
namespace {

std::mutex chooserMutex;
SaveLocationChooser chosenChooser;

// Builds Qt's filter text: a group labelled Image with png and jpg becomes "Image (*.png *.jpg)",
// several groups are joined by ";;", and no groups give an empty text.
QString filterOf(const std::vector<FileTypeGroup>& groups) {
    QStringList filters;
    for (const auto& group : groups) {
        QStringList patterns;
        for (const auto& extension : group.extensions) patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        filters << QString::fromStdString(group.label) + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::filesystem::path> platformDialog(const std::string& suggestedName,
                                                    const std::vector<FileTypeGroup>& groups) {
    const QString path = chooseFileToSave(QApplication::activeWindow(), QString::fromStdString(tr("Salvar PDF")),
                                          QString::fromStdString(suggestedName), filterOf(groups));
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdString());
}

} // namespace

void setSaveLocationChooser(SaveLocationChooser chooser) {
    std::lock_guard lock(chooserMutex);
    chosenChooser = std::move(chooser);
}

std::optional<std::filesystem::path> chooseSaveLocation(const std::string& suggestedName,
                                                        const std::vector<FileTypeGroup>& groups) {
    SaveLocationChooser chooser;
    {
        // The chooser is copied under the lock and called after its release, so an open dialog
        // does not block setSaveLocationChooser, and a chooser may itself call that function
        // without deadlock.
        std::lock_guard lock(chooserMutex);
        chooser = chosenChooser;
    }
    return chooser ? chooser(suggestedName, groups) : platformDialog(suggestedName, groups);
}

void writeDocumentFile(const std::filesystem::path& path, const QByteArray& bytes) {
    // The new file is written beside the old one and takes its place only
    // when complete and synced, so a failed save never destroys the old file.
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly))
        throw core::FileSystemException("Cannot open file", path.string(), file.errorString().toStdString());
    // A short write counts as a failure, like the -1 that write returns on error.
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting, which puts its own error text in place of the cause.
        const auto reason = file.errorString().toStdString();
        file.cancelWriting();
        throw core::FileSystemException("Cannot write file", path.string(), reason);
    }
    if (!file.commit())
        throw core::FileSystemException("Cannot write file", path.string(), file.errorString().toStdString());
}

bool saveDocument(const std::string& name, const QByteArray& bytes) {
    const auto path = chooseSaveLocation(name);
    if (!path) return false;
    writeDocumentFile(*path, bytes);
    return true;
}

} // namespace app
