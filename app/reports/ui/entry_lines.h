#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

namespace app {

// One entry as the reports list it: its description, a line of details and
// its amount at the end.
struct EntryLine {
    QString title;
    QString subtitle;
    QString amount;
};

// The entries of a report section, one painted row each: a year may hold
// tens of thousands of them.
class EntryLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit EntryLinesModel(std::vector<EntryLine> lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const EntryLine* lineAt(int row) const;

    // The roles beside the display role (the title).
    enum Role { SubtitleRole = Qt::UserRole + 1, AmountRole };

private:
    std::vector<EntryLine> lines_;
};

// Paints a row as the two lines of text with the amount beside them (a row
// without a subtitle wraps its title over both); shaded rows alternate a
// light blue ground with white.
class EntryLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit EntryLinesDelegate(bool shaded, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int rowHeight(const QFont& font) const;

private:
    bool shaded_;
};

// The list of a report section. On a page it is as tall as its rows, so that
// the page around it scrolls, and its rows are read, not clicked, so it stays
// out of the tab order. In a dialog, which must fit the screen, it scrolls
// inside itself: it asks for a dozen rows, shrinks to a few, and takes the
// keyboard focus so the arrows can scroll it.
class EntryLinesView : public QListView {
    Q_OBJECT

public:
    enum class Height { allRows, scrolling };

    EntryLinesView(std::vector<EntryLine> lines, bool shaded, Height height = Height::allRows,
                   QWidget* parent = nullptr);

    EntryLinesModel* lines() const { return model_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
    int heightOf(long long rows) const;

    EntryLinesModel* model_;
    EntryLinesDelegate* delegate_;
    Height height_;
};

} // namespace app
