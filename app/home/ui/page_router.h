#pragma once

#include <functional>
#include <optional>

#include "app/shell/app_info.h"

class QStackedLayout;
class QWidget;

namespace app {

// The kinds of page the home screen shows in place of its sections.
enum class PageKind { none, companyProfile, info, catalog, workspace, vehicles };

// One open page: its kind, the widget shown for it (none for the company
// profile, which the sections keep, and for an information page asked for
// before the pages were made) and, for an information page, which one.
struct OpenPage {
    PageKind kind = PageKind::none;
    QWidget* widget = nullptr;
    std::optional<AppInfo> info;
};

// The one page open over the home screen's sections. Opening a page closes
// the one open (its widget leaves the content and is deleted), except the
// company profile, which opens over it: closing the profile shows that page
// again.
class PageRouter {
public:
    // content: where the pages' widgets are shown.
    explicit PageRouter(QStackedLayout* content);

    // Adds the page's widget to the content, closing every open page first.
    void open(OpenPage page);
    // The company profile, over the page open (if any).
    void openCompanyProfile();
    // Closes the company profile when open, otherwise the page.
    void closeFront();
    // Closes every page (and the workspace waited for), or every one but
    // the kind kept.
    void closeAll(std::optional<PageKind> kept = std::nullopt);

    // The page in front (none when no page is open).
    const OpenPage& front() const { return front_; }
    bool any() const { return front_.kind != PageKind::none; }
    bool isOpen(PageKind kind) const { return front_.kind == kind || beneath_.kind == kind; }
    // The widget of the open page of that kind, in front or beneath the
    // company profile.
    QWidget* widgetOf(PageKind kind) const;
    // The widget to show: none while the company profile or no page is open.
    QWidget* shown() const { return front_.kind == PageKind::companyProfile ? nullptr : front_.widget; }

    bool companyOpen() const { return front_.kind == PageKind::companyProfile; }
    std::optional<AppInfo> infoPage() const;

    // The workspace page asked for while its data is being made.
    std::optional<int> waitingWorkspace;
    // Runs once a page has closed (its widget already on its way out).
    std::function<void(PageKind)> onClosed;

private:
    void close(OpenPage& page);

    QStackedLayout* content_;
    OpenPage front_;
    // The page under the company profile.
    OpenPage beneath_;
};

} // namespace app
