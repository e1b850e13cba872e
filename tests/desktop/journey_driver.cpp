#include "journey_driver.h"

#include <cstdlib>
#include <utility>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QSet>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include "support/mnemonic_checks.h"

namespace journey {

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        QString text = label->buddy() ? test::unmarked(label->text()) : label->text();
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        return text;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return test::unmarked(button->text());
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) return list->currentText();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) return edit->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->toPlainText();
    return {};
}

namespace {

bool inWindowOf(const QWidget* widget, const QWidget* window) {
    if (!window) return true;
    return widget == window || window->isAncestorOf(widget);
}

} // namespace

QWidget* shownNamed(const QString& name, const QWidget* window) {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible() && inWindowOf(widget, window)) return widget;
    }
    return nullptr;
}

QAbstractButton* buttonText(const QString& text, const QWidget* window, bool prefix) {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || !button->isVisible() || !button->isEnabled() || !inWindowOf(button, window)) continue;
        const QString shown = shownText(button).trimmed();
        if (shown == text || (prefix && shown.startsWith(text)) || button->accessibleName() == text) return button;
    }
    return nullptr;
}

QAbstractButton* awaitButton(const QString& text, const QWidget* window, bool prefix) {
    QAbstractButton* found = nullptr;
    const bool seen = waitFor([&] { return (found = buttonText(text, window, prefix)) != nullptr; });
    EXPECT_TRUE(seen) << "no button \"" << text.toStdString() << "\"";
    return found;
}

QStringList shownTexts(const QWidget* window) {
    QStringList texts;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible() || !inWindowOf(widget, window)) continue;
        const QString text = shownText(widget);
        if (!text.trimmed().isEmpty()) texts << text;
    }
    return texts;
}

bool showsText(const QString& text, const QWidget* window) {
    for (const QString& shown : shownTexts(window))
        if (shown.contains(text)) return true;
    return false;
}

bool awaitText(const QString& text, const QWidget* window) {
    const bool seen = waitFor([&] { return showsText(text, window); });
    EXPECT_TRUE(seen) << "the screen never showed \"" << text.toStdString() << "\"";
    return seen;
}

namespace {

void bringIntoView(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent); area && area->widget() && area->widget()->isAncestorOf(widget)) {
            area->ensureWidgetVisible(widget, 20, 20);
        }
    }
}

Hands walkHands = Hands::Mouse;

// A control as a failure names it: its class, name and shown text.
std::string named(const QWidget* widget) {
    if (!widget) return "nothing";
    return std::string(widget->metaObject()->className()) + " #" + widget->objectName().toStdString() + " \"" +
           shownText(widget).left(40).toStdString() + "\" in \"" + widget->window()->windowTitle().toStdString() + "\"";
}

// Controls already seen drawing their focus (by name, or by address for
// one without a name), so that each is grabbed once.
QSet<QString>& focusDrawn() {
    static QSet<QString> drawn;
    return drawn;
}

QString lookKey(const QWidget* widget) {
    const QString name = widget->objectName();
    return QString(widget->metaObject()->className()) + "#" +
           (name.isEmpty() ? QString::number(reinterpret_cast<quintptr>(widget), 16) : name);
}

// Waits for the keyboard to rest on a control once the screen is idle
// (a save disables the form for a moment); fails when it never does.
QWidget* settledControl(const QWidget* wanted) {
    QWidget* control = nullptr;
    const auto settled = [&] { return (control = focusedControl()) != nullptr && control->isEnabled(); };
    waitFor(settled, 15000);
    if (!control) {
        QWidget* raw = QApplication::focusWidget();
        std::string inner = "no page";
        if (auto* view = qobject_cast<QGraphicsView*>(raw); view && view->scene()) {
            auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(view->scene()->focusItem());
            inner = proxy && proxy->widget() ? "the page's focus on " + named(proxy->widget()->focusWidget())
                                             : "no page item has the focus";
        }
        ADD_FAILURE() << "the keyboard rests on nothing; the active window is "
                      << named(QApplication::activeWindow()) << ", its focus on " << named(raw) << " (" << inner
                      << "); the walk wants " << named(wanted);
    }
    return control;
}

