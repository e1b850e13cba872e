#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "app/home/ui/home_notices.h"
#include "app/home/ui/phone_preview.h"
#include "app/store/business.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace app {

class HomeSession;
class LanguageButton;

// The section destinations of the home screen: dashboard, history,
// suppliers and customers, and with the workspace links the three pages of
// the reports workspace (4 tables, 5 reports, 6 declaration). Under the top
// bar in the wide layout (with the links), the bottom bar in the narrow one.
class HomeNavigation : public QWidget {
    Q_OBJECT

public:
    explicit HomeNavigation(bool workspaceLinks = false, QWidget* parent = nullptr);

    // The destination of the page shown; none highlights nothing (a page
    // that no destination names).
    void setSelected(std::optional<int> destination);
    // -1 when nothing is highlighted.
    int selected() const;
    QAbstractButton* destination(int index) const;
    void retranslate();

signals:
    void chosen(int destination);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The arrows walk the destinations as they would a row of tabs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* group_;
};

// The top bar's title: without a business record the product's name; with
// one, the round logo beside the business name over the usage label.
class HomeTitle : public QWidget {
    Q_OBJECT

public:
    explicit HomeTitle(QWidget* parent = nullptr);

    // branding: the picture shown when the business has no logo (may be null).
    void show(const std::optional<Business>& business, const QPixmap& branding);
    QString name() const;

private:
    QLabel* logo_;
    QLabel* name_;
    QLabel* usage_;
};

// What the home screen shows around its pages: the top bar with its
// menu, the section navigation, the opening's progress and retry, the short
// notices, the page zoom's button and the phone-sized window preview. Made
// on the home screen's widget, it follows the session's books and busy state.
class HomeFrame : public QObject {
    Q_OBJECT

public:
    HomeFrame(QWidget* host, HomeSession& session);
    ~HomeFrame() override;

    // Where the home's pages are shown once the data is open.
    QWidget* homePage() const { return homePage_; }
    QStackedLayout* content() const { return content_; }
    QMenu* menu() const { return menu_; }

    void retranslate();
    // The progress while the data opens, the retry when it did not.
    void showBody();
    // Follows the books, the width and the page: the bar's look, the back
    // and profile buttons, the navigation shown and the destination it
    // highlights (none for a page that no destination names).
    void update(bool pageOpen, std::optional<int> destination);
    // Navigation under the top bar and the desktop panel of the dashboard.
    bool wide() const { return wide_; }
    void setBranding(const QPixmap& branding) { branding_ = branding; }

    // The short notices over the bottom edge.
    HomeNotices& notices() const { return *notices_; }
    // The page zoom's button, floating at the lower left.
    void setZoomButton(QWidget* button);
    void placeZoomButton();
    // The phone-sized window preview.
    PhonePreview& preview() const { return *preview_; }

signals:
    void backClicked();
    void profileClicked();
    void retryClicked();
    void sectionChosen(int section);
    // A workspace link of the wide navigation (0 tables, 1 reports, 2 declaration).
    void workspaceChosen(int page);
    // The menu is about to open: its entries are made now.
    void menuWanted();

private:
    void buildTopBar();

    QWidget* host_;
    HomeSession& session_;
    QWidget* topBar_ = nullptr;
    QToolButton* backButton_ = nullptr;
    HomeTitle* title_ = nullptr;
    LanguageButton* languageButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QToolButton* gearButton_ = nullptr;
    HomeNavigation* topNavigation_ = nullptr;
    HomeNavigation* bottomNavigation_ = nullptr;
    QStackedLayout* body_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QWidget* retryPage_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QWidget* homePage_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QWidget* zoomStrip_ = nullptr;
    QWidget* zoomButton_ = nullptr;
    QPixmap branding_;
    bool wide_ = false;
    HomeNotices* notices_ = nullptr;
    PhonePreview* preview_ = nullptr;
};

} // namespace app
