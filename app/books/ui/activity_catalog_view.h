#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include "app/books/activity_catalog.h"
#include "app/store/ui/page_context.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace app {

class LanguageScope;
class Ledger;

// The rows of the catalogue: activity cards, then the classifications
// section (its header, its note and one row per official key).
class ActivityCatalogModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { activity, section, note, classification };
    enum Role { KindRole = Qt::UserRole + 1, DetailRole, ActivityIdRole, OpenRole };

    struct Row {
        Kind kind = Kind::activity;
        QString title;
        QString detail; // second line of a card; empty when none
        QString id;     // activity id of a card
    };

    explicit ActivityCatalogModel(QObject* parent = nullptr);

    void show(std::vector<Row> rows, bool open);
    const Row* rowAt(int row) const;
    // The row of a kind with that title, or -1.
    int find(Kind kind, const QString& title) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> rows_;
    bool open_ = false;
};

// Paints the rows (no widgets per row); texts wrap to the list's width.
class ActivityCatalogDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ActivityCatalogDelegate(QListView* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int textWidth() const;
    QListView* list_;
};

// The Categories screen: the activities (income) or items (expenses) that
// entries can name, searchable in Portuguese or Japanese, the official
// classifications of the side, and the registration of one's own.
class ActivityCatalog : public QWidget {
    Q_OBJECT

public:
    // Stores a new activity on the runner's worker and answers it as
    // stored; a refusal throws core::FormatException. None is the store's
    // own registration.
    using AddActivity = std::function<Activity(Ledger& ledger, const ActivityDraft& draft)>;

    // The context's runner stores the registrations and re-reads the books
    // after them; its busy state is the screen's.
    ActivityCatalog(const PageContext& context, std::vector<Activity> activities, bool income, bool classifications,
                    AddActivity add = {}, QWidget* parent = nullptr);
    ~ActivityCatalog() override;

    const std::vector<Activity>& activities() const { return activities_; }
    bool income() const { return income_; }
    bool busy() const { return busy_; }
    bool classificationsOpen() const { return section_.open(); }
    QString lastNotice() const { return lastNotice_; }

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    ActivityCatalogModel* model() const { return model_; }

    void showIncome(bool income);
    void toggleClassifications();
    // Opens the registration dialog and stores what it gives; the list
    // shows it once the books were read again.
    void add();

signals:
    // A registration was stored (after the list shows it).
    void activityAdded(const app::Activity& activity);

private:
    void rebuild();
    void retranslate();
    void setBusy(bool busy);
    void notify(const QString& text);
    std::optional<ActivityDraft> askDraft();

    PageContext context_;
    std::vector<Activity> activities_;
    bool income_;
    bool classifications_;
    AddActivity add_;
    bool busy_ = false;
    ClassificationSection section_;
    QString lastNotice_;

    QLabel* title_ = nullptr;
    QPushButton* incomeButton_ = nullptr;
    QPushButton* expenseButton_ = nullptr;
    QButtonGroup* sides_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* empty_ = nullptr;
    QListView* list_ = nullptr;
    ActivityCatalogModel* model_ = nullptr;
    LanguageScope* language_ = nullptr;
};

} // namespace app
