#pragma once

#include <cstdint>
#include <tuple>

#include <QWidget>

#include "app/home/history_rules.h"
#include "app/store/ui/latest_work.h"

class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace app {

class HomeContext;
class HistoryDelegate;
class HistoryModel;
class PersonalRowsModel;

// The panel "Histórico neste aparelho": the business's entries filtered by
// year, activity and official key, with their row actions and, while the
// declaration asks for it, the review of marked entries.
class HistoryView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryView(HomeContext& home, QWidget* parent = nullptr);
    ~HistoryView() override;

    // The review the declaration handed back (an inactive one ends it). Its
    // marks follow the declaration's reasons, worked out off the UI thread
    // now and after every reading of the books; they show when they arrive.
    void setReview(HistoryReview review);
    // Whether reasons asked for are still being worked out (tests).
    bool reviewMarksRunning() const { return reviewMarks_.running(); }
    const HistoryReview& review() const { return review_; }

    QListView* list() const { return list_; }
    HistoryModel* model() const { return model_; }
    // Where the painted control of a key lies in the list's viewport
    // ("entry-edit-<id>", "entry-delete-<id>", "entry-complete-<id>",
    // "entry-asset-<id>"); empty
    // when the row is not listed or offers no such control.
    QRect controlRect(const QString& key) const;

    void editEntry(const Entry& entry);
    void deleteEntry(const Entry& entry);
    void completeEntry(const Entry& entry);

signals:
    // The review card's way back to the declaration of that year.
    void backToDeclaration(int year);

private:
    void showBooks();
    void selectionMoved();
    void reviewBar();
    void requestReviewMarks();
    void chooseYear(int index);
    void chooseFilter(bool activity, int index);
    void onAction(int row, int action);

    HomeContext& home_;
    HistoryReview review_;
    // Counts the reviews begun, so reasons of an earlier one never apply.
    std::uint64_t reviewNumber_ = 0;
    LatestWork reviewMarks_;
    std::size_t languageListener_ = 0;
    bool showing_ = false;
    // What of the shared selection the list depends on, as last shown.
    std::tuple<int, bool, std::optional<std::string>, std::optional<std::string>> shownSelection_;

    QLabel* title_ = nullptr;
    QToolButton* personalToggle_ = nullptr;
    QLabel* personalSubtitle_ = nullptr;
    QListView* personalList_ = nullptr;
    PersonalRowsModel* personalModel_ = nullptr;
    QFrame* reviewCard_ = nullptr;
    QLabel* reviewCount_ = nullptr;
    QLabel* reviewHint_ = nullptr;
    QPushButton* reviewBack_ = nullptr;
    QPushButton* reviewToggle_ = nullptr;
    QLabel* yearLabel_ = nullptr;
    QComboBox* year_ = nullptr;
    QLabel* activityLabel_ = nullptr;
    QComboBox* activityFilter_ = nullptr;
    QLabel* categoryLabel_ = nullptr;
    QComboBox* categoryFilter_ = nullptr;
    QLabel* incomeTotal_ = nullptr;
    QLabel* expenseTotal_ = nullptr;
    QLabel* activityHint_ = nullptr;
    QLabel* empty_ = nullptr;
    QListView* list_ = nullptr;
    HistoryModel* model_ = nullptr;
    HistoryDelegate* delegate_ = nullptr;
};

} // namespace app
