#include "app/shell/ui/row_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace app {

RowKeys* RowKeys::attach(QAbstractItemView* view, Handler handler) { return new RowKeys(view, std::move(handler)); }

RowKeys::RowKeys(QAbstractItemView* view, Handler handler) : QObject(view), view_(view), handler_(std::move(handler)) {
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
}

bool RowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn && !view_->currentIndex().isValid() && view_->model() &&
        view_->model()->rowCount() > 0) {
        view_->setCurrentIndex(view_->model()->index(0, 0));
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool handled = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Delete;
    const QModelIndex current = view_->currentIndex();
    if (!handled || !current.isValid()) return QObject::eventFilter(watched, event);
    handler_(current, key == Qt::Key_Enter ? Qt::Key_Return : key);
    return true;
}

void paintRowFocus(QPainter& painter, const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_HasFocus)) return;
    painter.save();
    painter.setPen(QPen(QColor(0x15, 0x5C, 0x80), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 6, 6);
    painter.restore();
}

} // namespace app
