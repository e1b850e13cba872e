/*
 * Moves a current row and a focused button through a list whose delegate paints its buttons, and
 * turns keys into presses of them. eventFilter() receives the list's keys and hands them to
 * moveRow() and moveButton(); both change the view's current index or position_, then ask for a
 * repaint, during which the delegate can read the result back through focusedButton(). Return,
 * Enter, Space and Delete queue a call of press_, after which the focus goes back to the list.
 * That waits for the list to be enabled again, or for its window to become active, when either is
 * not yet so.
 */
#include "app/shell/ui/row_keys.h"

#include <algorithm>
#include <cstdlib>

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOptionViewItem>

namespace app {

namespace {

const QColor kFocus(0x15, 0x5C, 0x80);

// Lists that are as tall as their rows are scrolled by the page around them.
void showInScrollArea(QAbstractItemView* view, const QRect& rect) {
    // Skips a scroll area whose content does not hold the list, and stops at the first one that
    // does.
    for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(view)) continue;
        const QPoint centre = view->viewport()->mapTo(area->widget(), rect.center());
        // The margin is counted from the row's centre: a row 40 high gives 20 + 8 = 28, so the
        // whole row shows with 8 pixels to spare above and below.
        area->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 8);
        return;
    }
}

// Gives the list the focus; on a zoomed page the graphics view that draws
// the page takes the window's focus, and the list the focus inside it.
void focusList(QAbstractItemView* view) {
    if (QGraphicsProxyWidget* proxy = view->window()->graphicsProxyWidget(); proxy && proxy->scene()) {
        for (QGraphicsView* outer : proxy->scene()->views()) outer->setFocus(Qt::OtherFocusReason);
    }
    view->setFocus(Qt::OtherFocusReason);
}

// The window on the screen: on a zoomed page, the one of the graphics view.
QWidget* screenWindow(QWidget* widget) {
    QWidget* window = widget->window();
    if (QGraphicsProxyWidget* proxy = window->graphicsProxyWidget(); proxy && proxy->scene()) {
        const QList<QGraphicsView*> views = proxy->scene()->views();
        // Asks again for the view's own window, because that view may itself sit on a zoomed page.
        if (!views.isEmpty()) return screenWindow(views.first());
    }
    return window;
}

// The height of the part of the list the user sees.
int visibleHeight(const QAbstractItemView* view) {
    // The viewport of a list as tall as its rows reaches beyond the page, so its height alone
    // would make a page step too long. An empty region, as of a hidden list, falls back to that
    // height.
    const QRect visible = view->viewport()->visibleRegion().boundingRect();
    return visible.isEmpty() ? view->viewport()->height() : visible.height();
}

} // namespace

RowKeys* RowKeys::attach(QAbstractItemView* view, Buttons buttons, Press press, int deleteButton) {
    return new RowKeys(view, std::move(buttons), std::move(press), deleteButton);
}

// The view becomes the parent and so deletes this object. It needs its model before this runs,
// since the row is kept only across resets of the model connected here.
RowKeys::RowKeys(QAbstractItemView* view, Buttons buttons, Press press, int deleteButton)
    : QObject(view), view_(view), buttons_(std::move(buttons)), press_(std::move(press)), deleteButton_(deleteButton) {
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    if (QAbstractItemModel* model = view->model()) {
        // The row number is noted before the reset, because the view drops its current index
        // during it.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { rowBeforeReset_ = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1; });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            const int count = view_->model()->rowCount();
            if (rowBeforeReset_ >= 0 && count > 0) {
                // With row 7 current and only 5 rows after the reset, min(7, 4) picks the last
                // row. position_ is left alone, so the same button stays focused if the row still
                // has it.
                view_->setCurrentIndex(view_->model()->index(std::min(rowBeforeReset_, count - 1), 0));
            }
            rowBeforeReset_ = -1;
        });
    }
}

// Meant for the delegate: option.widget has to be the list itself, whose RowKeys is found as its
// direct child.
int RowKeys::focusedButton(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_HasFocus)) return kNoButton;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const auto* keys = view ? view->findChild<RowKeys*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return keys ? keys->focused(view->currentIndex()) : kNoButton;
}

int RowKeys::focused(const QModelIndex& row) const {
    if (!row.isValid()) return kNoButton;
    const std::vector<int> buttons = buttons_(row);
    if (buttons.empty()) return kNoButton;
    // position_ may be past the end when the row now shows fewer buttons: position 2 in a row of
    // two gives the second one.
    return buttons[static_cast<std::size_t>(std::clamp(position_, 0, static_cast<int>(buttons.size()) - 1))];
}

// Runs also when the row stays the same, so Up in the first row goes back to its first button.
void RowKeys::makeCurrent(int row) {
    const QModelIndex index = view_->model()->index(row, 0);
    position_ = 0;
    view_->setCurrentIndex(index);
    // The list scrolls first, since that moves the rectangle that the page around it is then asked
    // to show.
    view_->scrollTo(index);
    showInScrollArea(view_, view_->visualRect(index));
    view_->viewport()->update();
}

