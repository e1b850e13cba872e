/*
 * Shows vehicles as a flat list whose rows are painted directly instead of being built from
 * widgets. Rows enter through the model's setRows(), which resets the model; the list answers the
 * reset by making the first row current. The delegate reads a row's three texts back through the
 * model's roles and draws them at the height its size hint promises. A click or an opening key
 * fetches the row's id by role and emits it, so the receiver doesn't depend on row numbers.
 */
#include "app/vehicles/ui/vehicle_list.h"

#include <utility>

#include <QKeyEvent>
#include <QPainter>
#include <QStringList>

namespace app {

namespace {

// paint() and sizeHint() both count on this padding: changed in one alone, the third line would be
// cut off or leave a gap.
constexpr int kPadding = 8;
constexpr int kArrowWidth = 24;

} // namespace

VehicleListModel::VehicleListModel(QObject* parent) : QAbstractListModel(parent) {}

void VehicleListModel::setRows(std::vector<VehicleListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int VehicleListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row is asked for its children; a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant VehicleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const VehicleListRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: {
        // A vehicle without chassis or plate is not read out as a pause.
        QStringList parts{row.name};
        if (!row.detail.isEmpty()) parts << row.detail;
        parts << row.status;
        return parts.join(", ");
    }
    case VehicleIdRole:
        return QString::fromStdString(row.id);
    case DetailRole:
        return row.detail;
    case StatusRole:
        return row.status;
    default:
        return {};
    }
}

void VehicleRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // The style is to draw the row's background and state only. With the text left in, the name
    // would appear a second time under the lines drawn below.
    panel.text.clear();
    // The style's own row: hover, selection and focus as every list shows them.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The right side gives up padding and arrow together: a row 200 wide leaves 200 - 8 - 32 = 160
    // for the text.
    const QRect area = option.rect.adjusted(kPadding, kPadding, -kPadding - kArrowWidth, -kPadding);
    const int line = option.fontMetrics.lineSpacing();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    const QFontMetrics boldMetrics(bold);
    painter->drawText(QRect(area.left(), area.top(), area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
    painter->setFont(option.font);
    const QString detail = index.data(VehicleListModel::DetailRole).toString();
    const QString status = index.data(VehicleListModel::StatusRole).toString();
    painter->drawText(QRect(area.left(), area.top() + line, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(detail, Qt::ElideRight, area.width()));
    painter->drawText(QRect(area.left(), area.top() + 2 * line, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(status, Qt::ElideRight, area.width()));
    painter->drawText(QRect(area.right(), option.rect.top(), kArrowWidth + kPadding, option.rect.height()),
                      Qt::AlignCenter, QStringLiteral("→"));
    painter->restore();
}

QSize VehicleRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The index is ignored, so rows come out equally high: a line spacing of 20 gives 3 * 20 + 2 *
    // 8 = 76. The width of 200 stands in while the view has given no rectangle yet.
    return {option.rect.width() > 0 ? option.rect.width() : 200, 3 * option.fontMetrics.lineSpacing() + 2 * kPadding};
}

VehicleList::VehicleList(QWidget* parent) : QListView(parent), model_(new VehicleListModel(this)) {
    setModel(model_);
    setItemDelegate(new VehicleRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Holds only while sizeHint() gives the same height for every row; the view may measure one
    // row and use it for all.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSpacing(2);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        emit opened(index.data(VehicleListModel::VehicleIdRole).toString().toStdString());
    });
    // A new list starts at its first row, so the keyboard lands on a vehicle.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // An empty list has no first row, so nothing is made current and the opening keys do
        // nothing of their own.
        if (model_->rowCount() > 0) setCurrentIndex(model_->index(0, 0));
    });
}

// An opening key ends here once it has emitted the id. Without a current row, and for other keys,
// QListView handles it, which keeps the arrows and Page keys working.
void VehicleList::keyPressEvent(QKeyEvent* event) {
    const bool open = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (open && currentIndex().isValid()) {
        emit opened(currentIndex().data(VehicleListModel::VehicleIdRole).toString().toStdString());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace app
