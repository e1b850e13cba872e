#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/shell/package_info.h"
#include "app/shell/update_check.h"
#include "app/shell/ui/timer_source.h"

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QUrl;

namespace app {

// The About dialog: name, version, makers and the update check on request.
void showAboutTolvek(QWidget* parent);

// Asks the makers' update manifest for the latest release. done gets it, or
// nothing on any network, time-out, status or decoding failure; it runs only
// while receiver lives. The reply is the caller's to abort. The limit runs
// on timers.
QNetworkReply* fetchLatestRelease(QNetworkAccessManager& client, std::chrono::milliseconds limit,
                                  TimerSource& timers, QObject* receiver,
                                  std::function<void(std::optional<UpdateInfo>)> done);

// The About dialog's content. Closing it during a check drops the result.
class AboutView : public QWidget {
    Q_OBJECT

public:
    // A check's limit runs on timers.
    explicit AboutView(std::optional<PackageInfo> info, QWidget* parent = nullptr,
                       TimerSource& timers = eventLoopTimers());
    ~AboutView() override;

    UpdateCheck state() const { return state_; }

    // How the install page is opened (the system's browser unless replaced).
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);
    // How long a check may take in all (8 s unless replaced).
    static void setCheckLimit(std::chrono::milliseconds limit);

signals:
    void closeRequested();
    void checkFinished();

private:
    void check();
    void finishCheck(std::optional<UpdateInfo> latest);
    void retranslate();

    std::optional<PackageInfo> info_;
    TimerSource& timers_;
    UpdateCheck state_ = UpdateCheck::idle;
    std::optional<UpdateInfo> latest_;
    QPointer<QNetworkAccessManager> client_;
    QPointer<QNetworkReply> reply_;

    QLabel* version_;
    QLabel* developer_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* download_;
    QPushButton* check_;
    QPushButton* close_;
};

} // namespace app