// The size of the group of exclusive choices both buttons belong to (round
// choices of one parent, or one exclusive button group); 0 when none.
int sameChoiceGroup(const QWidget* control, const QWidget* focused) {
    const auto* one = qobject_cast<const QAbstractButton*>(control);
    const auto* other = qobject_cast<const QAbstractButton*>(focused);
    if (!one || !other) return 0;
    if (one->group() && one->group() == other->group() && one->group()->exclusive())
        return static_cast<int>(one->group()->buttons().size());
    if (one->autoExclusive() && other->autoExclusive() && one->parentWidget() == other->parentWidget())
        return static_cast<int>(one->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly).size());
    return 0;
}

// Whether any of the control lies inside every area that holds it (a
// scrolling area's part scrolled away does not); its own children, which
// may cover it whole, do not hide it.
bool inView(const QWidget* control) {
    if (!control->isVisible()) return false;
    QRect area = control->rect();
    for (const QWidget* at = control; !at->isWindow(); at = at->parentWidget()) {
        area.translate(at->pos());
        area &= at->parentWidget()->rect();
        if (area.isEmpty()) return false;
    }
    return true;
}

void expectShown(const QWidget* control) {
    // A window just opened lays its parts out over a few turns.
    EXPECT_TRUE(waitFor([&] { return inView(control); }, 5000))
        << "the keyboard is on a control the screen does not show: " << named(control);
}

} // namespace

void useHands(Hands hands) {
    walkHands = hands;
    // A caret that blinks would make a field's focus come and go in a picture.
    QApplication::setCursorFlashTime(hands == Hands::Keys ? 0 : 1000);
}

Hands hands() { return walkHands; }

MouseWatch::MouseWatch() { qApp->installEventFilter(this); }

MouseWatch::~MouseWatch() { qApp->removeEventFilter(this); }

bool MouseWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // A press passed on to a parent counts again: only none is asked of it.
        ++events_;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QWidget* focusedControl() {
    QWidget* focused = QApplication::focusWidget();
    auto* view = qobject_cast<QGraphicsView*>(focused);
    if (!view || !view->scene()) return focused;
    auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(view->scene()->focusItem());
    if (!proxy || !proxy->widget()) return focused;
    // A page whose own focus is on no control passes the keys to nothing.
    QWidget* inner = proxy->widget()->focusWidget();
    return inner && inner != proxy->widget() && inner->isVisible() ? inner : nullptr;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (QWindow* window = QGuiApplication::focusWindow()) {
        QTest::keyClick(window, key, modifiers);
    } else {
        ADD_FAILURE() << "no window has the keyboard";
    }
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

bool reach(QWidget* control) {
    if (!control) return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto holds = [&](const QWidget* focused) {
        return focused && (focused == control || control->isAncestorOf(focused) || control->hasFocus());
    };
    QWidget* now = settledControl(control);
    if (!now) return false;
    QSet<QWidget*> passed;
    QStringList visits;
    const QWidget* last = nullptr;
    int staying = 0;
    while (!holds(now)) {
        // Tab enters a group of exclusive choices at its chosen one; the
        // arrows walk the group.
        if (const int members = sameChoiceGroup(control, now)) {
            for (int step = 0; step < members && !holds(now); ++step) {
                // The arrow that points from the focused choice to the one wanted.
                const QPoint from = now->mapToGlobal(now->rect().center());
                const QPoint to = control->mapToGlobal(control->rect().center());
                const QPoint way = to - from;
                press(std::abs(way.y()) > std::abs(way.x()) ? (way.y() > 0 ? Qt::Key_Down : Qt::Key_Up)
                                                            : (way.x() > 0 ? Qt::Key_Right : Qt::Key_Left));
                now = settledControl(control);
                if (!now) return false;
            }
            if (holds(now)) break;
        }
        // A list whose rows hold buttons keeps the keyboard while Tab walks
        // them: a stay is no round, unless it never ends.
        const bool stays = now == last;
        staying = stays ? staying + 1 : 0;
        if ((!stays && passed.contains(now)) || passed.size() > 400 || staying > 200) {
            ADD_FAILURE() << "Tab goes round without reaching " << named(control) << "; it visits "
                          << visits.join(", ").toStdString() << ", then " << named(now) << " again";
            return false;
        }
        last = now;
        passed.insert(now);
        if (!stays) visits << QString::fromStdString(named(now));
        expectShown(now);
        const QString key = lookKey(now);
        const bool look = !focusDrawn().contains(key);
        const QImage focused = look ? now->grab().toImage() : QImage();
        const QPointer<QWidget> left(now);
        press(Qt::Key_Tab);
        if (look && left && left->isVisible() && !left->hasFocus()) {
            EXPECT_NE(left->grab().toImage(), focused) << "the control does not draw its focus: " << named(left);
            focusDrawn().insert(key);
        }
        now = settledControl(control);
        if (!now) return false;
    }
    expectShown(now);
    return true;
}

void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // An open list of suggestions takes a click elsewhere only to close:
    // it is put away first, as Escape does.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != widget && !popup->isAncestorOf(widget)) {
        if (walkHands == Hands::Keys) press(Qt::Key_Escape);
        else QTest::keyClick(popup, Qt::Key_Escape);
        waitFor([popup = QPointer<QWidget>(popup)] { return !popup || !popup->isVisible(); }, 5000);
    }
    if (walkHands == Hands::Keys) {
        if (reach(widget)) {
            if (qobject_cast<QAbstractButton*>(widget)) press(Qt::Key_Space);
            return;
        }
        // Reported by reach; the mouse takes this one step so the walk goes on.
    }
    // A part just shown or built takes its place once the layouts pending
    // are done: only then can it be scrolled to and hit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    bringIntoView(widget);
    // A box or a round choice takes the click on its mark.
    const bool marked = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, marked ? QPoint(8, widget->height() / 2) : widget->rect().center());
}

