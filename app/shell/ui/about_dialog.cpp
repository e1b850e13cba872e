/*
 * Builds the content of the About dialog and runs the update check that the user starts from it.
 * One state value drives the view: the check button sets it to busy, the network reply or the time
 * limit ends the request, and the outcome is stored before texts and visibility are recomputed
 * from it. The URL opener and the time limit live in function-local statics, so changing either
 * affects the whole process rather than one view. Package information is read before the dialog
 * opens and may be absent.
 */
#include "app/shell/ui/about_dialog.h"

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

namespace app {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

AboutView::UrlOpener defaultOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Returned by reference so that the setter can assign through it. The static is built on first
// use, so no other file's start-up order matters.
AboutView::UrlOpener& urlOpener() {
    static AboutView::UrlOpener opener = defaultOpener();
    return opener;
}

std::chrono::milliseconds& checkLimit() {
    static std::chrono::milliseconds limit = std::chrono::seconds(8);
    return limit;
}

} // namespace

// An empty function restores the default, so the click handler always finds something to call.
void AboutView::setUrlOpener(UrlOpener opener) {
    urlOpener() = opener ? std::move(opener) : defaultOpener();
}

// The limit is read when a check starts; a check already running keeps its old one.
void AboutView::setCheckLimit(std::chrono::milliseconds limit) {
    checkLimit() = limit;
}

AboutView::AboutView(std::optional<PackageInfo> info, QWidget* parent) : QWidget(parent), info_(std::move(info)) {
    setObjectName(QStringLiteral("about"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* name = new QLabel(QStringLiteral("Tolvek Veículos"));
    QFont large = name->font();
    // Scaled from the label's own font, so a 10 point default gives a 16 point heading.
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
    // A range of 0 to 0 puts the bar into its moving "busy" mode, as the length of a check is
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
    // Lets the content follow the width of the dialog, which the word-wrapped status line needs in
    // order to reflow.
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
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could
        // then press one of them, for instance to start a check.
        button->setAutoDefault(false);
        actions->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The buttons are laid out outside the scroll area and stay in view however long the content
    // gets.
    layout->addWidget(scroll);
    layout->addLayout(actions);

    connect(download_, &QPushButton::clicked, this, [] {
        // The dialog stays open whatever the browser does.
        try {
            urlOpener()(QUrl(qt(installPageUri())));
        } catch (const std::exception&) {
        }
    });
    connect(check_, &QPushButton::clicked, this, &AboutView::check);
    connect(close_, &QPushButton::clicked, this, &AboutView::closeRequested);
    new LanguageScope(this, [this] { retranslate(); });
    // The labels and buttons have no text until this first call, which also sets their visibility
    // from the current state.
    retranslate();
    setMinimumWidth(380);
}

AboutView::~AboutView() {
    // The reply must not report to a view that is going away.
    if (reply_) {
        // abort() emits finished at once, so the disconnect has to come first; otherwise the
        // handler would call finishCheck() on a half-destroyed view.
        reply_->disconnect(this);
        reply_->abort();
    }
    delete client_;
}

void AboutView::check() {
    // A second request during a running check is dropped, so there is one client and one reply at
    // a time.
    if (state_ == UpdateCheck::busy) return;
    state_ = UpdateCheck::busy;
    retranslate();

    // A new client per check, gone when the check ends.
    client_ = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(qt(updateManifestUri())));
    // Bypasses any cached copy, so an older manifest is not taken for the latest one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    reply_ = client_->get(request);
    // The timer is a child of the reply and goes with it. On time-out, abort() makes the reply
    // finish with an error, so a time-out takes the same path as any other network failure.
    auto* limit = new QTimer(reply_);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply_, &QNetworkReply::abort);
    limit->start(checkLimit());
    connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_.data()] {
        std::optional<UpdateInfo> latest;
        if (reply->error() == QNetworkReply::NoError) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            // The view points into body, which therefore has to outlive this call. After a network
            // error this is skipped and latest stays empty.
            latest = readUpdateManifest(status, std::string_view(body.constData(), body.size()));
        }
        // Deleted later, not now, because this code runs inside a signal of the reply.
        reply->deleteLater();
        client_->deleteLater();
        finishCheck(std::move(latest));
    });
}

void AboutView::finishCheck(std::optional<UpdateInfo> latest) {
    // The outcome is computed before latest is moved away, and both members are set before
    // retranslate() reads them. The signal comes last, so its listeners see the finished state.
    state_ = checkOutcome(installedBuild(info_), latest);
    latest_ = std::move(latest);
    retranslate();
    emit checkFinished();
}

// Recomputes all texts and visibility from the members alone, so it can run after a language
// change as well as after a state change.
void AboutView::retranslate() {
    version_->setText(qt(aboutVersionLine(info_)));
    developer_->setText(qt(aboutDeveloperLine()));
    const QString status = qt(updateCheckText(state_, latest_));
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    progress_->setVisible(state_ == UpdateCheck::busy);
    download_->setText(qt(app::tr("Baixar atualização")));
    download_->setVisible(state_ == UpdateCheck::available);
    check_->setText(qt(app::tr("Verificar atualização")));
    check_->setEnabled(state_ != UpdateCheck::busy);
    close_->setText(qt(app::tr("Fechar")));
}

void showAboutDialog(QWidget* parent) {
    std::optional<PackageInfo> info;
    try {
        info = packageInfo();
    } catch (const std::exception&) {
        info.reset();
    }
    // The builder reads info by reference, so it has to run before this function returns.
    showAppDialog(parent, [&info](QDialog& dialog) {
        dialog.setWindowTitle(qt(app::tr("Sobre o Tolvek")));
        auto* view = new AboutView(info);
        QObject::connect(view, &AboutView::closeRequested, &dialog, [&dialog] { closeDialog(dialog); });
        return view;
    });
}

} // namespace app
