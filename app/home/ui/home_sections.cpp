/*
 * Builds the home screen's pages and puts them in one stacked layout, leaving the choice of the
 * page shown to its owner. The dashboard fills slot 0 of two parallel arrays, which hold the outer
 * page and the column inside it; the other sections fill their slots on demand, while the profile
 * page is kept apart because it can be replaced. Width, backup state and button visibility are
 * pushed into whatever exists by then, so an update may come before any page is made. What the
 * user asks for goes out as signals.
 */
#include "app/home/ui/home_sections.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/home/home_frame_rules.h"
#include "app/home/ui/business_profile_view.h"
#include "app/home/ui/dashboard_view.h"
#include "app/home/ui/directory_view.h"
#include "app/home/ui/entry_form.h"
#include "app/home/ui/history_view.h"
#include "app/home/ui/home_context.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/card_style.h"
#include "core/civil_time.h"

namespace app {

HomeSections::HomeSections(HomeContext& context, QWidget* parent, QStackedLayout* content)
    : QObject(parent), context_(context), parent_(parent), content_(content) {
    // Both buttons are null until buildDashboard has run, and the context may turn busy before
    // that, hence the checks.
    connect(&context_, &HomeContext::busyChanged, this, [this](bool busy) {
        if (reminderButton_) reminderButton_->setEnabled(!busy);
        if (vehiclesButton_) vehiclesButton_->setEnabled(!busy);
    });
}

// The content has stretch 1 between two stretches of 0: it takes the width first, and the sides
// share only what is left beyond maximumWidth. The whole row scrolls as the list's single item.
QWidget* HomeSections::centredList(QWidget* content, int maximumWidth, const QString& name) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(0);
    content->setMaximumWidth(maximumWidth);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    auto* list = new ScrollToTopList(QMargins(16, 16, 16, 76), {row}, parent_);
    list->setObjectName(name);
    // The page colour shows through the list.
    list->viewport()->setAutoFillBackground(false);
    // A scroll area turns background filling on for the widget it is given, so clearing it on the
    // viewport alone would not be enough.
    list->widget()->setAutoFillBackground(false);
    content_->addWidget(list);
    return list;
}

// A page whose content scrolls its own rows: it fills the page's height,
// centred up to maximumWidth.
QWidget* HomeSections::fillingPage(QWidget* content, int maximumWidth, const QString& name) {
    auto* page = new QWidget(parent_);
    page->setObjectName(name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    // Content wider than the window is cut, never the frame pushed out.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // An explicit minimum takes the place of the layout's own in the stack. It is 1 because Qt
    // reads 0 as not set and would go back to the size hint.
    page->setMinimumSize(1, 1);
    content->setMaximumWidth(maximumWidth);
    // In a page 1000 wide the margins leave 968; content limited to 680 gets 680, and each side
    // gets 144.
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);
    content_->addWidget(page);
    return page;
}

// Runs once; later calls return at the first line. The texts and the reminder's visibility are not
// settled while building: retranslate at the end fills the fixed texts, and update decides what is
// shown.
void HomeSections::buildDashboard() {
    if (dashboard_) return;
    auto* dashboardColumn = new QWidget;
    auto* dashboardLayout = new QVBoxLayout(dashboardColumn);
    dashboardLayout->setContentsMargins(0, 0, 0, 0);
    dashboardLayout->setSpacing(12);
    vehiclesButton_ = new QPushButton(dashboardColumn);
    vehiclesButton_->setObjectName("home-vehicles");
    vehiclesButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                   " padding:10px 20px; } QPushButton:disabled { background:#9DB3C4; }");
    vehiclesButton_->setIcon(programIcon(ProgramIcon::car, Qt::white));
    vehiclesButton_->setIconSize(QSize(22, 22));
    connect(vehiclesButton_, &QPushButton::clicked, this, &HomeSections::vehiclesRequested);
    dashboardLayout->addWidget(vehiclesButton_);
    auto* reminder = new QFrame(dashboardColumn);
    reminder->setObjectName("home-backup-reminder");
    // The rule names the frame by its object name because QLabel is itself a QFrame: a plain
    // QFrame rule would draw the border round both labels too.
    reminder->setStyleSheet(lightCardSheet("QFrame#home-backup-reminder",
                                           "background:white; border:1px solid #C9D9E8; border-radius:12px"));
    auto* reminderLayout = new QVBoxLayout(reminder);
    reminderLayout->setContentsMargins(14, 14, 14, 14);
    reminderLayout->setSpacing(8);
    reminderLine_ = new QLabel(reminder);
    reminderLine_->setObjectName("home-backup-line");
    reminderLayout->addWidget(reminderLine_);
    reminderHint_ = new QLabel(reminder);
    reminderHint_->setWordWrap(true);
    reminderHint_->setStyleSheet("color:#792626;");
    reminderLayout->addWidget(reminderHint_);
    reminderButton_ = new QPushButton(reminder);
    reminderButton_->setObjectName("home-backup-now");
    reminderButton_->setIcon(programIcon(ProgramIcon::save, Qt::white));
    reminderButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                   " padding:8px 20px; } QPushButton:disabled { background:#9DB3C4; }");
    reminderLayout->addWidget(reminderButton_, 0, Qt::AlignLeft);
    connect(reminderButton_, &QPushButton::clicked, this, &HomeSections::backupRequested);
    reminderCard_ = reminder;
    dashboardLayout->addWidget(reminder);
    dashboard_ = new DashboardView(context_, dashboardColumn);
    entryForm_ = new EntryForm(context_);
    dashboard_->setEntryForm(entryForm_);
    dashboardLayout->addWidget(dashboard_);
    // The column is kept beside its page because update changes the width limit of the column, not
    // of the page. It starts at the narrow 680.
    sectionColumns_[0] = dashboardColumn;
    sectionPages_[0] = centredList(dashboardColumn, 680, "home-section-page-0");
    retranslate();
}