void clickAt(QWidget* widget, QPoint at) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

void type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    click(field);
    if (walkHands == Hands::Keys) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
    } else {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
    }
    typeText(field, text);
}

void typeText(QWidget* widget, const QString& text) {
    // Keys for what a keyboard types; the rest (accents, kana, kanji)
    // arrives as an input method commits it.
    QString composed;
    const auto commit = [&] {
        if (composed.isEmpty()) return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(widget, &event);
        composed.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            commit();
            if (walkHands == Hands::Keys) {
                if (QWindow* window = QGuiApplication::focusWindow()) QTest::keyClick(window, char(c.unicode()));
            } else {
                QTest::keyClick(widget, char(c.unicode()));
            }
        } else {
            composed += c;
        }
    }
    commit();
}

namespace {

// A key to the control a mouse walk aims it at; with the keys alone, to
// whatever has the keyboard.
void keyTo(QWidget* widget, Qt::Key key) {
    if (walkHands == Hands::Keys) press(key);
    else QTest::keyClick(widget, key);
}

// Opens the list and takes its row by the keys, from the row the list opened
// on (a click so soon after the one that opened the list is taken for that
// click). False when the list did not open.
bool pickRow(QComboBox* list, int row) {
    const QPointer<QComboBox> alive(list);
    if (walkHands == Hands::Keys && reach(list)) press(Qt::Key_F4);
    else click(list);
    const QPointer<QWidget> popup = list->view()->window();
    // A list drawn anew meanwhile takes its popup with it.
    if (!waitFor([&] { return !alive || !popup || popup->isVisible(); }, 5000) || !alive || !popup) return false;
    // Waited on through the guards: Qt's own wait holds a bare pointer.
    waitFor([&] { return !alive || !popup || (popup->windowHandle() && popup->windowHandle()->isExposed()); }, 5000);
    if (!alive || !popup) return false;
    int at = list->view()->currentIndex().row();
    for (; at < row; ++at) keyTo(list->view(), Qt::Key_Down);
    for (; at > row; --at) keyTo(list->view(), Qt::Key_Up);
    // The screen may build itself anew on the choice, this list with it.
    keyTo(list->view(), Qt::Key_Return);
    waitFor([&] { return !popup || !popup->isVisible(); }, 5000);
    return true;
}

} // namespace

