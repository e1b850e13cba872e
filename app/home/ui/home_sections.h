#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QStackedLayout;
class QWidget;

namespace app {

class DashboardView;
class EntryForm;
class HistoryView;
class HomeContext;

// The home screen's own pages: the dashboard with the entry form, the
// vehicles button and the backup reminder, the history, the two contact
// lists and the business profile. Each is made the first time it is shown;
// every one follows the books itself.
class HomeSections : public QObject {
    Q_OBJECT

public:
    // parent: the widget the pages are shown on, in content.
    HomeSections(HomeContext& context, QWidget* parent, QStackedLayout* content);

    // The dashboard and the entry form. They need no books to be made (they
    // show them once opened), so they are made while the books are read.
    void buildDashboard();
    // The page of a section, made the first time it is asked for: each reads
    // the books as they are then, and the opening paints sooner.
    QWidget* sectionPage(int section);
    // The profile card, made afresh when asked for (its fields start from
    // the stored record) or the first time it is shown.
    QWidget* profilePage(bool afresh = false);

    EntryForm* entryForm() const { return entryForm_; }
    // The history, once its page has been made.
    HistoryView* history() const;

    // Follows the width (the desktop panel and wider columns), the books'
    // backup state and whether the company profile is open.
    void update(bool wide, bool companyOpen);
    void retranslate();

signals:
    void vehiclesRequested();
    void backupRequested();
    void profileSaved(bool first);
    void fiscalRequested();
    // The history's review card asks for the declaration of that year again.
    void declarationRequested(int year);

private:
    QWidget* centredList(QWidget* content, int maximumWidth, const QString& name);
    QWidget* fillingPage(QWidget* content, int maximumWidth, const QString& name);

    HomeContext& context_;
    QWidget* parent_;
    QStackedLayout* content_;
    bool wide_ = false;
    QWidget* sectionPages_[4] = {};
    QWidget* sectionColumns_[4] = {};
    QWidget* profilePage_ = nullptr;
    EntryForm* entryForm_ = nullptr;
    DashboardView* dashboard_ = nullptr;
    QWidget* reminderCard_ = nullptr;
    QLabel* reminderLine_ = nullptr;
    QLabel* reminderHint_ = nullptr;
    QPushButton* reminderButton_ = nullptr;
    QPushButton* vehiclesButton_ = nullptr;
};

} // namespace app
