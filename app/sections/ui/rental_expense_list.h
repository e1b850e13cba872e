#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QGroupBox>

#include "app/sections/etax_rental_record.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace app {

// The linkable expenses as a checkable table (the entry, its amount): only
// the rows in sight are laid out, so a book of thousands opens at once.
class RentalExpenseModel : public QAbstractTableModel {
public:
    RentalExpenseModel(RentalExpenseChoice& choice, std::function<void()> linksChanged, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void search(const QString& text);

private:
    RentalExpenseChoice& choice_;
    std::function<void()> linksChanged_;
};

// The panel of book expenses to link: its subtitle, a search field, the
// table and a line saying how many the search shows.
class RentalExpensePanel : public QGroupBox {
public:
    RentalExpensePanel(const RentalBooks& books, std::vector<std::string>& links, std::function<void()> linksChanged,
                       QWidget* parent = nullptr);
    void refreshTitle();

private:
    void refreshCount();

    RentalExpenseChoice choice_;
    RentalExpenseModel* model_;
    QLineEdit* search_;
    QTableView* table_;
    QLabel* count_;
};

} // namespace app
