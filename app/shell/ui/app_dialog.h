#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QVariant>

class QDialog;
class QLabel;
class QPushButton;
class QSize;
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

// The two steps every dialog of the program goes through (dialog_dispose
// adds its own end). openAppDialog makes the dialog: a titled window of its
// own over the window that holds parent (never drawn inside a zoomed page),
// closed with the parent. runAppDialog fits it to its content, keeps it
// fitted as the content grows, focuses the first field, makes Return press
// the main button (never Cancel) and Escape cancel, and returns the result
// it was closed with; dialog is null afterwards when it died while shown.
// Escape or the window's close button over text typed into a dialog asks
// before throwing it away (runAppDialog), unless the dialog's content asks
// itself, with the same question, and says so here.
QDialog* openAppDialog(QWidget* parent, const DialogBuilder& build);
QVariant runAppDialog(QPointer<QDialog>& dialog);
void asksBeforeDiscard(QDialog& dialog);

// The on-screen window that shows widget: the main window for a widget on a
// zoomed page, whose own window() is the page drawn into it. Dialogs and
// file choosers open over this window.
QWidget* dialogHost(QWidget* widget);

// For a dialog that runs its own loop: the size wanted, at most most of the
// window it opens over (a phone's window, a small screen), centred over it.
void fitOverWindow(QDialog* dialog, QSize wanted);

// The width a dialog's body may ask for over the window that shows parent:
// the preferred width, or less where that window is narrower (a phone's
// width), never below what a phone shows.
int dialogBodyWidth(QWidget* parent, int preferred);

// Asks whether to throw away what was typed in a form that is being closed:
// true when the user chose to discard it, false to go on editing (also when
// the question is dismissed). The one question for every form.
bool confirmDiscard(QWidget* parent);

// Marks the main button of a dialog: the one Return presses, drawn filled.
void setMainButton(QPushButton* button);

// The filled look alone, for a page's primary action (the main button of a
// dialog gets it through setMainButton).
void setFilledButton(QPushButton* button);
bool isFilledButton(const QPushButton* button);

// The bold title at the top of a page.
QLabel* newPageTitle();

// The usual frame of a dialog's content: the window title and the bold
// title, the body, and a row of buttons at the right (the last one is the
// main button, unless main names another: a question whose last answer
// destroys keeps Return on Cancel).
QWidget* dialogContent(QDialog& dialog, const QString& title, QWidget* body, const std::vector<QPushButton*>& buttons,
                       QPushButton* main = nullptr);

} // namespace app
