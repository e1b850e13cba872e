#include "app/shell/ui/accounting_app.h"

#include <QFontDatabase>
#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/shell/app_language.h"

namespace app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Language listeners may run on any thread; the views change on theirs.
std::size_t listenOnUiThread(QObject* receiver, std::function<void()> onChange) {
    return AppLanguage::addListener([receiver, onChange = std::move(onChange)] {
        QMetaObject::invokeMethod(receiver, onChange, Qt::QueuedConnection);
    });
}

} // namespace

AccountingHome::AccountingHome(QWidget* parent) : QWidget(parent) {
    setObjectName("accounting-home");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName("home-title");
    title_->setMargin(16);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title_->setFont(titleFont);
    column->addWidget(title_);

    auto* bodyHolder = new QWidget(this);
    body_ = new QStackedLayout(bodyHolder);
    column->addWidget(bodyHolder, 1);

    progressPage_ = new QWidget(bodyHolder);
    auto* progressLayout = new QVBoxLayout(progressPage_);
    auto* progress = new QProgressBar(progressPage_);
    progress->setObjectName("home-progress");
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    body_->addWidget(progressPage_);

    retryPage_ = new QWidget(bodyHolder);
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryButton_ = new QPushButton(retryPage_);
    retryButton_->setObjectName("home-retry");
    retryButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                " padding:9px 24px; } QPushButton:hover { background:#1B6E98; }");
    retryLayout->addWidget(retryButton_, 0, Qt::AlignCenter);
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        loading_ = true;
        updateBody();
        load();
    });
    body_->addWidget(retryPage_);

    homePage_ = new QWidget(bodyHolder);
    homePage_->setObjectName("home-body");
    body_->addWidget(homePage_);

    // A message bar over the bottom edge, not part of the layout.
    noticeLabel_ = new QLabel(this);
    noticeLabel_->setObjectName("home-notice");
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setMargin(14);
    noticeLabel_->setStyleSheet("background:#323232; color:white;");
    noticeLabel_->hide();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, noticeLabel_, &QLabel::hide);

    languageListener_ = listenOnUiThread(this, [this] { retranslate(); });
    retranslate();
    updateBody();
    QTimer::singleShot(0, this, &AccountingHome::load);
}

AccountingHome::~AccountingHome() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingHome::load() {
    auto* watcher = new QFutureWatcher<OpeningResult>(this);
    connect(watcher, &QFutureWatcher<OpeningResult>::finished, this, [this, watcher] {
        apply(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([] {
        return openData(&Ledger::open, [] { return QLocale::system().name().toStdString(); });
    }));
}

void AccountingHome::apply(OpeningResult result) {
    if (result.ledger) {
        ledger_ = std::move(result.ledger);
        books_ = std::move(result.books);
        emit opened();
    } else {
        notice(qs(openingFailureNotice(result.diagnosticCode)));
        emit openingFailed(qs(result.diagnosticCode));
    }
    loading_ = false;
    retranslate();
    updateBody();
}

void AccountingHome::updateBody() {
    if (loading_) {
        body_->setCurrentWidget(progressPage_);
    } else if (!ledger_) {
        body_->setCurrentWidget(retryPage_);
    } else {
        body_->setCurrentWidget(homePage_);
    }
}

void AccountingHome::retranslate() {
    retryButton_->setText(qs(app::tr("Tentar abrir os dados novamente")));
    if (books_.business && !books_.business->name.empty()) {
        title_->setText(qs(books_.business->name));
    } else {
        title_->setText(qs(AppLanguage::pick("Tolvek Veículos", "Tolvek 車両版")));
    }
}

void AccountingHome::notice(const QString& text) {
    noticeLabel_->setText(text);
    placeNotice();
    noticeLabel_->show();
    noticeLabel_->raise();
    noticeTimer_->start(2000);
}

void AccountingHome::placeNotice() {
    const int width = this->width();
    noticeLabel_->setFixedWidth(width);
    noticeLabel_->adjustSize();
    noticeLabel_->move(0, height() - noticeLabel_->height());
}

void AccountingHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (noticeLabel_->isVisible()) placeNotice();
}

QString AccountingHome::lastNotice() const {
    return noticeLabel_->text();
}

AccountingApp::AccountingApp(QWidget* parent) : QWidget(parent), home_(new AccountingHome(this)) {
    setObjectName("accounting-app");
    setWindowTitle("Tolvek Veículos");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(home_);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x5C, 0x80));
    palette.setColor(QPalette::Link, QColor(0x15, 0x5C, 0x80));
    setPalette(palette);
    languageListener_ = listenOnUiThread(this, [this] { applyLanguage(); });
    applyLanguage();
}

AccountingApp::~AccountingApp() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingApp::applyLanguage() {
    // Japanese reads best in a Japanese face; the others keep the default.
    QFont font = QWidget::font();
    if (AppLanguage::isJapanese()) {
        font.setFamilies({"Noto Sans CJK JP", "Noto Sans JP", "IPAexGothic"});
    } else {
        font.setFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), "Noto Sans CJK JP"});
    }
    setFont(font);
}

} // namespace app
