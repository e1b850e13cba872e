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

// What the About dialog reaches outside itself.
struct AboutServices {
    // How the install page is opened; empty: the system's browser.
    std::function<bool(const QUrl&)> openUrl;
    // How long a check may take in all.
    std::chrono::milliseconds checkLimit = std::chrono::seconds(8);
};

// The About dialog: name, version, makers and the update check on request.
void showAboutTolvek(QWidget* parent, AboutServices services = {});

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
    explicit AboutView(std::optional<PackageInfo> info, QWidget* parent = nullptr, AboutServices services = {},
                       TimerSource& timers = eventLoopTimers());
    ~AboutView() override;

    UpdateCheck state() const { return state_; }

signals:
    void closeRequested();
    void checkFinished();

private:
    void check();
    void finishCheck(std::optional<UpdateInfo> latest);
    void retranslate();

    std::optional<PackageInfo> info_;
    AboutServices services_;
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
