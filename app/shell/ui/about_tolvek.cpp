/*
 * Shows the About view and asks the update manifest for the latest release, with the URL opener,
 * the time limit and the timers passed in from outside. A check goes from the button to check(),
 * then to fetchLatestRelease(), which handles the limit and the decoding and hands an optional
 * result back to finishCheck(). An empty result stands for every kind of failure. Errors while
 * opening the install page or reading the package information go to reportFailure(), and the
 * dialog carries on.
 */
#include "app/shell/ui/about_tolvek.h"

#include <exception>
#include <memory>

#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/failure.h"

namespace app {
// timers is kept as a reference, so the source must outlive the view.
AboutView::AboutView(std::optional<PackageInfo> info, QWidget* parent, AboutServices services, TimerSource& timers)
    : QWidget(parent), info_(std::move(info)), services_(std::move(services)), timers_(timers) {
    // Calling an empty std::function throws, so the default is filled in once here and the click
    // handler needs no test.
    if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("about"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* name = new QLabel(QStringLiteral("Tolvek Veículos"));
    QFont large = name->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    name->setFont(large);
    column->addWidget(name);
    version_ = new QLabel;
    version_->setObjectName(QStringLiteral("about-version"));
    developer_ = new QLabel;
    developer_->setObjectName(QStringLiteral("about-developer"));
    for (QLabel* line : {version_, developer_}) {
        line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(line);
    }
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("about-progress"));
    // Equal limits of 0 show movement without a percentage, since the duration of a check is
    // unknown.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("about-status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(status_);
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    download_ = new QPushButton;
    download_->setObjectName(QStringLiteral("about-download"));
    check_ = new QPushButton;
    check_->setObjectName(QStringLiteral("about-check"));
    close_ = new QPushButton;
    close_->setObjectName(QStringLiteral("about-close"));
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    for (QPushButton* button : {download_, check_, close_}) {
        // Without this, Enter in the dialog could press one of these buttons, as QDialog makes
        // push buttons auto-default.
        button->setAutoDefault(false);
        actions->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    layout->addLayout(actions);

    // Everything thrown is caught here because an exception must not leave a slot and pass through
    // Qt's event loop. The opener's bool result is not used.
    connect(download_, &QPushButton::clicked, this, [this] {
        // The dialog stays open whatever the browser does.
        try {
            services_.openUrl(QUrl(qs(installPageUri())));
        } catch (...) {
            reportFailure("tolvek.ui", "opening the install page");
        }
    });
    connect(check_, &QPushButton::clicked, this, &AboutView::check);
    connect(close_, &QPushButton::clicked, this, &AboutView::closeRequested);
    new LanguageScope(this, [this] { retranslate(); });
    retranslate();
    setMinimumWidth(380);
}

AboutView::~AboutView() {
    // The reply must not report to a view that is going away.
    if (reply_) {
        // Disconnecting first matters: abort() emits finished synchronously, and the handler would
        // call back into this view. Disconnecting also releases the handler's hold on the timer.
        reply_->disconnect(this);
        reply_->abort();
    }
    // client_ is a QPointer and turns null once the client of an ended check is gone; deleting
    // null does nothing. A reply still running is a child of the client and goes with it.
    delete client_;
}

void AboutView::check() {
    // state_ leaves busy only in finishCheck(), after the old client was scheduled for deletion,
    // so overwriting client_ below loses nothing.
    if (state_ == UpdateCheck::busy) return;
    state_ = UpdateCheck::busy;
    retranslate();

    // A new client per check, gone when the check ends.
    client_ = new QNetworkAccessManager(this);
    reply_ = fetchLatestRelease(*client_, services_.checkLimit, timers_, this, [this](std::optional<UpdateInfo> latest) {
        // Deleted later because this callback runs inside a signal of a reply that the client
        // owns.
        client_->deleteLater();
        finishCheck(std::move(latest));
    });
}

void AboutView::finishCheck(std::optional<UpdateInfo> latest) {
    // checkOutcome() needs latest before it is moved into latest_, and retranslate() needs both
    // new members.
    state_ = checkOutcome(installedBuild(info_), latest);
    latest_ = std::move(latest);
    retranslate();
    emit checkFinished();
}

void AboutView::retranslate() {
    version_->setText(qs(aboutVersionLine(info_)));
    developer_->setText(qs(aboutDeveloperLine()));
    const QString status = qs(updateCheckText(state_, latest_));
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    progress_->setVisible(state_ == UpdateCheck::busy);
    download_->setText(qs(app::tr("Baixar atualização")));
    download_->setVisible(state_ == UpdateCheck::available);
    check_->setText(qs(app::tr("Verificar atualização")));
    check_->setEnabled(state_ != UpdateCheck::busy);
    close_->setText(qs(app::tr("Fechar")));
}

// The reply schedules its own deletion once it finishes, so a caller that keeps the pointer needs
// a guarded one, as reply_ is. If receiver dies first, the handler never runs and the reply is
// left to its client.
QNetworkReply* fetchLatestRelease(QNetworkAccessManager& client, std::chrono::milliseconds limit,
                                  TimerSource& timers, QObject* receiver,
                                  std::function<void(std::optional<UpdateInfo>)> done) {
    QNetworkRequest request(QUrl(qs(updateManifestUri())));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = client.get(request);
    // The limit lives as long as the answer can still be delivered: it goes
    // with the reply or the receiver.
    std::shared_ptr<Timer> timer =
        timers.make(limit, true, [guarded = QPointer<QNetworkReply>(reply)] {
            if (guarded) guarded->abort();
        });
    timer->start();
    // The captured timer keeps the limit alive after this function returns. With receiver as
    // context, done cannot run on a destroyed object.
    QObject::connect(reply, &QNetworkReply::finished, receiver, [reply, timer, done = std::move(done)] {
        timer->stop();
        std::optional<UpdateInfo> latest;
        // With the default limit of 8 seconds, an answer still incomplete after 8 seconds is
        // aborted, error() reports the cancellation, the body is not read and done gets an empty
        // value.
        if (reply->error() == QNetworkReply::NoError) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            latest = readUpdateManifest(status, std::string_view(body.constData(), body.size()));
        }
        // Only scheduled here, since the reply is still emitting finished.
        reply->deleteLater();
        done(std::move(latest));
    });
    return reply;
}

void showAboutTolvek(QWidget* parent, AboutServices services) {
    std::optional<PackageInfo> info;
    try {
        info = packageInfo();
    } catch (...) {
        reportFailure("tolvek.ui", "reading the package information");
        info.reset();
    }
    showAppDialog(parent, [&info, &services](QDialog& dialog) {
        dialog.setWindowTitle(qs(app::tr("Sobre o Tolvek")));
        // services is moved out through the captured reference, so this builder can serve one view
        // only, and it must run before the function returns.
        auto* view = new AboutView(info, nullptr, std::move(services));
        QObject::connect(view, &AboutView::closeRequested, &dialog, [&dialog] { closeDialog(dialog); });
        return view;
    });
}

} // namespace app
