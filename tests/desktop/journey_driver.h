// Drives the program's windows as a user does: finds what the screen shows
// by its text, accessible name or object name, clicks and types into it,
// and follows the modal windows as they open (each runs its own event loop,
// so what is done inside one is handed to it before the click that opens
// it). Only Qt's own types are used: the program is the application library
// the host loads, not code linked into the test.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// A text in a test's failure as the screen shows it.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace journey {

// Limits are generous: the walk must pass on a loaded two-core machine.
inline constexpr int kLongWait = 90000;

// How the walk reaches the controls: with the mouse, or with the keys alone
// (Tab to a control, Space on a button, F4 and the arrows in a list, the
// arrows and Return in a menu), as a user without a mouse does. With the
// keys, every control Tab passes must be visible and draw its focus, and
// the keyboard must never rest on nothing; each place where it does, or
// where Tab cannot reach the control a step needs, fails the test (that
// step then goes on with the mouse, so that one walk finds them all).
enum class Hands { Mouse, Keys };
void useHands(Hands hands);
Hands hands();

// Counts the mouse's presses, double clicks and wheel turns anywhere in the
// application while it lives.
class MouseWatch : public QObject {
public:
    MouseWatch();
    ~MouseWatch() override;
    int events() const { return events_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int events_ = 0;
};

// The control that has the keyboard: inside a page drawn in a graphics
// view, the page's own focused control.
QWidget* focusedControl();

// A key pressed as the keyboard does: to the window that has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// With the keys: Tab until the control has the
// keyboard, each control passed checked as said above; false when Tab
// went round without reaching it.
bool reach(QWidget* control);

// Processes events until condition holds or the limit passes.
bool waitFor(const std::function<bool()>& condition, int milliseconds = kLongWait);

// The shown text of a widget: a label's plain text, a button's text without
// its mnemonic, a field's text.
QString shownText(const QWidget* widget);

// The visible widget of that object name, in the given window (any window
// when none); the first one found.
QWidget* shownNamed(const QString& name, const QWidget* window = nullptr);
template <class T>
T* shown(const QString& name, const QWidget* window = nullptr) {
    return qobject_cast<T*>(shownNamed(name, window));
}
// Waits for it to be shown and enabled; fails the test when it never is.
template <class T>
T* await(const QString& name, const QWidget* window = nullptr) {
    T* found = nullptr;
    const bool ready = waitFor([&] {
        found = shown<T>(name, window);
        return found && found->isEnabled();
    });
    EXPECT_TRUE(ready) << "\"" << name.toStdString() << "\" was never shown enabled";
    return found;
}

// The visible, enabled button whose shown text is text (or starts with it).
QAbstractButton* buttonText(const QString& text, const QWidget* window = nullptr, bool prefix = false);
QAbstractButton* awaitButton(const QString& text, const QWidget* window = nullptr, bool prefix = false);

// Whether a visible widget of the window shows a text containing text.
bool showsText(const QString& text, const QWidget* window = nullptr);
bool awaitText(const QString& text, const QWidget* window = nullptr);
// Every shown text of the window's visible widgets.
QStringList shownTexts(const QWidget* window);

// Brings the widget into view inside its scroll areas, then clicks its
// middle (or at).
void click(QWidget* widget);
void clickAt(QWidget* widget, QPoint at);
// Clicks the field, selects what it holds and types text over it.
void type(QLineEdit* field, const QString& text);
// Types text into the widget with the keyboard's keys, and what has no key
// through the input method.
void typeText(QWidget* widget, const QString& text);
// Opens the drop-down and clicks the row whose text contains text.
bool choose(QComboBox* list, const QString& text);
// Opens the menu of a button and clicks its item of that text.
bool chooseFromMenu(QAbstractButton* button, const QString& text);

// Runs act on the next modal window to open (one not shown now) once the
// window manager has shown and activated it; the flag tells when it has
// run. For a window that opens once another closes: act must return for the
// closing window's own event loop to end.
std::shared_ptr<bool> whenWindow(std::function<void(QWidget&)> act);

// Opens a modal window with trigger and runs act on it; returns after act
// has run and the window has closed (false when it never opened or never
// closed; a window left open is then rejected, so that the walk can report
// and stop).
bool inWindow(const std::function<void()>& trigger, std::function<void(QWidget&)> act, int milliseconds = kLongWait);

// Saves what the screen shows under the walk's picture folder as NAME.png.
// Called after the walk's own work on the UI thread (a screenshot), so that
// a measure of the program's stalls can leave it out.
void setAfterOwnWork(std::function<void()> done);
void snap(const QString& name);

// Every visible widget of a window (all windows when none), named, with its
// text: said when a step does not find what it looks for.
std::string describe(const QWidget* window);

// The line of a framed form field: the field of that object name, or the
// line inside the widget of that name; waits for it to take typing.
QLineEdit* lineIn(const QWidget& window, const QString& name);

// Ticks a box of a window when it is not ticked yet.
void tick(const QWidget& window, const QString& name);

// A file named in Qt's own file window: typed where its name goes.
void chooseFile(QWidget& chooser, const QString& path);

// Picks a day in the program's date window: a month per Page Up or Down
// from the day it starts on, then the day from the month's first.
void pickDay(QAbstractButton* opener, QDate day);

} // namespace journey
