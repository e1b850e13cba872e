#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

namespace app {

// One row of the vehicle list: its three lines and the vehicle it opens.
struct VehicleListRow {
    std::string id;
    QString name;
    QString detail; // chassis and plate
    QString status; // purpose • condition or sale
};

// The vehicles the page's search and filter choose, in its order. A screen
// reader reads each row's three lines as one name.
class VehicleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { VehicleIdRole = Qt::UserRole + 1, DetailRole, StatusRole };

    explicit VehicleListModel(QObject* parent = nullptr);
    void setRows(std::vector<VehicleListRow> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<VehicleListRow> rows_;
};

// Paints a row (no widgets): the name in bold, the chassis and plate, then
// purpose and status, and an arrow that says it opens; in the palette's own
// colours, so a dark palette stays readable.
class VehicleRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list that scrolls under the page's fixed title: arrows and Page keys
// walk it, Enter or a click opens the current vehicle's card.
class VehicleList : public QListView {
    Q_OBJECT

public:
    explicit VehicleList(QWidget* parent = nullptr);
    VehicleListModel* rows() const { return model_; }

signals:
    void opened(const std::string& vehicleId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    VehicleListModel* model_;
};

} // namespace app
