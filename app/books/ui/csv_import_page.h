#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "app/books/csv_import_state.h"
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

// A card of the import screen: thin dark-blue border, rounded corners, the
// title above the children. The card of the file's own line is light blue.
QFrame* importCard(const QString& title, const QList<QWidget*>& children);

// "Importar extrato": brings the lines of a bank or e-wallet statement file
// into one account, one reviewed line at a time. The import is kept on the
// device from the moment the file is chosen, so it can be left at any
// moment and resumed without choosing the file again. Decoding, hashing and
// mapping the file run on workers.
class CsvImportPage : public QWidget {
    Q_OBJECT

public:
    CsvImportPage(Ledger& ledger, Usage usage, std::function<void()> onChanged,
                  std::function<void()> onCreateAccount, QWidget* parent = nullptr);
    ~CsvImportPage() override;

    // Opens the page full-screen as a modal dialog; returns once it closed.
    static void open(QWidget* parent, Ledger& ledger, Usage usage, std::function<void()> onChanged,
                     std::function<void()> onCreateAccount);

    // The open-file dialog; an empty path means cancelled. None restores
    // the platform's dialog.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);
    // The asset folder that holds "import/cp932.json".
    static void setAssetsFolder(const std::filesystem::path& assets);

    const CsvImportState& state() const { return state_; }
    bool busy() const { return busy_; }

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
    void renderMapping();
    void rebuildColumnBlocks();
    void applyTextScale();

    // The guard of every action: one at a time, the error line, busy.
    bool begin();
    void finish();
    void fail(const std::exception_ptr& failure);
    void step(const std::function<void()>& action);
    // Writes the source on a worker, then marks it stored and saves the progress.
    void storeSourceThen(std::function<void()> next);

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

    Ledger& ledger_;
    std::function<void()> onChanged_;
    std::function<void()> onCreateAccount_;
    CsvImportState state_;
    bool busy_ = false;
    QTimer draftTimer_;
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

    QFrame* storedCard_ = nullptr;
    QLabel* storedTitle_ = nullptr;
    QLabel* storedFile_ = nullptr;
    QPushButton* resume_ = nullptr;
    QLabel* storedNote_ = nullptr;
    QPushButton* discard_ = nullptr;

    QWidget* mapping_ = nullptr;
    QLabel* mappingIntro_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QComboBox* account_ = nullptr;
    QLabel* noAccounts_ = nullptr;
    QPushButton* createAccount_ = nullptr;
    QPushButton* choose_ = nullptr;
    QLabel* fileInfo_ = nullptr;
    QLabel* fileHint_ = nullptr;
    QWidget* columnBlocks_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    std::map<std::string, QComboBox*> columnChoices_;
    QLabel* yearLabel_ = nullptr;
    QLineEdit* year_ = nullptr;
    QPushButton* start_ = nullptr;

    CsvReviewView* review_ = nullptr;
};

} // namespace app