// section must be 0 to 3, the size of the arrays, and buildDashboard must have filled slot 0
// before section 0 is asked for. Here 1 makes the history, and 2 and 3 the two contact lists.
QWidget* HomeSections::sectionPage(int section) {
    if (sectionPages_[section]) return sectionPages_[section];
    QWidget* column = nullptr;
    if (section == 1) {
        // The history scrolls its own rows (it may hold tens of thousands),
        // so it fills the page instead of sitting in the page list.
        auto* history = new HistoryView(context_);
        connect(history, &HistoryView::backToDeclaration, this, &HomeSections::declarationRequested);
        column = history;
        sectionPages_[1] = fillingPage(column, QWIDGETSIZE_MAX, "home-section-page-1");
    } else {
        // The contact lists scroll their own rows too, over the page's height.
        auto* directory = new DirectoryView(context_, section == 3);
        // A rename in either list is passed on to the entry form, so a name already typed there
        // can follow it. The form is null when the dashboard has not been built.
        connect(directory, &DirectoryView::contactRenamed, this,
                [this](bool isCustomer, const QString& oldName, const QString& newName) {
                    if (entryForm_) entryForm_->followContactRename(isCustomer, oldName.toStdString(), newName.toStdString());
                });
        column = directory;
        sectionPages_[section] = fillingPage(directory, 680, QString("home-section-page-%1").arg(section));
    }
    // Replaces the limit given to fillingPage, the history's unlimited one included, so a page
    // made after the last update starts at the width its neighbours already have.
    column->setMaximumWidth(wide_ ? 1440 : 680);
    sectionColumns_[section] = column;
    return sectionPages_[section];
}

QWidget* HomeSections::profilePage(bool afresh) {
    if (profilePage_ && !afresh) return profilePage_;
    if (profilePage_) {
        content_->removeWidget(profilePage_);
        // Deleted only when control is back in the event loop, so a call that began in a signal of
        // the old page can still return through it.
        profilePage_->deleteLater();
    }
    auto* profile = new BusinessProfileView(context_);
    connect(profile, &BusinessProfileView::saved, this, &HomeSections::profileSaved);
    connect(profile, &BusinessProfileView::fiscalRequested, this, &HomeSections::fiscalRequested);
    profilePage_ = centredList(profile, 560, "home-profile-page");
    return profilePage_;
}

// Null until sectionPage(1) has filled the slot: a qobject_cast of null gives null.
HistoryView* HomeSections::history() const { return qobject_cast<HistoryView*>(sectionColumns_[1]); }

void HomeSections::update(bool wide, bool companyOpen) {
    wide_ = wide;
    if (reminderCard_) {
        const HomeBooks& books = context_.books();
        // reminderCard_ and this button are made in the same buildDashboard call, so the check on
        // the card covers both.
        vehiclesButton_->setVisible(books.business.has_value() && !companyOpen);
        const auto reminder = backupReminder(books.backupStatus, core::DateTime::nowLocal());
        // Judged against the clock at this call, so a reminder that falls due with time appears at
        // the next update. Without an alert the card shows its line alone, with neither hint nor
        // button.
        reminderCard_->setVisible(reminder.has_value());
        if (reminder) {
            reminderLine_->setText(qs(reminder->line));
            reminderHint_->setVisible(reminder->alert);
            reminderButton_->setVisible(reminder->alert);
            reminderButton_->setEnabled(!context_.busy());
        }
    }
    if (dashboard_) dashboard_->setWide(wide_);
    for (QWidget* column : sectionColumns_) {
        if (column) column->setMaximumWidth(wide_ ? 1440 : 680);
    }
}

void HomeSections::retranslate() {
    // Nothing to translate before buildDashboard. The reminder's line is not set here: its text
    // comes from update, which has to run as well after a change of language.
    if (!reminderButton_) return;
    reminderHint_->setText(qs(app::tr("Guarde uma cópia em uma pasta da sua contabilidade, fora do navegador.")));
    reminderButton_->setText(qs(app::tr("Fazer backup")));
    vehiclesButton_->setText(qs(app::tr("Veículos • estoque e fichas")));
}

} // namespace app
