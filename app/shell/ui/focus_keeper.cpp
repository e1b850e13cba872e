#include "app/shell/ui/focus_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>


namespace app {
namespace {

// The name of a control's wait for the keyboard back.
constexpr const char* kFocusReturn = "focus-return";

} // namespace

QWidget* focusedControl() {
    QWidget* focus = QApplication::focusWidget();
    auto* view = qobject_cast<QGraphicsView*>(focus);
    if (!view || !view->scene()) return focus;
    auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(view->scene()->focusItem());
    if (!proxy || !proxy->widget()) return nullptr;
    // The page itself holding the focus (its control went away under it)
    // passes the keys to no control either.
    QWidget* inner = proxy->widget()->focusWidget();
    return inner && inner != proxy->widget() && inner->isVisible() ? inner : nullptr;
}

void giveFocus(QWidget* control, Qt::FocusReason reason) {
    if (!control) return;
    if (QGraphicsProxyWidget* proxy = control->window()->graphicsProxyWidget()) {
        if (QGraphicsScene* scene = proxy->scene()) {
            if (!scene->views().isEmpty()) scene->views().constFirst()->setFocus(reason);
            scene->setFocusItem(proxy, reason);
        }
    }
    control->setFocus(reason);
}

QWidget* firstFocusableIn(QWidget* area) {
    if (!area) return nullptr;
    QWidget* first = nullptr;
    for (QWidget* widget = area->nextInFocusChain(); widget && widget != area; widget = widget->nextInFocusChain()) {
        if (!area->isAncestorOf(widget) || !widget->isVisible() || !widget->isEnabled()) continue;
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
        // The first field to type into, where there is one: the page's
        // work starts there (the entry's description, the business name).
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && !line->isReadOnly()) return line;
        if (!first) first = widget;
    }
    return first;
}

bool focusNextAfter(QWidget* control, bool next) {
    if (!control) return false;
    for (QWidget* widget = next ? control->nextInFocusChain() : control->previousInFocusChain();
         widget && widget != control; widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (control->isAncestorOf(widget) || widget->window() != control->window()) continue;
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        if (widget->focusProxy()) continue;
        giveFocus(widget, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

FocusKeeper::FocusKeeper(QWidget* screen, std::function<QWidget*()> shown)
    : QObject(screen), screen_(screen), shown_(std::move(shown)) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || qobject_cast<QGraphicsView*>(now)) checkLater();
    });
    // Focus moving between the controls of a zoomed page reaches them as
    // events, not as a change of the application's focus.
    qApp->installEventFilter(this);
}

void FocusKeeper::checkLater() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        check();
    });
}

void FocusKeeper::follow(QWidget* control) {
    if (control == followed_) return;
    if (followed_) disconnect(followed_, &QObject::destroyed, this, nullptr);
    followed_ = control;
    if (control) connect(control, &QObject::destroyed, this, [this] { checkLater(); });
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (screen_ && screen_->isAncestorOf(widget)) follow(widget);
    } else if (watched == followed_ && (type == QEvent::Hide || type == QEvent::EnabledChange || type == QEvent::FocusOut)) {
        checkLater();
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::check() {
    if (!screen_ || !screen_->isVisible()) return;
    follow(focusedControl());
    // The on-screen window: a page drawn in a zoom view is a window of its own.
    QWidget* window = screen_->window();
    if (const QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
        proxy && proxy->scene() && !proxy->scene()->views().isEmpty())
        window = proxy->scene()->views().constFirst()->window();
    if (!window || !window->isActiveWindow() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // A zoom view whose page holds no focus passes every key to nothing.
    QWidget* focus = focusedControl();
    const bool lost = !focus || !focus->isVisible() || !focus->isEnabled() || focus == window ||
                      qobject_cast<QGraphicsView*>(focus);
    if (!lost) return;
    // The control given the keyboard below is followed in its turn.
    QTimer::singleShot(0, this, [this] { follow(focusedControl()); });
    // A control waiting for the keyboard back (it opened a dialog, then was
    // busy) comes before the first control of the page.
    for (QObject* pending : screen_->findChildren<QObject*>(kFocusReturn)) {
        auto* control = qobject_cast<QWidget*>(pending->parent());
        if (!control || !control->isVisible() || !control->isEnabled()) continue;
        pending->deleteLater();
        giveFocus(control);
        return;
    }
    giveFocus(firstFocusableIn(shown_ ? shown_() : screen_.data()));
}

namespace {

// Keeps a control's claim on the keyboard through a busy time that follows
// (a save started when its dialog closed disables the page, and the toolkit
// moves the keyboard away): once enabled again, the control takes it back.
// The claim ends when the keyboard goes to another control while this one
// could have kept it.
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QWidget* control) : QObject(control), control_(control) {
        setObjectName(kFocusReturn);
        control->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now != control_ && control_->isEnabled() && !qobject_cast<QGraphicsView*>(now) &&
                now->window() == control_->window())
                deleteLater();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_ && event->type() == QEvent::EnabledChange && control_->isEnabled() && !returning_) {
            returning_ = true;
            // Once the change has reached the whole page (its parent is enabled first).
            QTimer::singleShot(0, this, [this] {
                if (control_->isVisible() && control_->isEnabled()) giveFocus(control_);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget* control_;
    bool returning_ = false;
};

} // namespace

void returnFocusTo(QWidget* control) {
    if (!control || !control->isVisible()) return;
    new FocusReturn(control);
    if (control->isEnabled()) giveFocus(control);
}

} // namespace app
