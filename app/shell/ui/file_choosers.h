#pragma once

#include <QString>

class QWidget;

namespace app {

// The program's open and save choosers: the platform's own dialog where it
// has one, Qt's otherwise; always a window of its own over the window that
// holds context (never drawn inside a zoomed page), titled, of a usable size
// and inside the screen. An empty text when the user cancels.
// filter is in Qt's form ("Label (*.a *.b)", several joined by ";;").
// directory empty: the user's home folder.
QString chooseFileToOpen(QWidget* context, const QString& title, const QString& filter,
                         const QString& directory = {});
// suggested: a file name (in the home folder) or a full path.
QString chooseFileToSave(QWidget* context, const QString& title, const QString& suggested, const QString& filter);

} // namespace app
