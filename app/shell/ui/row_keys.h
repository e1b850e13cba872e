#pragma once

#include <functional>

#include <QObject>

class QAbstractItemView;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace app {

// Keyboard use of a list whose rows are painted with their buttons: the
// list takes the focus (Tab), the arrows move its current row (the first
// one once it is entered), and Return, Enter, Space and Delete are handed,
// with the current row, to the list's owner, which presses the row's button
// for that key. Lives as long as the list.
class RowKeys : public QObject {
public:
    // Answers whether the key did something for that row.
    using Handler = std::function<bool(const QModelIndex& row, int key)>;
    static RowKeys* attach(QAbstractItemView* view, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RowKeys(QAbstractItemView* view, Handler handler);
    QAbstractItemView* view_;
    Handler handler_;
};

// The frame that marks the current row of such a list while it has the focus.
void paintRowFocus(QPainter& painter, const QStyleOptionViewItem& option);

} // namespace app
