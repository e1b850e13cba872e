/*
 * Shows a fixed-size widget inside a graphics view so that it can be zoomed, with an optional
 * header beside it and a horizontal scroll bar above it. The zoom is the view's transform, while
 * the header is built anew for each zoom. The view is always as tall as its zoomed content, so
 * vertical scrolling belongs to the scroll area around this widget. Pinches, Ctrl+wheel and keys
 * all end in zoomAround(), which first computes where both bars should stand, then applies the
 * zoom and moves the bars once the layout has run.
 */
#include "app/shell/ui/table_viewport.h"

#include <QScrollArea>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QtMath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/shell/ui/notices.h"

namespace app {
namespace {

// The same height is written in the bar's style sheet below; change both together.
constexpr int kScrollbarThickness = 10;
// One wheel notch or key press of a picture's zoom, and an arrow key's move.
constexpr double kPictureZoomStep = 1.25;
constexpr double kArrowStep = 40.0;

// Accepts a null bar, for a table outside any scroll area. With a range of 0 to 500, a target of
// 620.4 ends at 500.
void jumpTo(QScrollBar* bar, double target) {
    if (!bar) return;
    const int value = std::clamp(qRound(target), bar->minimum(), bar->maximum());
    if (value != bar->value()) bar->setValue(value);
}

} // namespace

TableViewport::TableViewport(QSize contentSize, QWidget* content, HeaderBuilder header, const QString& scrollbarKey,
                             int initialOffset, QWidget* parent)
    : QWidget(parent), contentSize_(contentSize), headerBuilder_(std::move(header)), initialOffset_(initialOffset) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    topStrip_ = new QWidget(this);
    topStrip_->setFixedHeight(static_cast<int>(kTableScrollbarInset));
    auto* stripLayout = new QVBoxLayout(topStrip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    topBar_ = new QScrollBar(Qt::Horizontal, topStrip_);
    topBar_->setObjectName(scrollbarKey);
    topBar_->setFixedHeight(kScrollbarThickness);
    topBar_->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { height: 10px; border-radius: 5px; background: palette(midlight); }"
        "QScrollBar::handle:horizontal { border-radius: 5px; background: palette(highlight); min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
    stripLayout->addWidget(topBar_);
    stripLayout->addStretch();
    column->addWidget(topStrip_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    headerSlot_ = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerSlot_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addStretch();
    // Bottom alignment keeps the header level with the table when their heights differ.
    row->addWidget(headerSlot_, 0, Qt::AlignBottom);

    view_ = new QGraphicsView(this);
    view_->setFrameShape(QFrame::NoFrame);
    // The view's own bars stay hidden but still hold the range and position; topBar_ is the one
    // the user drags.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this attribute the viewport gets no touch events and pinching could not work.
    view_->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    view_->viewport()->installEventFilter(this);
    auto* scene = new QGraphicsScene(view_);
    view_->setScene(scene);
    content->setFixedSize(contentSize_);
    proxy_ = scene->addWidget(content);
    // A fixed scene rectangle makes the scroll range follow from contentSize_ and the zoom alone.
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(contentSize_)));
    row->addWidget(view_, 1);
    column->addLayout(row);

    QScrollBar* inner = view_->horizontalScrollBar();
    // The two bars follow each other without a loop, as setValue() with the present value emits
    // nothing. The range is passed on too, because the top bar would otherwise cut values to its
    // own limits.
    connect(inner, &QScrollBar::rangeChanged, topBar_, &QScrollBar::setRange);
    connect(inner, &QScrollBar::valueChanged, topBar_, &QScrollBar::setValue);
    connect(topBar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::rangeChanged, this, &TableViewport::updateOverflow);

    applyZoom();
}

// Content 800 wide at zoom 1.5 takes 1200, which overflows a view 1000 wide.
bool TableViewport::overflows() const { return contentSize_.width() * zoom_ > view_->width(); }

int TableViewport::horizontalOffset() const { return view_->horizontalScrollBar()->value(); }

// Also 0 while the widget itself is not shown, because isVisible() asks about the parents too.
int TableViewport::topInset() const { return topStrip_->isVisible() ? topStrip_->height() : 0; }

