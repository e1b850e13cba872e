#include "app/shell/ui/fitted_list.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace app {

namespace {

// The rows' height: the bottom of the last row once it is laid out, else
// what the list can scroll through (a batched layout still under way).
int rowsHeight(const QListView& list) {
    const int rows = list.model() ? list.model()->rowCount(list.rootIndex()) : 0;
    if (rows == 0) return 0;
    const QRect last = list.visualRect(list.model()->index(rows - 1, 0, list.rootIndex()));
    const int scrolled = list.verticalScrollBar()->value();
    const int laidOut = list.viewport()->height() + list.verticalScrollBar()->maximum();
    if (!last.isValid()) return laidOut;
    return std::max(last.bottom() + 1 + scrolled + list.spacing(), list.verticalScrollBar()->maximum() > 0 ? laidOut : 0);
}

void fit(QListView* list) {
    const int frame = 2 * list->frameWidth();
    const int height = rowsHeight(*list) + frame;
    if (list->height() != height || list->minimumHeight() != height) list->setFixedHeight(height);
    list->verticalScrollBar()->setValue(0);
}

} // namespace

void fitListToRows(QListView* list) {
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFixedHeight(2 * list->frameWidth());
    // Several changes in one turn give one fit, after the list has laid out.
    auto* pending = new QTimer(list);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, list, [list] { fit(list); });
    const auto later = [pending] { pending->start(); };
    QObject::connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, pending, later);
    const auto watch = [list, pending, later] {
        if (!list->model()) return;
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, pending, later);
        QObject::connect(list->model(), &QAbstractItemModel::layoutChanged, pending, later);
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, pending, later);
        QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, pending, later);
        QObject::connect(list->model(), &QAbstractItemModel::dataChanged, pending, later);
    };
    watch();
    // The current row (moved by keyboard) is brought into the page's view.
    if (QItemSelectionModel* selection = list->selectionModel()) {
        QObject::connect(selection, &QItemSelectionModel::currentChanged, list, [list](const QModelIndex& current) {
            QWidget* up = list->parentWidget();
            while (up && !qobject_cast<QScrollArea*>(up)) up = up->parentWidget();
            auto* area = qobject_cast<QScrollArea*>(up);
            if (!area || !area->widget() || !current.isValid()) return;
            const QRect row = list->visualRect(current);
            const QPoint centre = list->viewport()->mapTo(area->widget(), row.center());
            area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
        });
    }
}

} // namespace app
