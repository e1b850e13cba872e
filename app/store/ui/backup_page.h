#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "app/store/ui/page_context.h"
#include "core/civil_time.h"

class QLabel;
class QProgressBar;
class QTimer;
class QPushButton;

namespace app {

class Ledger;

// The Backup and Restore page: saves the whole ledger to a file of the
// user's choice (plain or with a password), restores it from such a file,
// and undoes the last restore from the recovery copy. Every read and write
// of the store and of the backup files runs on the context's runner, which
// stays busy from the first dialog of an action until it ended.
class BackupPage : public QWidget {
    Q_OBJECT

public:
    // How the files are chosen; an empty path means cancelled. A missing one
    // is the platform's dialog.
    struct FileDialogs {
        std::function<QString(QWidget* parent, const QString& suggestedName)> save;
        std::function<QString(QWidget* parent)> open;
    };
    static FileDialogs defaultFileDialogs();

    // The context's ledger is empty while the data is not open; its
    // runner's busy state is the page's.
    BackupPage(const PageContext& context, bool createOnOpen, FileDialogs dialogs = {}, QWidget* parent = nullptr);
    ~BackupPage() override;

    bool busy() const { return busy_; }
    QString message() const;

    // "dd/MM/yyyy · HH:mm" in local time, the time as the language writes it.
    static QString formatDate(const core::DateTime& date);

    // Opens the restored data again; the restore ends (busy, the message)
    // only once it calls done.
    using RestoredHandler = std::function<void(std::function<void()> done)>;
    void setOnRestored(RestoredHandler handler) { onRestored_ = std::move(handler); }

signals:
    void busyChanged(bool busy);
    // A backup was installed; the data should be opened again.
    void restored();

private:
    struct Job;
    // The records a restore has written of how many, and whether its cancel
    // was asked: shared with the worker that writes them.
    struct RestoreMeter;
    void showRestoreMeter();
    // Reads the date of the last backup and whether a recovery copy
    // exists; then runs next (may be empty).
    void readStatus(std::function<void()> next);
    void showStatus();
    void retranslate();
    void create();
    void saveEncoded(const std::shared_ptr<Job>& job, const std::shared_ptr<RunnerTask>& task);
    void restore(bool recovery);
    void askRestorePassword(const std::shared_ptr<Job>& job, const std::shared_ptr<RunnerTask>& task);
    void confirmRestore(const std::shared_ptr<Job>& job, const std::shared_ptr<RunnerTask>& task);
    std::optional<std::string> askPassword(bool creating);
    // Starts an action on the runner; a failure of its steps ends it with
    // the refusal's message, else failureText. Null while busy.
    std::shared_ptr<RunnerTask> begin(const char* failureText);
    // failed: the message says that the action failed.
    void finish(const std::string& message = {}, bool failed = false);

    PageContext context_;
    FileDialogs dialogs_;
    RestoredHandler onRestored_;
    bool busy_ = false;
    std::optional<core::DateTime> lastBackup_;
    bool recoveryAvailable_ = false;
    std::string message_;
    bool messageFailed_ = false;
    QLabel* title_ = nullptr;
    QPushButton* cloudToggle_ = nullptr;
    QLabel* cloudText_ = nullptr;
    QLabel* advice_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* recovery_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelRestore_ = nullptr;
    QTimer* meterTimer_ = nullptr;
    std::shared_ptr<RestoreMeter> meter_;
    QLabel* messageLabel_ = nullptr;
};

} // namespace app
