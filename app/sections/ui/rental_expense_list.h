#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QString>

#include "app/sections/etax_rental_record.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace app {

// The lines of a check table: how many, the text of each cell, and the
// check of the first column.
struct CheckLines {
    std::function<std::size_t()> count;
    std::function<QString(std::size_t line, int column)> text;
    std::function<bool(std::size_t line)> checked;
    std::function<bool(std::size_t line)> checkable;
    std::function<void(std::size_t line, bool on)> check;
};

// A checkable table over lines held elsewhere: only the rows in sight are
// laid out, so a list of thousands opens at once.
class CheckLinesModel : public QAbstractTableModel {
public:
    CheckLinesModel(CheckLines lines, std::vector<QString> headers, std::function<void()> checkedChanged,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The lines changed as a whole (a new search).
    void reset();

private:
    bool holds(const QModelIndex& index) const;

    CheckLines lines_;
    std::vector<QString> headers_;
    std::function<void()> checkedChanged_;
};

// The table of a link panel: rows of one height, the last column sized for an amount.
QTableView* newCheckTable(CheckLinesModel& model, const char* name, const QString& accessibleName);

// The panel of book expenses to link: its subtitle, a search field, the
// table and a line saying how many the search shows.
class RentalExpensePanel : public QGroupBox {
public:
    RentalExpensePanel(const RentalBooks& books, std::vector<std::string>& links, std::function<void()> linksChanged,
                       QWidget* parent = nullptr);

private:
    void refreshTitle();
    void refreshCount();

    RentalExpenseChoice choice_;
    CheckLinesModel* model_;
    QLabel* count_;
};

// The panel of registered assets to link, with its subtitle.
class RentalAssetPanel : public QGroupBox {
public:
    RentalAssetPanel(const std::vector<FixedAsset>& assets, std::vector<std::string>& links, QWidget* parent = nullptr);

private:
    void refreshTitle();

    const std::vector<FixedAsset>& assets_;
    std::vector<std::string>& links_;
};

} // namespace app
