#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <Qt>

class QWidget;

namespace app {

// The control that has the keyboard: for a page drawn in a zoom view (the
// view holds the toolkit's focus) the page's own focused control; null when
// none has it.
QWidget* focusedControl();

// Gives a control the keyboard, also on a page drawn in a zoom view (whose
// view and scene must hold the focus for the control to get the keys).
void giveFocus(QWidget* control, Qt::FocusReason reason = Qt::OtherFocusReason);

// The first field to type into of an area, else its first control the
// keyboard reaches by Tab (shown, enabled); null when none.
QWidget* firstFocusableIn(QWidget* area);

// Gives the keyboard back to a control (the one that opened a dialog): at
// once, and again when it is enabled after a busy time (a save running
// after the dialog), unless the keyboard went to another control meanwhile.
void returnFocusTo(QWidget* control);

// Gives the keyboard to the control Tab (next) or Shift+Tab reaches after
// control in its window, past control's own children; false when none does.
// For a view whose scene would keep Tab to itself.
bool focusNextAfter(QWidget* control, bool next);

// Keeps the keyboard somewhere in a screen whose focused control went away
// (cleared on a save, disabled while busy, hidden by a page switch, deleted):
// the first control of what is shown takes it, so Tab, the arrows and typing
// go on working without the user leaving the window and coming back.
class FocusKeeper : public QObject {
public:
    // screen: where the keyboard is kept; shown: the part whose first control
    // takes it.
    FocusKeeper(QWidget* screen, std::function<QWidget*()> shown);

    // Looks again on the next turn of the event loop (after a busy time).
    void checkLater();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();
    // Follows the control of the screen that has the keyboard: inside a
    // page drawn in a zoom view its going (hidden, disabled, deleted by a
    // redraw) changes no focus the toolkit reports.
    void follow(QWidget* control);

    QPointer<QWidget> screen_;
    QPointer<QWidget> followed_;
    std::function<QWidget*()> shown_;
    bool pending_ = false;
};

} // namespace app