void TableViewport::applyZoom() {
    view_->setTransform(QTransform::fromScale(zoom_, zoom_));
    // Rounded up so that the last line is not cut: 333 at zoom 1.1 is 366.3 and gets 367.
    view_->setFixedHeight(qCeil(contentSize_.height() * zoom_));
    rebuildHeader();
    updateOverflow();
}

void TableViewport::rebuildHeader() {
    if (!headerBuilder_) {
        headerSlot_->hide();
        return;
    }
    // The old header goes before the new one is added, so the slot never holds two. The builder
    // may return null, which leaves the slot empty.
    delete header_;
    header_ = headerBuilder_(zoom_);
    if (header_) static_cast<QVBoxLayout*>(headerSlot_->layout())->addWidget(header_);
}

void TableViewport::updateOverflow() {
    const bool overflow = overflows();
    // Without overflow the content cannot be scrolled at all.
    view_->horizontalScrollBar()->setEnabled(overflow);
    if (!overflow) view_->horizontalScrollBar()->setValue(0);
    // The strip takes room only when there is something to scroll. It changes the height here,
    // while overflows() compares widths.
    topStrip_->setVisible(overflow);
}

void TableViewport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateOverflow();
}

void TableViewport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing applies the initial offset; a table hidden and shown again keeps its
    // place.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (initialOffset_ > 0) {
        // Put off until the layout has run, since before that the bar's range could cut the offset
        // short.
        QTimer::singleShot(0, this, [this] { jumpTo(view_->horizontalScrollBar(), initialOffset_); });
    }
}

QScrollBar* TableViewport::enclosingVerticalBar() const {
    for (QWidget* widget = visualParent(this); widget; widget = visualParent(widget)) {
        // A graphics view (the page zoom) is not a scrolling page.
        if (auto* area = qobject_cast<QScrollArea*>(widget)) return area->verticalScrollBar();
    }
    return nullptr;
}

// The focal point is in this widget's coordinates. When no scroll target comes back, the zoom
// stays as it is.
void TableViewport::zoomAround(double zoom, QPointF focal) {
    const QScrollBar* vertical = enclosingVerticalBar();
    // Several zoom steps can come before the bars have moved. Each then starts from the goal of
    // the one before and not from the bars' outdated values.
    const ScrollPoint base = pendingTarget_.value_or(
        ScrollPoint{static_cast<double>(horizontalOffset()), vertical ? static_cast<double>(vertical->value()) : 0.0});
    const auto target = tableZoomScrollTarget(zoom_, zoom, base, {focal.x(), focal.y()});
    if (!target) return;
    pendingTarget_ = target;
    // Only the newest step moves the bars: after two quick steps the first timer finds serial 2
    // instead of its own 1 and leaves the goal to the second.
    const int serial = ++pendingSerial_;
    zoom_ = zoom;
    applyZoom();
    // The new extents are known once the layout has run.
    QTimer::singleShot(0, this, [this, serial] {
        if (serial != pendingSerial_ || !pendingTarget_) return;
        const ScrollPoint goal = *pendingTarget_;
        pendingTarget_.reset();
        jumpTo(view_->horizontalScrollBar(), goal.x);
        jumpTo(enclosingVerticalBar(), goal.y);
    });
}

// Until this is called the table handles touch only. Keys are caught at the view, which takes the
// focus, and the mouse at its viewport.
void TableViewport::enablePictureControls() {
    if (pictureControls_) return;
    pictureControls_ = true;
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->installEventFilter(this);
    view_->viewport()->setCursor(Qt::OpenHandCursor);
}

// The content follows the movement: 30 to the right takes a bar at 200 to 170.
void TableViewport::panBy(QPointF delta) {
    QScrollBar* horizontal = view_->horizontalScrollBar();
    jumpTo(horizontal, horizontal->value() - delta.x());
    if (QScrollBar* vertical = enclosingVerticalBar()) jumpTo(vertical, vertical->value() - delta.y());
}

