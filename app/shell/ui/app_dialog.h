#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QVariant>

class QDialog;
class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace app {

// Builds a dialog's content; the dialog closes itself through closeDialog
// (or is dismissed without a result).
using DialogBuilder = std::function<QWidget*(QDialog& dialog)>;

// Shows a dialog made with new modally and waits: the one way the program
// runs a dialog's event loop. A refresh or a page switch may delete the
// parent meanwhile, taking the dialog with it; then the answer is none and
// the caller touches neither the dialog nor what died with it. Otherwise
// the answer is exec()'s code and the caller still owns the dialog.
std::optional<int> execDialog(QDialog* dialog);

// Closes a dialog opened by the functions below with a result.
void closeDialog(QDialog& dialog, const QVariant& result = true);

// Opens a modal dialog whose texts can all be selected and copied; returns
// the result it was closed with, or an invalid QVariant when dismissed (also
// when its parent was deleted while it was shown).
QVariant showAppDialog(QWidget* parent, const DialogBuilder& build);

// Opens a modal dialog over the whole window it belongs to, without margins.
QVariant showFullWindowDialog(QWidget* parent, const DialogBuilder& build);

// Opens a modal dialog and runs dispose once, when the dialog's content is
// finally destroyed: after this function has returned the result (on the
// next turn of the event loop), so that whatever the content used lives
// as long as the content.
QVariant showDisposingDialog(QWidget* parent, const DialogBuilder& build, std::function<void()> dispose);

// The bold title at the top of a page.
QLabel* newPageTitle();

// The usual frame of a dialog's content: the bold title, the body, and a row
// of buttons at the right (the last one is the main button).
QWidget* dialogContent(QDialog& dialog, const QString& title, QWidget* body, const std::vector<QPushButton*>& buttons);

} // namespace app
