/*
 * Drives the page router with plain widgets in a stacked layout, with no home around it. A table
 * takes one open page through a step and compares the router's answers, the kinds reported as
 * closed, the layout and the life of the page's widget. A second test follows the information page
 * and the waited workspace through the closing calls. Both rest on the company profile being a
 * layer over the page: opening it closes nothing, and closing it brings the page back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QStackedLayout>
#include <QTest>
#include <QWidget>

#include "app/home/ui/page_router.h"
#include "support/qt_app.h"

namespace {

using app::PageKind;

// Members are built in the order declared: the holder, the layout inside it, then the router that
// works on the layout. Reordering them would hand over something not yet built.
struct Fixture {
    QWidget holder;
    QStackedLayout* content = new QStackedLayout(&holder);
    app::PageRouter router{content};
    std::vector<PageKind> closed;
    Fixture() {
        router.onClosed = [this](PageKind kind) { closed.push_back(kind); };
    }
    // The holder is the parent, so it deletes at the end whatever page the router has not. The
    // pointer is returned to let a test follow the widget.
    QWidget* open(PageKind kind, std::optional<app::AppInfo> info = std::nullopt) {
        auto* widget = new QWidget(&holder);
        router.open({kind, widget, info});
        return widget;
    }
};

} // namespace

// Each step from one open page: which page is in front after it, which
// closed on the way, and whether any page is left open.
TEST(PageRouter, OnePageIsOpenAtATime) {
    qtApp();
    // The closed list is compared in order and holds pages only. The profile is not reported:
    // closing it alone expects an empty list, and closing it together with an information page
    // expects just info.
    struct Case {
        const char* name;
        PageKind first;
        std::function<void(Fixture&)> step;
        PageKind front;
        std::vector<PageKind> closed;
    };
    const std::vector<Case> cases = {
        {"a page replaces the open one", PageKind::catalog, [](Fixture& f) { f.open(PageKind::workspace); },
         PageKind::workspace, {PageKind::catalog}},
        {"closing the front closes the page", PageKind::info, [](Fixture& f) { f.router.closeFront(); },
         PageKind::none, {PageKind::info}},
        {"the profile opens over the page", PageKind::workspace, [](Fixture& f) { f.router.openCompanyProfile(); },
         PageKind::companyProfile, {}},
        {"closing the profile shows the page under it", PageKind::workspace,
         [](Fixture& f) {
             f.router.openCompanyProfile();
             f.router.closeFront();
         },
         PageKind::workspace, {}},
        {"closing all closes the profile and the page under it", PageKind::info,
         [](Fixture& f) {
             f.router.openCompanyProfile();
             f.router.closeAll();
         },
         PageKind::none, {PageKind::info}},
        {"a kept kind stays open", PageKind::vehicles, [](Fixture& f) { f.router.closeAll(PageKind::vehicles); },
         PageKind::vehicles, {}},
        {"a kept kind under the profile comes to the front", PageKind::vehicles,
         [](Fixture& f) {
             f.router.openCompanyProfile();
             f.router.closeAll(PageKind::vehicles);
         },
         PageKind::vehicles, {}},
        {"other kinds close when one is kept", PageKind::catalog, [](Fixture& f) { f.router.closeAll(PageKind::vehicles); },
         PageKind::none, {PageKind::catalog}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A QPointer turns null when its widget is deleted, which makes the deletion itself
        // visible to the test further down.
        const QPointer<QWidget> first = f.open(c.first);
        ASSERT_EQ(f.content->count(), 1);
        c.step(f);
        EXPECT_EQ(f.router.front().kind, c.front);
        EXPECT_EQ(f.router.any(), c.front != PageKind::none);
        EXPECT_EQ(f.closed, c.closed);
        // Each case starts from a single page, so a list that is not empty means that this page
        // closed. When catalog is replaced by workspace, the list is {catalog}: catalog must be
        // gone while any() stays true.
        const bool firstClosed = !c.closed.empty();
        EXPECT_EQ(f.router.isOpen(c.first), !firstClosed);
        EXPECT_EQ(f.router.widgetOf(c.first), firstClosed ? nullptr : first.data());
        // A closed page's widget leaves the content and is deleted.
        EXPECT_EQ(f.content->indexOf(first), firstClosed ? -1 : 0);
        // Lets the event loop run, so that a deletion put off until then has happened before the
        // pointer is checked.
        QTest::qWait(0);
        EXPECT_EQ(first.isNull(), firstClosed);
        // Under the profile, shown() gives null although a page is still open beneath; it gives a
        // widget only when a page is in front.
        const bool profile = c.front == PageKind::companyProfile;
        EXPECT_EQ(f.router.companyOpen(), profile);
        EXPECT_EQ(f.router.shown(), profile || c.front == PageKind::none ? nullptr : f.router.front().widget);
    }
}

TEST(PageRouter, TheInformationPageIsKnownUnderTheProfileAndTheWaitedWorkspaceEndsWithThePages) {
    qtApp();
    Fixture f;
    f.open(PageKind::info, app::AppInfo::privacy);
    f.router.openCompanyProfile();
    EXPECT_EQ(f.router.infoPage(), app::AppInfo::privacy);
    f.router.waitingWorkspace = 1;
    f.router.closeFront();
    EXPECT_EQ(f.router.waitingWorkspace, 1) << "closing the profile leaves the wait";
    // The open page is an information page, not the kept kind, so it closes, and the wait ends
    // with it.
    f.router.closeAll(PageKind::vehicles);
    EXPECT_FALSE(f.router.waitingWorkspace);
    EXPECT_FALSE(f.router.infoPage());
    // An information page asked for before the pages exist has no widget:
    // it is open, yet nothing is shown for it.
    f.router.open({PageKind::info, nullptr, app::AppInfo::help});
    EXPECT_TRUE(f.router.any());
    EXPECT_EQ(f.router.shown(), nullptr);
    EXPECT_EQ(f.router.infoPage(), app::AppInfo::help);
}