bool choose(QComboBox* list, const QString& text) {
    EXPECT_NE(list, nullptr);
    if (!list) return false;
    const QString name = list->objectName();
    const QPointer<QWidget> window = list->window();
    const QPointer<QComboBox> first(list);
    // A screen that reads its books again fills its lists anew and closes
    // an open one: the user then opens it again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QPointer<QComboBox> current = attempt == 0 ? first : QPointer<QComboBox>(shown<QComboBox>(name, window));
        waitFor([&] { return !current || current->isEnabled(); }, 20000);
        if (!current) return false;
        const int row = current->findText(text, Qt::MatchContains);
        EXPECT_GE(row, 0) << "\"" << text.toStdString() << "\" is not offered";
        if (row < 0) return false;
        if (!pickRow(current, row)) continue;
        // The list shown now, the same or the one built in its place.
        QComboBox* after = nullptr;
        if (waitFor([&] {
                after = current ? current.data() : shown<QComboBox>(name, window);
                return after && after->currentText().contains(text, Qt::CaseInsensitive);
            }, 5000))
            return true;
    }
    ADD_FAILURE() << "could not choose \"" << text.toStdString() << "\" in " << name.toStdString();
    return false;
}

namespace {

// The menu's item of that text taken with the arrows and Return, whether
// the menu runs its own event loop or not.
bool chooseFromMenuByKeys(QAbstractButton* button, const QString& text) {
    bool picked = false;
    bool offered = true;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        watcher.stop();
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions())
            if (test::unmarked(action->text()) == text) wanted = action;
        if (!wanted) {
            offered = false;
            press(Qt::Key_Escape);
            return;
        }
        for (int step = 0; step <= menu->actions().size() && menu->activeAction() != wanted; ++step) press(Qt::Key_Down);
        EXPECT_EQ(menu->activeAction(), wanted) << "the arrows do not reach \"" << text.toStdString() << "\"";
        picked = menu->activeAction() == wanted;
        press(picked ? Qt::Key_Return : Qt::Key_Escape);
    });
    watcher.start();
    press(Qt::Key_Space);
    const bool closed = waitFor([&] { return !watcher.isActive() && !QApplication::activePopupWidget(); }, 20000);
    EXPECT_TRUE(offered) << "the menu has no \"" << text.toStdString() << "\"";
    return closed && picked;
}

} // namespace

bool chooseFromMenu(QAbstractButton* button, const QString& text) {
    EXPECT_NE(button, nullptr);
    if (!button) return false;
    if (walkHands == Hands::Keys && reach(button)) return chooseFromMenuByKeys(button, text);
    click(button);
    QMenu* menu = nullptr;
    if (!waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 10000))
        return false;
    for (QAction* action : menu->actions()) {
        if (test::unmarked(action->text()) != text) continue;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
    }
    ADD_FAILURE() << "the menu has no \"" << text.toStdString() << "\"";
    menu->close();
    return false;
}

QWidget* modalOver(const QWidget* outer) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || window == outer || !window->isVisible()) return nullptr;
    return window;
}

namespace {

// The modal windows shown now: a window to come is one not among them.
QSet<QWidget*> shownModals() {
    QSet<QWidget*> open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal()) open.insert(window);
    return open;
}

} // namespace

std::shared_ptr<bool> whenWindow(std::function<void(QWidget&)> act) {
    auto ran = std::make_shared<bool>(false);
    auto* watcher = new QTimer;
    watcher->setInterval(20);
    QObject::connect(watcher, &QTimer::timeout, [watcher, ran, act = std::move(act), before = shownModals()] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || before.contains(window)) return;
        // The watcher goes once this has run: what it holds is taken first.
        const std::function<void(QWidget&)> task = act;
        const std::shared_ptr<bool> flag = ran;
        watcher->stop();
        watcher->deleteLater();
        // Framed, placed and given the keyboard by the manager first.
        (void)QTest::qWaitForWindowExposed(window, 10000);
        (void)QTest::qWaitForWindowActive(window, 10000);
        *flag = true;
        task(*window);
    });
    watcher->start();
    return ran;
}

bool inWindow(const std::function<void()>& trigger, std::function<void(QWidget&)> act, int milliseconds) {
    QPointer<QWidget> opened;
    const auto ran = whenWindow([&opened, act = std::move(act)](QWidget& window) {
        opened = &window;
        act(window);
    });
    trigger();
    const bool closed = waitFor([&] { return *ran && (!opened || !opened->isVisible()); }, milliseconds);
    if (!closed && opened) {
        ADD_FAILURE() << "the window \"" << opened->windowTitle().toStdString() << "\" was left open";
        if (auto* dialog = qobject_cast<QDialog*>(opened.data())) dialog->reject();
        else opened->close();
        waitFor([&] { return !opened || !opened->isVisible(); }, 10000);
    }
    EXPECT_TRUE(*ran) << "no window opened";
    return *ran && closed;
}

