#pragma once

#include <functional>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/shell/app_info.h"
#include "app/home/home_books.h"
#include "app/home/ui/commercial_cash.h"
#include "app/home/ui/home_context.h"
#include "app/home/ui/home_frame.h"
#include "app/home/ui/home_session.h"
#include "app/home/ui/page_router.h"
#include "app/store/ui/page_context.h"

namespace app {

class HomeSections;

// The home screen: the session's data in the frame, with the home's own
// sections and the one page open in their place. It opens the data in its
// stages on a worker thread, shows the progress, the failure with its
// start-up code and a retry.
class AccountingHome : public QWidget {
    Q_OBJECT

public:
    using NoticeKind = HomeNotices::Kind;

    explicit AccountingHome(QWidget* parent = nullptr);
    ~AccountingHome() override;

    // The data behind the screen, the frame around it and its open page.
    HomeSession& session() { return session_; }
    HomeFrame& frame() const { return *frame_; }
    const PageRouter& pages() const { return router_; }

    bool loading() const { return session_.loading(); }
    const std::optional<Ledger>& ledger() const { return session_.ledger(); }
    const HomeBooks& books() const { return session_.books(); }
    const HomeSelection& selection() const { return session_.selection(); }
    bool busy() const { return session_.busy(); }
    // See HomeSession::refreshAccounting and HomeSession::run.
    void refreshAccounting(std::function<void()> shown = {}) { session_.refreshAccounting(std::move(shown)); }
    bool run(std::function<void(Ledger&)> action, const std::string& failureText,
             std::function<void()> onSuccess = {}, bool rereadBooks = true) {
        return session_.run(std::move(action), failureText, std::move(onSuccess), rereadBooks);
    }
    // What the home's own views are given.
    HomeContext& context() const { return session_.context(); }
    // The text of the last short notice (kept for tests and accessibility).
    QString lastNotice() const { return frame_->notices().last(); }
    // A short message at the bottom edge for two seconds.
    Q_INVOKABLE void notice(const QString& text) { frame_->notices().notice(text); }

    // The host's channels (the phone-sized window preview).
    void setMessenger(engine::BinaryMessenger* messenger) { frame_->preview().setMessenger(messenger); }
    // Where the edition's branding picture is found (the asset folder).
    void setAssetsPath(const std::filesystem::path& assets);
    // What the pages reach outside the program (the assets folder among it).
    PageServices& pageServices() { return session_.pageServices(); }

    // A navigation choice: ignored while busy; closes every page.
    void chooseSection(int section);
    // Pages shown in place of the sections.
    void showInfo(AppInfo page);
    void editCompany();
    // "Veículos • estoque e fichas", over the whole window until it closes.
    void openVehicles();
    // The declaration page of a year over the whole window until it closes
    // (salaried: the onboarding questionnaire, then back); then the books are
    // read again, and a review of entries it asked for opens in the history.
    void openDeclaration(int year, bool salaried = false);
    // The Categories screen on the entry form's current side.
    void openCatalog();
    // A page of the reports workspace (0 tables, 1 reports, 2 declaration):
    // shown now when the books' cash list is known, else once it has been
    // built off the UI thread (busy meanwhile).
    void showWorkspace(int page);
    // Closes the company page when open, otherwise the other page.
    void closePage();
    bool companyPageOpen() const { return router_.companyOpen(); }
    bool catalogOpen() const { return router_.isOpen(PageKind::catalog); }
    std::optional<AppInfo> infoPage() const { return router_.infoPage(); }
    QWidget* workspaceWidget() const { return router_.widgetOf(PageKind::workspace); }
    QWidget* vehiclesPage() const { return router_.widgetOf(PageKind::vehicles); }
    // Whether the program may close now: asks first when the entry form
    // holds something typed.
    bool mayClose();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void retranslate();
    void updateFrame();
    // The standard keys: help, close the page, a new entry, find a contact.
    void addShortcuts();
    // The navigation destination that names what is shown: the section, a
    // workspace page (4 + its position), or none for any other page.
    std::optional<int> shownDestination() const;
    // The page shown for an information page (none when it cannot be made yet).
    QWidget* makeInfoPage(AppInfo page);
    void openWorkspace(int page, EntryList cash);
    // Hands the books read again to the open reports workspace, or opens
    // the one waiting for the cash list, once that list is known.
    void refreshWorkspace();
    // The open pages follow books read again.
    void followRefresh(std::uint64_t generation);
    // A saved profile leaves every page and any review for the first view.
    void returnAfterProfileSave(bool first);

    HomeSession session_;
    HomeFrame* frame_ = nullptr;
    PageRouter router_;
    HomeSections* sections_ = nullptr;
    class FocusKeeper* focusKeeper_ = nullptr;
    // The pages of the open data are made (once).
    bool pagesBuilt_ = false;
    // The backup page opens on its save (the reminder's button).
    bool startBackup_ = false;
    std::size_t languageListener_ = 0;
};

// The root view: the application frame around the home screen; follows the
// selected language (font and texts).
class AccountingApp : public QWidget {
    Q_OBJECT

public:
    explicit AccountingApp(QWidget* parent = nullptr);
    ~AccountingApp() override;
    AccountingHome* home() const { return home_; }
    // The engine's messenger, through which the home screen reaches the host.
    void setMessenger(engine::BinaryMessenger* messenger);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLanguage();
    AccountingHome* home_;
    class DesktopZoom* zoom_;
    std::size_t languageListener_ = 0;
};

} // namespace app
