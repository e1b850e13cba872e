/*
 * Shows each notice in one reused label, which a single-shot timer hides again. The label is in no
 * layout, so place computes its position whenever a notice appears or the host is resized.
 */
#include "app/home/ui/home_notices.h"

#include <algorithm>

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "app/home/home_frame_rules.h"

namespace app {

namespace {

const QString kBottomNoticeStyle = QStringLiteral("background:#323232; color:white;");
const QString kFloatingNoticeStyle = QStringLiteral("background:#323232; color:white; border-radius:6px;");
// A floating notice keeps this far above the bottom edge.
constexpr int kFloatingNoticeLift = 16;

} // namespace

HomeNotices::HomeNotices(QWidget* host, QWidget* bottomBar)
    : QObject(host), host_(host), bottomBar_(bottomBar), label_(new QLabel(host)), timer_(new QTimer(this)) {
    label_->setObjectName("home-notice");
    label_->setWordWrap(true);
    label_->setMargin(14);
    label_->setStyleSheet(kBottomNoticeStyle);
    label_->hide();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, label_, &QLabel::hide);
}

void HomeNotices::notice(const QString& text) { show(text, Kind::bottom); }

void HomeNotices::show(const QString& text, Kind kind) {
    kind_ = kind;
    label_->setStyleSheet(kind == Kind::floating ? kFloatingNoticeStyle : kBottomNoticeStyle);
    label_->setText(text);
    // Comes after the style and the text, because both affect the size measured.
    place();
    label_->show();
    label_->raise();
    // Restarts a running timer, so a notice that replaces another gets its full two seconds.
    timer_->start(2000);
}

QString HomeNotices::last() const { return label_->text(); }

void HomeNotices::followResize() {
    // A hidden label can wait, since show places it anyway.
    if (label_->isVisible()) place();
}

void HomeNotices::place() {
    if (kind_ == Kind::floating) {
        // The width comes first: the height of wrapped text depends on it.
        label_->setFixedWidth(floatingNoticeWidth(host_->width()));
        label_->adjustSize();
        // isVisibleTo ignores whether the host itself is on screen yet.
        const int bottom = bottomBar_->isVisibleTo(host_) ? bottomBar_->height() : 0;
        label_->move((host_->width() - label_->width()) / 2, host_->height() - bottom - label_->height() - kFloatingNoticeLift);
        return;
    }
    // Beside the zoom button, never over it.
    const int left = zoomButton_ ? zoomButton_->x() + zoomButton_->width() + 12 : 0;
    // Keeps the width positive when the host is narrower than the space left for the button.
    label_->setFixedWidth(std::max(1, host_->width() - left));
    label_->adjustSize();
    label_->move(left, host_->height() - label_->height());
}

} // namespace app