namespace {
std::function<void()> afterOwnWork;
} // namespace

void setAfterOwnWork(std::function<void()> done) { afterOwnWork = std::move(done); }

void snap(const QString& name) {
    QDir().mkpath(JOURNEY_SHOTS);
    // What the X server shows, dialogs over dialogs included.
    QApplication::processEvents();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = (walkHands == Hands::Keys ? "keys-" : "") + name;
    EXPECT_TRUE(screen.save(QString(JOURNEY_SHOTS) + "/" + file + ".png")) << file.toStdString();
    if (afterOwnWork) afterOwnWork();
}

std::string describe(const QWidget* window) {
    std::string out;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible() || (window && widget != window && !window->isAncestorOf(widget))) continue;
        const QString text = shownText(widget);
        if (widget->objectName().isEmpty() && text.isEmpty()) continue;
        out += "  " + std::string(widget->metaObject()->className()) + " #" + widget->objectName().toStdString() + " \"" +
               text.left(80).toStdString() + "\"\n";
    }
    return out;
}

QLineEdit* lineIn(const QWidget& window, const QString& name) {
    QLineEdit* line = nullptr;
    // Forms built anew for a choice show their fields on a later turn.
    waitFor([&] {
        QWidget* holder = shownNamed(name, &window);
        line = qobject_cast<QLineEdit*>(holder);
        if (!line && holder) line = holder->findChild<QLineEdit*>();
        return line && line->isEnabled();
    }, 15000);
    EXPECT_NE(line, nullptr) << "no field " << name.toStdString() << " in \"" << window.windowTitle().toStdString() << "\"";
    return line;
}

void tick(const QWidget& window, const QString& name) {
    auto* box = await<QCheckBox>(name, &window);
    ASSERT_NE(box, nullptr) << name.toStdString() << "\n" << describe(&window);
    if (!box->isChecked()) click(box);
    // A form drawn anew on the tick shows a box of the same name in its place.
    EXPECT_TRUE(waitFor([&] {
        auto* shownBox = shown<QCheckBox>(name, &window);
        return shownBox && shownBox->isChecked();
    }, 10000)) << name.toStdString();
}

void chooseFile(QWidget& chooser, const QString& path) {
    auto* name = chooser.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr) << "not a file window: " << chooser.windowTitle().toStdString();
    type(name, path);
    keyTo(name, Qt::Key_Return);
}

// Picks a day in the program's date window: a month per Page Up or Down
// from the day it starts on, then the day from the month's first.
void pickDay(QAbstractButton* opener, QDate day) {
    inWindow([&] { click(opener); },
             [&](QWidget& window) {
                 auto* calendar = window.findChild<QCalendarWidget*>("date-picker");
                 ASSERT_NE(calendar, nullptr);
                 // The keyboard goes to the calendar's days as the window opens;
                 // on a loaded machine the focus may come a moment later.
                 QWidget* keys = nullptr;
                 waitFor([&] {
                     keys = QApplication::focusWidget();
                     return keys && calendar->isAncestorOf(keys);
                 }, 5000);
                 if (!keys || !calendar->isAncestorOf(keys)) keys = calendar->findChild<QAbstractItemView*>();
                 ASSERT_NE(keys, nullptr);
                 const QDate start = calendar->selectedDate();
                 int months = (day.year() - start.year()) * 12 + day.month() - start.month();
                 for (; months < 0; ++months) keyTo(keys, Qt::Key_PageUp);
                 for (; months > 0; --months) keyTo(keys, Qt::Key_PageDown);
                 keyTo(keys, Qt::Key_Home);
                 for (int d = 1; d < day.day(); ++d) keyTo(keys, Qt::Key_Right);
                 EXPECT_EQ(calendar->selectedDate(), day);
                 keyTo(keys, Qt::Key_Return);
             });
}

} // namespace journey
