/*
 * Puts the given widgets in a scrolling column and floats a round button over its lower right
 * corner that glides the column back to the top. Changes of the scroll bar's value or range lead
 * to scrolled(), which alone decides whether the button shows. The glide animates that same value,
 * so the button is reconsidered at each step on the way up.
 */
#include "app/shell/ui/scroll_to_top_list.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/focus_in_view.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/zoom_rules.h"

namespace app {
namespace {

constexpr int kButtonRoom = 48;
constexpr int kButtonMargin = 12;
constexpr int kScrollToTopMs = 260;

} // namespace

ScrollToTopList::ScrollToTopList(QMargins insets, const QList<QWidget*>& children, QWidget* parent)
    : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Room below the last child for the button.
    column->setContentsMargins(insets + QMargins(0, 0, 0, kButtonRoom));
    // The layout gives the children to the body as their parent, so they are deleted with the
    // list.
    for (QWidget* child : children) column->addWidget(child);
    column->addStretch();
    setWidget(body);

    // A child of the list and not of the body, so it stays in place while the content scrolls.
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("back-to-top"));
    button_->setIcon(alignTopIcon());
    button_->setFixedSize(40, 40);
    button_->setStyleSheet(QStringLiteral(
        "QToolButton { border-radius: 20px; background: palette(button); border: 1px solid palette(mid); }"));
    button_->hide();
    connect(button_, &QToolButton::clicked, this, &ScrollToTopList::scrollToTop);
    new LanguageScope(button_, [this] { button_->setToolTip(QString::fromStdString(app::tr("Voltar ao topo"))); });
    button_->setToolTip(QString::fromStdString(app::tr("Voltar ao topo")));

    animation_ = new QPropertyAnimation(verticalScrollBar(), "value", this);
    animation_->setDuration(kScrollToTopMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);

    // A control inside taking the keyboard as the list glides up stops it
    // there: the way up would carry that control out of sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || animation_->state() != QAbstractAnimation::Running || !widget()->isAncestorOf(now)) return;
        animation_->stop();
        bringFocusIntoView(now);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollToTopList::scrolled);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollToTopList::scrolled);
    // The first check waits for the event loop, as the list has not been laid out yet here.
    QTimer::singleShot(0, this, &ScrollToTopList::scrolled);
}

// A second click during a glide starts again from where the list is now, with the full duration.
void ScrollToTopList::scrollToTop() {
    animation_->stop();
    animation_->setStartValue(verticalScrollBar()->value());
    animation_->setEndValue(verticalScrollBar()->minimum());
    animation_->start();
}

void ScrollToTopList::scrolled() {
    const bool show = backToTopShown(verticalScrollBar()->value() - verticalScrollBar()->minimum());
    // Comes with every step of a scroll, so the button is touched only when the answer changes.
    if (show == shown_) return;
    shown_ = show;
    button_->setVisible(show);
    if (show) {
        placeButton();
        button_->raise();
    }
}

void ScrollToTopList::placeButton() {
    const QRect area = viewport()->geometry();
    // QRect::right() is left + width - 1, hence the + 1. In a viewport 400 wide at x 0, the button
    // 40 wide goes to 399 + 1 - 12 - 40 = 348, which leaves the margin of 12.
    button_->move(area.right() + 1 - kButtonMargin - button_->width(), area.bottom() + 1 - kButtonMargin - button_->height());
}

void ScrollToTopList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeButton();
}

} // namespace app
