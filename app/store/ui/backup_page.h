#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "core/civil_time.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

class Ledger;

// The Backup and Restore page: saves the whole ledger to a file of the
// user's choice (plain or with a password), restores it from such a file,
// and undoes the last restore from the recovery copy. Encoding and decoding
// run on workers.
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

    // ledger is the running application's, owned by the home screen, which
    // outlives the page; it is empty while the data is not open.
    BackupPage(const std::optional<Ledger>& ledger, bool createOnOpen, FileDialogs dialogs = {},
               QWidget* parent = nullptr);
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
    void readStatus();
    void showStatus();
    void retranslate();
    void create();
    void restore(bool recovery);
    std::optional<std::string> askPassword(bool creating);
    bool begin();
    // failed: the message says that the action failed.
    void finish(const std::string& message = {}, bool failed = false);
    // Runs work on a worker, then next on this thread; a failure ends the
    // action with its message (a refusal's own, else failureText).
    void background(std::function<void()> work, std::function<void()> next, std::string failureText);

    const std::optional<Ledger>& ledger_;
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
    QLabel* messageLabel_ = nullptr;
};

} // namespace app
