#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QList>
#include <QString>
#include <QWidget>

#include "app/books/csv_import_screen.h"
#include "app/books/csv_import_state.h"
#include "app/shell/ui/timer_source.h"
#include "app/store/ui/page_context.h"
#include "app/store/usage.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace app {

class CsvReviewView;
class Ledger;
class ScrollToTopList;

// "Importar extrato": brings the lines of a bank or e-wallet statement file
// into one account, one reviewed line at a time. The import is kept on the
// device from the moment the file is chosen, so it can be left at any
// moment and resumed without choosing the file again. Every read and write
// of the store and of the chosen file, and the decoding, hashing and mapping
// of the file, run on the context's runner.
class CsvImportPage : public QWidget {
    Q_OBJECT

public:
    // onCreateAccount opens the account editor, which saves on the same
    // runner; the page reads the accounts again once the runner is free.
    CsvImportPage(const PageContext& context, Usage usage, std::function<void()> onChanged,
                  std::function<void()> onCreateAccount, QWidget* parent = nullptr);
    ~CsvImportPage() override;

    // Opens the page full-screen as a modal dialog; returns once it closed.
    static void open(QWidget* parent, const PageContext& context, Usage usage, std::function<void()> onChanged,
                     std::function<void()> onCreateAccount);

    // The statement file comes from the context's chooseImportFile (the
    // platform's dialog when it has none); the Shift-JIS table from
    // "import/cp932.json" in its assets folder.

    const CsvImportState& state() const { return state_; }
    bool busy() const { return activity_.busy; }

    // Leaves keeping the progress: the back button, "Continuar mais tarde"
    // and any attempt to close the page's window.
    void pause();

signals:
    void busyChanged(bool busy);
    // What had to be kept is kept; the opener closes the page now.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QFont scaledFont(double factor, bool bold) const;
    void showTitle();
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void retranslate();
    void render();
    void renderMapping(const CsvImportScreen& screen);
    void rebuildColumnBlocks();
    void applyTextScale();

    // The guard of every action: one at a time on the runner, the error
    // line, busy. A failure of a step ends the action with its message.
    // While only the page's own quiet save holds the runner, retry runs
    // once it is done (one retry at a time).
    bool begin(std::function<void()> retry = {});
    bool startTask();
    void finish();
    void fail(const std::exception_ptr& failure);
    void failWith(const std::string& message);
    void step(const std::function<void()>& action);
    // Runs change on a copy of the import on the runner's worker; the copy
    // replaces the shown import only once all of it succeeded, then next runs.
    void onStore(std::function<void(CsvImportState&, Ledger&)> change, std::function<void()> next);
    // Keeps the progress on the runner without making the page busy; false
    // when the runner is taken.
    bool saveProgressQuietly(bool reportFailure);

    void load();
    void choose();
    void prepare();
    void resume();
    void discard();
    void createAccount();
    void confirm();
    void leave();
    void edit(const std::function<void()>& change);
    void scheduleDraft();
    void saveDraft();
    void leftForeground(Qt::ApplicationState applicationState);

    PageContext context_;
    std::shared_ptr<RunnerTask> task_;
    CsvImportActivity activity_;
    std::function<void()> onChanged_;
    std::function<void()> onCreateAccount_;
    CsvImportState state_;
    std::unique_ptr<Timer> draftTimer_;
    std::string scrollKey_;
    std::string columnsKey_;
    QWidget* filteredWindow_ = nullptr;

    QToolButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* zoom_ = nullptr;
    ScrollToTopList* list_ = nullptr;
    QWidget* body_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* error_ = nullptr;

    // The card of an import kept from before.
    struct StoredCard {
        QFrame* card = nullptr;
        QLabel* title = nullptr;
        QLabel* file = nullptr;
        QPushButton* resume = nullptr;
        QLabel* note = nullptr;
        QPushButton* discard = nullptr;
    } stored_;

    // The first step: the account, the file, its columns and its year.
    struct MappingView {
        QWidget* box = nullptr;
        QLabel* intro = nullptr;
        QLabel* accountLabel = nullptr;
        QComboBox* account = nullptr;
        QLabel* noAccounts = nullptr;
        QPushButton* createAccount = nullptr;
        QPushButton* choose = nullptr;
        QLabel* fileInfo = nullptr;
        QLabel* fileHint = nullptr;
        QWidget* columnBlocks = nullptr;
        QVBoxLayout* columnLayout = nullptr;
        std::map<std::string, QComboBox*> columnChoices;
        QLabel* yearLabel = nullptr;
        QLineEdit* year = nullptr;
        QPushButton* start = nullptr;
    } mappingView_;

    CsvReviewView* review_ = nullptr;
};

} // namespace app
