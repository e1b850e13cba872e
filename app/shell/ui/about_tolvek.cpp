#include "app/shell/ui/about_tolvek.h"

#include <exception>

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
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/failure.h"

namespace app {
namespace {

AboutView::UrlOpener defaultOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

AboutView::UrlOpener& urlOpener() {
    static AboutView::UrlOpener opener = defaultOpener();
    return opener;
}

std::chrono::milliseconds& checkLimit() {
    static std::chrono::milliseconds limit = std::chrono::seconds(8);
    return limit;
}

} // namespace

void AboutView::setUrlOpener(UrlOpener opener) {
    urlOpener() = opener ? std::move(opener) : defaultOpener();
}

void AboutView::setCheckLimit(std::chrono::milliseconds limit) {
    checkLimit() = limit;
}

AboutView::AboutView(std::optional<PackageInfo> info, QWidget* parent) : QWidget(parent), info_(std::move(info)) {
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
        button->setAutoDefault(false);
        actions->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    layout->addLayout(actions);

    connect(download_, &QPushButton::clicked, this, [] {
        // The dialog stays open whatever the browser does.
        try {
            urlOpener()(QUrl(qs(installPageUri())));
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
        reply_->disconnect(this);
        reply_->abort();
    }
    delete client_;
}

void AboutView::check() {
    if (state_ == UpdateCheck::busy) return;
    state_ = UpdateCheck::busy;
    retranslate();

    // A new client per check, gone when the check ends.
    client_ = new QNetworkAccessManager(this);
    reply_ = fetchLatestRelease(*client_, checkLimit(), this, [this](std::optional<UpdateInfo> latest) {
        client_->deleteLater();
        finishCheck(std::move(latest));
    });
}

void AboutView::finishCheck(std::optional<UpdateInfo> latest) {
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

QNetworkReply* fetchLatestRelease(QNetworkAccessManager& client, std::chrono::milliseconds limit,
                                  QObject* receiver, std::function<void(std::optional<UpdateInfo>)> done) {
    QNetworkRequest request(QUrl(qs(updateManifestUri())));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = client.get(request);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(limit);
    QObject::connect(reply, &QNetworkReply::finished, receiver, [reply, done = std::move(done)] {
        std::optional<UpdateInfo> latest;
        if (reply->error() == QNetworkReply::NoError) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            latest = readUpdateManifest(status, std::string_view(body.constData(), body.size()));
        }
        reply->deleteLater();
        done(std::move(latest));
    });
    return reply;
}

void showAboutTolvek(QWidget* parent) {
    std::optional<PackageInfo> info;
    try {
        info = packageInfo();
    } catch (...) {
        reportFailure("tolvek.ui", "reading the package information");
        info.reset();
    }
    showAppDialog(parent, [&info](QDialog& dialog) {
        dialog.setWindowTitle(qs(app::tr("Sobre o Tolvek")));
        auto* view = new AboutView(info);
        QObject::connect(view, &AboutView::closeRequested, &dialog, [&dialog] { closeDialog(dialog); });
        return view;
    });
}

} // namespace app