// True means the event is used up; false lets eventFilter() pass it on, so a plain wheel turn can
// still scroll the page.
bool TableViewport::handlePictureEvent(QObject* watched, QEvent* event) {
    const auto zoomTo = [this](double factor, QPointF focal) {
        // A step in and a step out cancel each other unless a limit cuts one: 1.0 becomes 1.25,
        // and 1.25 × 0.8 is 1.0 again.
        zoomAround(std::clamp(zoom_ * factor, kTableZoomMin, kTableZoomMax), focal);
    };
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int turn = wheel->angleDelta().y();
        if (!(wheel->modifiers() & Qt::ControlModifier) || turn == 0) return false;
        // Qt counts a turn away from the user as positive: that zooms in.
        const QPointF focal = mapFromGlobal(wheel->globalPosition());
        zoomTo(turn > 0 ? kPictureZoomStep : 1 / kPictureZoomStep, focal);
        wheel->accept();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched != view_->viewport() || mouse->button() != Qt::LeftButton) return false;
        // Global positions are needed because dragging scrolls the page and so moves this widget
        // under the pointer.
        dragFrom_ = mouse->globalPosition();
        view_->viewport()->setCursor(Qt::ClosedHandCursor);
        view_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    case QEvent::MouseMove: {
        if (watched != view_->viewport() || !dragFrom_) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        panBy(mouse->globalPosition() - *dragFrom_);
        // Each move pans by the distance since the last one, so the start is carried along.
        dragFrom_ = mouse->globalPosition();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (watched != view_->viewport() || !dragFrom_) return false;
        dragFrom_.reset();
        view_->viewport()->setCursor(Qt::OpenHandCursor);
        return true;
    }
    case QEvent::KeyPress: {
        if (watched != view_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        // On many keyboards plus is Shift with the equals key, so Ctrl with equals zooms in
        // without Shift.
        if (key->matches(QKeySequence::ZoomIn) || (control && key->key() == Qt::Key_Equal)) {
            zoomTo(kPictureZoomStep, middle);
        } else if (key->matches(QKeySequence::ZoomOut)) {
            zoomTo(1 / kPictureZoomStep, middle);
        } else if (control && key->key() == Qt::Key_0) {
            // Goes straight to full size, whatever the present zoom.
            zoomAround(1.0, middle);
        } else if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            // An arrow moves the view and not the content: Left pushes the content right, which
            // lowers the offset by 40.
            case Qt::Key_Left: panBy({kArrowStep, 0}); break;
            case Qt::Key_Right: panBy({-kArrowStep, 0}); break;
            case Qt::Key_Up: panBy({0, kArrowStep}); break;
            case Qt::Key_Down: panBy({0, -kArrowStep}); break;
            default: return false;
            }
        } else {
            return false;
        }
        key->accept();
        return true;
    }
    default:
        return false;
    }
}

bool TableViewport::eventFilter(QObject* watched, QEvent* event) {
    // The picture controls come first; what they decline, touch included, goes on below.
    if (pictureControls_ && (watched == view_ || watched == view_->viewport()) && handlePictureEvent(watched, event)) {
        return true;
    }
    if (watched == view_->viewport()) {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            return handleTouch(event);
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TableViewport::handleTouch(QEvent* event) {
    auto* touch = static_cast<QTouchEvent*>(event);
    // The system has taken the touch away, so no finger may stay recorded as down.
    if (event->type() == QEvent::TouchCancel) {
        pinch_.cancelAll();
        event->accept();
        return true;
    }
    const bool isTouch = touch->device() && touch->device()->type() == QInputDevice::DeviceType::TouchScreen;
    std::optional<double> next;
    // Every point is fed in before any zoom is applied, so two fingers moving in one event cause a
    // single zoom step, with the last value given.
    for (const QEventPoint& point : touch->points()) {
        const ScrollPoint global{point.globalPosition().x(), point.globalPosition().y()};
        switch (point.state()) {
        case QEventPoint::Pressed:
            pinch_.down(point.id(), global, isTouch, zoom_);
            break;
        case QEventPoint::Updated:
            if (auto zoom = pinch_.move(point.id(), global)) next = zoom;
            break;
        case QEventPoint::Released:
            pinch_.up(point.id());
            break;
        default:
            break;
        }
    }
    // Asked again after the loop, since a finger lifted in this same event can end the pinch.
    if (next && pinch_.pinching()) {
        const ScrollPoint focal = pinch_.focal();
        zoomAround(*next, mapFromGlobal(QPointF(focal.x, focal.y)));
    }
    // Accepting the begin event is what makes Qt send the updates and the end that follow it.
    event->accept();
    return true;
}

} // namespace app
