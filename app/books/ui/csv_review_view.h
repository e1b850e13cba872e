#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "app/books/csv_import_state.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

// The review step of the statement import: the current line as the file
// has it beside what the books hold, the choices of how it enters the
// books, and the summary once no line is left. A thin view over the
// import's state: every choice is written into the state at once, the page
// runs the store operations.
class CsvReviewView : public QWidget {
    Q_OBJECT

public:
    explicit CsvReviewView(CsvImportState& state, QWidget* parent = nullptr);
    ~CsvReviewView() override;

    // Rebuilds every control from the state (a new line gets fresh fields).
    // Typing in the two text fields only updates the state; call this after
    // the state changed elsewhere.
    void refresh();
    // While the page runs an action every choice, radio entry and button is
    // disabled ("Abrir outro arquivo" stays enabled).
    void setBusy(bool busy);

signals:
    // A choice or a text field changed the state: the page arms its delayed
    // progress save.
    void edited();
    // The part-paid field passed its rule and the focus left the review: the
    // page confirms the line under its guard.
    void confirmRequested();
    void pauseRequested();
    void createAccountRequested();
    // The summary's button; the state is already back to the mapping without
    // a file.
    void openAnotherFileRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildLine(const StatementRow& line);
    QWidget* buildSummary();
    QWidget* fileCard(const StatementRow& line);
    QWidget* booksCard(const StatementRow& line);
    void addMatchItems(QList<QWidget*>& items, const std::vector<CsvImportState::Candidate>& candidates);
    void addMovementItems(QList<QWidget*>& items, const StatementRow& line, Usage usage,
                          const MoneyAccount* statementAccount);
    void addPointsItems(QList<QWidget*>& items, const StatementRow& line);
    void addBooksChoices(QList<QWidget*>& items, const StatementRow& line, Usage usage);
    void choose(const std::function<void()>& change);
    void requestConfirm();
    void pickDueDate(const StatementRow& line);
    void arrangeCards();
    void retranslate();

    CsvImportState& state_;
    bool busy_ = false;
    std::size_t languageListener_ = 0;
    QString announcedNotice_;
    // The control that had the keyboard when the line was confirmed, whose
    // namesake on the next line takes it once the page is no longer busy.
    QString confirmedFrom_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QBoxLayout* cards_ = nullptr;
    QLineEdit* walletPaid_ = nullptr;
    QLabel* walletError_ = nullptr;
};

} // namespace app
