/*
 * Keeps the open page in front_ and, while the company profile covers it, that page in beneath_.
 * Each way of closing an ordinary page ends in close, which empties the slot, takes the widget out
 * of the layout and then runs onClosed. The profile has no widget here, so it comes and goes by
 * swapping the slots, without onClosed.
 */
#include "app/home/ui/page_router.h"

#include <utility>

#include <QStackedLayout>
#include <QWidget>

namespace app {

PageRouter::PageRouter(QStackedLayout* content) : content_(content) {}

void PageRouter::open(OpenPage page) {
    closeAll();
    front_ = std::move(page);
    if (front_.widget) content_->addWidget(front_.widget);
}

void PageRouter::openCompanyProfile() {
    if (front_.kind == PageKind::companyProfile) return;
    beneath_ = std::exchange(front_, OpenPage{PageKind::companyProfile});
}

void PageRouter::closeFront() {
    if (front_.kind == PageKind::companyProfile) {
        front_ = std::exchange(beneath_, OpenPage{});
        return;
    }
    closeAll();
}

void PageRouter::closeAll(std::optional<PageKind> kept) {
    waitingWorkspace.reset();
    // Uncovers the page beneath first, so that it is the one compared with kept; an empty kept
    // equals no kind.
    if (front_.kind == PageKind::companyProfile) front_ = std::exchange(beneath_, OpenPage{});
    if (front_.kind != PageKind::none && front_.kind != kept) close(front_);
}

QWidget* PageRouter::widgetOf(PageKind kind) const {
    if (front_.kind == kind) return front_.widget;
    if (beneath_.kind == kind) return beneath_.widget;
    return nullptr;
}

std::optional<AppInfo> PageRouter::infoPage() const {
    if (front_.kind == PageKind::info) return front_.info;
    if (beneath_.kind == PageKind::info) return beneath_.info;
    return std::nullopt;
}

void PageRouter::close(OpenPage& page) {
    // The slot is emptied before onClosed runs, so the callback already finds the page gone.
    const OpenPage closed = std::exchange(page, OpenPage{});
    if (closed.widget) {
        content_->removeWidget(closed.widget);
        closed.widget->deleteLater();
    }
    if (onClosed) onClosed(closed.kind);
}

} // namespace app
