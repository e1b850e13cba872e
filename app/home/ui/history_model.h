#pragma once

#include <QAbstractListModel>
#include <QRect>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QStyledItemDelegate>

#include "app/home/history_rules.h"
#include "app/store/entry_list.h"

namespace app {

// The listed entries of the history, one row each. Rows keep indices into
// the books' entries; texts are made when a row is measured or painted.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { EntryIdRole = Qt::UserRole + 1, IncomeRole, PendingRole };

    explicit HistoryModel(QObject* parent = nullptr);

    // Shows the listed entries of these books; the books must outlive the model
    // or the next call.
    void show(const HomeBooks& books, ActivityMap activities, HistoryReview review, std::vector<std::size_t> listed);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Entry* entryAt(int row) const;
    HistoryRowText rowText(int row) const;
    // Which lines and buttons the row shows, without making its texts.
    HistoryRowShape rowShape(int row) const;
    int rowOf(const std::string& entryId) const;

private:
    const HomeBooks* books_ = nullptr;
    ActivityMap activities_;
    HistoryReview review_;
    std::vector<std::size_t> listed_;
    std::set<std::string> linkedPayments_;
};

// The personal entries kept from older data, one read-only line each. A
// line's text is made when the list shows it: a book may hold tens of
// thousands of them, and the list is mostly closed.
class PersonalRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PersonalRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The listed entries are indices into the entries, which the model keeps.
    void show(EntryList entries, std::vector<std::size_t> listed);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    EntryList entries_;
    std::vector<std::size_t> listed_;
};

// The controls painted in a row, addressed by their keys.
enum class RowAction { complete, edit, remove, asset };

// Wide rows (from kWideRow of width) trail the amount with the edit and
// delete buttons; narrower rows put those buttons in a wrapping row below.
constexpr int kWideRow = 600;

struct RowGeometry {
    bool wide = false;
    QRect amount;
    QRect complete; // empty when the row offers none
    QRect asset;    // empty when the row offers none
    QRect edit;
    QRect remove;
    int height = 0;

    QRect rectOf(RowAction action) const;
    // The row's buttons in reading order (top to bottom, left to right).
    std::vector<RowAction> buttons() const;
};

// Paints one entry per row (no widgets) and reports clicks on its buttons.
class HistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HistoryDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the row's controls lie inside rect.
    RowGeometry geometry(const QRect& rect, const HistoryRowText& row, const QFont& font) const;
    void setBusy(bool busy) { busy_ = busy; }

signals:
    void actionClicked(int row, app::RowAction action);

private:
    bool busy_ = false;
    // Rows of one shape share their height: measured once per width and font
    // instead of once per row, so laying out tens of thousands stays cheap.
    mutable std::unordered_map<std::uint64_t, int> heights_;
    mutable QFont heightsFont_;
};

} // namespace app