// Returns true even for an empty list, so the view never handles these keys itself.
bool RowKeys::moveRow(int key) {
    const int count = view_->model()->rowCount();
    if (count == 0) return true;
    const QModelIndex current = view_->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    switch (key) {
    case Qt::Key_Up: row = std::max(0, row - 1); break;
    case Qt::Key_Down: row = std::min(count - 1, row + 1); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count - 1; break;
    default: {
        // A page: the rows that fit in what the user sees of the list.
        const int step = key == Qt::Key_PageDown ? 1 : -1;
        // Distances are measured between row centres, so rows of different heights work. With rows
        // 40 high and 120 visible, PageDown from row 0 passes 40 and 80 and stops at row 3, where
        // 120 is reached.
        const int from = view_->visualRect(view_->model()->index(row, 0)).center().y();
        const int page = std::max(1, visibleHeight(view_));
        int target = row;
        while (target + step >= 0 && target + step < count) {
            target += step;
            if (std::abs(view_->visualRect(view_->model()->index(target, 0)).center().y() - from) >= page) break;
        }
        row = target;
    }
    }
    makeCurrent(row);
    return true;
}

// False means there is no button that way and nothing changed; eventFilter() then lets Tab go on
// to the next widget.
bool RowKeys::moveButton(int step) {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) return false;
    const int count = static_cast<int>(buttons_(current).size());
    // The inner max keeps the clamp's bounds in order for a row without buttons. With two buttons,
    // a step of 1 from position 1 gives 2, which is refused.
    const int position = std::clamp(position_, 0, std::max(0, count - 1)) + step;
    if (position < 0 || position >= count) return false;
    position_ = position;
    view_->viewport()->update();
    return true;
}

void RowKeys::takeFocusBack() {
    focusList(view_);
    // The window manager gives the window back after a dialog has gone; the
    // focus is set again then.
    QWidget* window = screenWindow(view_);
    if (!window->isActiveWindow()) {
        refocusOn_ = window;
        window->installEventFilter(this);
    }
}

bool RowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == refocusOn_ && event->type() == QEvent::WindowActivate) {
        refocusOn_->removeEventFilter(this);
        refocusOn_ = nullptr;
        // After the window's own handling, which would focus the window.
        QMetaObject::invokeMethod(this, [this] { if (view_->isVisible() && view_->isEnabled()) focusList(view_); },
                                  Qt::QueuedConnection);
    }
    if (watched != view_) return QObject::eventFilter(watched, event);
    // The second half of a press that left the list disabled: the focus returns once it is
    // enabled.
    if (event->type() == QEvent::EnabledChange && refocusWhenEnabled_ && view_->isEnabled()) {
        refocusWhenEnabled_ = false;
        if (view_->isVisible()) takeFocusBack();
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (event->type() == QEvent::FocusIn && !view_->currentIndex().isValid() && view_->model() &&
            view_->model()->rowCount() > 0) {
            makeCurrent(0);
        }
        view_->viewport()->update();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Shift is not among these, because Shift+Tab arrives as Backtab with Shift held.
    if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int key = keyEvent->key();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return moveRow(key);
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The result is ignored: at either end Left and Right are still consumed.
        moveButton(key == Qt::Key_Right ? 1 : -1);
        return true;
    // Past the row's last (or before its first) button, Tab leaves the list.
    case Qt::Key_Tab: return moveButton(1);
    case Qt::Key_Backtab: return moveButton(-1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Delete: {
        const QModelIndex current = view_->currentIndex();
        if (!current.isValid()) return true;
        int button = focused(current);
        if (key == Qt::Key_Delete) {
            const std::vector<int> buttons = buttons_(current);
            // Delete ignores the focused button and works only if the row offers deleteButton_.
            button = std::find(buttons.begin(), buttons.end(), deleteButton_) != buttons.end() ? deleteButton_
                                                                                            : kNoButton;
        }
        if (button == kNoButton) return true;
        // The button may open a modal dialog or re-read the books: both wait
        // until the list has finished handling the key.
        QMetaObject::invokeMethod(
            this,
            [this, row = QPersistentModelIndex(current), button] {
                // The row may have gone between the key and this call; the persistent index is
                // then invalid and the press is dropped.
                if (!row.isValid()) return;
                // The press may delete the list and this object with it, so the view is checked
                // through this pointer before any member is used again.
                const QPointer<QAbstractItemView> view(view_);
                press_(row, button);
                // A dialog that the button opened, or the action it started,
                // hands the focus back to the list, so the keyboard goes on
                // from the same row.
                if (!view || !view->isVisible() || QApplication::activeModalWidget()) return;
                if (view->isEnabled()) {
                    takeFocusBack();
                } else {
                    refocusWhenEnabled_ = true;
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

void paintRowFocus(QPainter& painter, const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_HasFocus)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFocus, 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 pixel to each side of its line, so moving the line in by 1 keeps the
    // frame inside the row.
    painter.drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 6, 6);
    painter.restore();
}

void paintButtonFocus(QPainter& painter, const QRect& button) {
    if (button.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFocus, 2, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // Drawn outside the button: the line lies 2 pixels out and covers 1 to 3, which leaves a gap
    // of 1 around the button.
    painter.drawRoundedRect(QRectF(button).adjusted(-2, -2, 2, 2), 5, 5);
    painter.restore();
}

} // namespace app
