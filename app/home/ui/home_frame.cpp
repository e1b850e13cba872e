/*
 * Builds the frame around the home pages as one column on the host widget: top bar, wide
 * navigation, stacked body, zoom strip, narrow navigation. User actions leave as signals. State
 * comes in through showBody, which picks the body's page, and update, which picks colours, buttons
 * and navigation. Both read the session afresh, and neither is called from here, so the owner
 * calls them after each change. Notices and the zoom button lie outside the column and are
 * positioned by hand.
 */
#include "app/home/ui/home_frame.h"

#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/home/home_frame_rules.h"
#include "app/home/ui/home_session.h"
#include "app/i18n/app_language.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/card_style.h"
#include "app/shell/ui/language_button.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/usage.h"

namespace app {

namespace {

// One line, cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text is kept in full_ and not given to QLabel, whose own text stays unset. The layout
    // and the screen therefore have to be told of the change here, or the old width and the old
    // words would remain.
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        updateGeometry();
        update();
    }
    QString fullText() const { return full_; }
    // Measured from the whole text, so the label asks for room to show it uncut, with 2 pixels to
    // spare.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().height()}; }
    // The layout may squeeze the label down to 40 pixels whatever the text; the painting then cuts
    // it.
    QSize minimumSizeHint() const override { return {40, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

const QColor kBackground(0xDB, 0xEA, 0xF6);

// The shared line icons in the top bar's colour.
QIcon tinted(const QIcon& icon, const QColor& colour) {
    // One pixmap for the 24 pixel icons of the bar's buttons, and one of twice that for denser
    // screens.
    QIcon result;
    for (const int size : {24, 48}) {
        QPixmap pixmap = icon.pixmap(size, size);
        QPainter painter(&pixmap);
        // SourceIn keeps the transparency already in the pixmap and replaces its colour, so the
        // fill below recolours the drawing instead of covering it with a square.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace

// Makes four buttons, or seven with the workspace links. A button's place in the icon list becomes
// its group id, its object name's number and the destination sent by chosen, so reordering the
// icons changes what a click means. Labels are matched to the same ids in retranslate.
HomeNavigation::HomeNavigation(bool workspaceLinks, QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName("home-navigation");
    setFixedHeight(64);
    // Shown only on wide windows: its seven labels must not hold a narrowed
    // window at their width while it is hidden.
    if (workspaceLinks) setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    const QColor tint(0x16, 0x3E, 0x63);
    std::vector<QIcon> icons;
    for (const ProgramIcon icon : {ProgramIcon::dashboard, ProgramIcon::receipt, ProgramIcon::storefront, ProgramIcon::client})
        icons.push_back(programIcon(icon, tint));
    if (workspaceLinks) {
        for (const WorkspacePage page : {WorkspacePage::tables, WorkspacePage::reports, WorkspacePage::declaration})
            icons.push_back(WorkspaceIcon(page).icon(tint));
    }
    for (int index = 0; index < static_cast<int>(icons.size()); ++index) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString("home-section-%1").arg(index));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setIcon(icons[static_cast<std::size_t>(index)]);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet("QToolButton { border:none; border-radius:14px; color:#1D2B36; padding:2px 6px; }"
                              "QToolButton:checked { background:#C9DEF0; font-weight:600; }"
                              "QToolButton:hover:!checked { background:#E3EEF8; }");
        group_->addButton(button, index);
        // Key presses go to the button that has the focus and not to this widget, so the arrows
        // must be caught on each button.
        button->installEventFilter(this);
        row->addWidget(button);
    }
    group_->button(0)->setChecked(true);
    // idClicked answers clicks and not changes of the checked state, so setSelected can move the
    // highlight without asking for the page again.
    connect(group_, &QButtonGroup::idClicked, this, &HomeNavigation::chosen);
    retranslate();
}

// An id this bar has no button for, such as 5 on the four-button bar, gives a null button and
// clears the highlight just as an empty destination does.
void HomeNavigation::setSelected(std::optional<int> destination) {
    QAbstractButton* wanted = destination ? group_->button(*destination) : nullptr;
    if (wanted) {
        wanted->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: it lets go for a moment.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons()) button->setChecked(false);
    // Restored before the next click, otherwise a newly chosen button would light up beside the
    // old one.
    group_->setExclusive(true);
}

int HomeNavigation::selected() const { return group_->checkedId(); }

QAbstractButton* HomeNavigation::destination(int index) const { return group_->button(index); }

void HomeNavigation::retranslate() {
    const char* labels[] = {"Painel", "Histórico", "Fornecedor", "Cliente", "Tabelas", "Relatórios"};
    // Ids without a button are skipped, so the four-button bar takes just the first four labels.
    // The order of the labels must match that of the icons in the constructor.
    for (int index = 0; index < 6; ++index) {
        if (QAbstractButton* button = group_->button(index)) button->setText(qs(app::tr(labels[index])));
    }
    // The same in every language.
    if (QAbstractButton* declaration = group_->button(6)) declaration->setText(QString::fromUtf8("確定申告"));
}

// Left and up go back, right and down go forward. The arrows are consumed even when no other
// button can be reached, so the buttons' own arrow handling never runs as well; other keys pass
// on.
bool HomeNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    auto* current = qobject_cast<QAbstractButton*>(watched);
    if ((!back && !forward) || !current) return QWidget::eventFilter(watched, event);
    const QList<QAbstractButton*> buttons = group_->buttons();
    const int count = static_cast<int>(buttons.size());
    const int at = static_cast<int>(buttons.indexOf(current));
    // Starting at 1 and stopping before count tries every other button once and never comes back
    // to the current one.
    for (int step = 1; step < count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added count. With seven
        // buttons, going back from 0 gives -1 % 7 = -1, then -1 + 7 = 6, the last button.
        QAbstractButton* next = buttons[((at + (forward ? step : -step)) % count + count) % count];
        if (!next->isVisible() || !next->isEnabled()) continue;
        next->setFocus(Qt::TabFocusReason);
        // A click and not just a check, so that chosen is emitted and the page follows the focus.
        next->click();
        break;
    }
    return true;
}

void HomeNavigation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF3, 0xF8, 0xFC));
    painter.setPen(QColor(0xC4, 0xD4, 0xE2));
    painter.drawLine(rect().topLeft(), rect().topRight());
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

// name_ is declared as a plain QLabel but is created as an ElidedLabel. The static casts in show
// and name depend on that, so the two must change together.
HomeTitle::HomeTitle(QWidget* parent)
    : QWidget(parent), logo_(new QLabel(this)), name_(new ElidedLabel(this)), usage_(new QLabel(this)) {
    setObjectName("home-title");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    logo_->setFixedSize(40, 40);
    row->addWidget(logo_);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    name_->setObjectName("home-title-name");
    QFont nameFont = name_->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.35);
    name_->setFont(nameFont);
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(name_);
    QFont usageFont = usage_->font();
    usageFont.setPointSizeF(9);
    usage_->setFont(usageFont);
    column->addWidget(usage_);
    row->addLayout(column, 1);
}

// The picture is the business's logo, else the branding, else a drawn initial. The logo and usage
// label are hidden without a business and shown again with one, so the title can go back and forth
// between both states.
void HomeTitle::show(const std::optional<Business>& business, const QPixmap& branding) {
    if (!business) {
        logo_->hide();
        usage_->hide();
        static_cast<ElidedLabel*>(name_)->setFullText(qs(productTitle()));
        return;
    }
    QPixmap source;
    if (business->logo) {
        source.loadFromData(business->logo->data(), static_cast<uint>(business->logo->size()));
    }
    // Logo bytes that cannot be decoded leave the pixmap null, so they lead to the branding just
    // as a missing logo does.
    if (source.isNull()) source = branding;
    const int size = logo_->width();
    const qreal ratio = devicePixelRatioF();
    // The canvas is sized in device pixels but painted in logical ones: at a ratio of 2 it is 80
    // by 80 pixels, while the drawing below still runs from 0 to 40.
    QPixmap round(QSize(size, size) * ratio);
    round.setDevicePixelRatio(ratio);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, size, size));
    // Everything painted from here on is cut to the circle; the corners keep the transparent fill.
    painter.setClipPath(clip);
    if (source.isNull()) {
        // No picture at all: the initial on the edition's blue.
        painter.fillRect(QRectF(0, 0, size, size), QColor(0x27, 0x4D, 0x76));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size / 2);
        painter.setFont(font);
        // A name of nothing but spaces becomes empty here and is drawn as T.
        const QString name = qs(business->name).trimmed();
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name.isEmpty() ? "T" : name.left(1).toUpper());
    } else {
        // White shows through wherever the logo is transparent.
        painter.fillRect(QRectF(0, 0, size, size), Qt::white);
        // The shorter side fills the circle and the longer one is cropped equally at both ends. At
        // a ratio of 2, a 200 by 100 logo is scaled to 160 by 80, and the part drawn starts at
        // (160 - 80) / 2 = 40 and is 80 wide.
        const QPixmap scaled = source.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
        painter.drawPixmap(QRectF(0, 0, size, size), scaled,
                           QRectF((scaled.width() - size * ratio) / 2, (scaled.height() - size * ratio) / 2,
                                  size * ratio, size * ratio));
    }
    painter.end();
    logo_->setPixmap(round);
    logo_->show();
    static_cast<ElidedLabel*>(name_)->setFullText(qs(business->name));
    usage_->setText(qs(usageLabel(Usage::commercial)));
    usage_->show();
}

// Gives the whole name even while the bar shows it cut.
QString HomeTitle::name() const { return static_cast<ElidedLabel*>(name_)->fullText(); }

// The host must come without a layout, since the column installs itself as one. The order of
// creation matters: the notices need the bottom navigation, and the preview needs the notices. The
// host is also the parent, so it deletes the frame.
HomeFrame::HomeFrame(QWidget* host, HomeSession& session) : QObject(host), host_(host), session_(session) {
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildTopBar();
    column->addWidget(topBar_);
    topNavigation_ = new HomeNavigation(true, host);
    column->addWidget(topNavigation_);

    auto* bodyHolder = new QWidget(host);
    body_ = new QStackedLayout(bodyHolder);
    column->addWidget(bodyHolder, 1);

    progressPage_ = new QWidget(bodyHolder);
    auto* progressLayout = new QVBoxLayout(progressPage_);
    auto* progress = new QProgressBar(progressPage_);
    progress->setObjectName("home-progress");
    // A range from 0 to 0 makes Qt show a moving bar without a percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    // The first page added to a stacked layout becomes the current one, so progress is shown until
    // showBody decides.
    body_->addWidget(progressPage_);

    retryPage_ = new QWidget(bodyHolder);
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryButton_ = new QPushButton(retryPage_);
    retryButton_->setObjectName("home-retry");
    retryButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                " padding:9px 24px; } QPushButton:hover { background:#1B6E98; }");
    retryLayout->addWidget(retryButton_, 0, Qt::AlignCenter);
    connect(retryButton_, &QPushButton::clicked, this, &HomeFrame::retryClicked);
    body_->addWidget(retryPage_);

    homePage_ = new QWidget(bodyHolder);
    homePage_->setObjectName("home-body");
    content_ = new QStackedLayout(homePage_);
    body_->addWidget(homePage_);

    // The zoom button's own strip, so it floats over no control of a page.
    zoomStrip_ = new QWidget(host);
    zoomStrip_->setObjectName("home-zoom-strip");
    // Takes no room until placeZoomButton gives it the height of a button.
    zoomStrip_->setFixedHeight(0);
    column->addWidget(zoomStrip_);

    bottomNavigation_ = new HomeNavigation(false, host);
    column->addWidget(bottomNavigation_);
    for (HomeNavigation* navigation : {topNavigation_, bottomNavigation_}) {
        // Both bars end here. Ids 0 to 3 are sections and pass unchanged; higher ones are
        // workspace links counted from 0 again, so 5 becomes workspace page 1, the reports.
        connect(navigation, &HomeNavigation::chosen, this, [this](int destination) {
            if (destination > 3) emit workspaceChosen(destination - 4);
            else emit sectionChosen(destination);
        });
    }

    // Made last, over everything else the host holds.
    notices_ = new HomeNotices(host, bottomNavigation_);
    // Connected here and not in buildTopBar, because the notices do not exist yet when the bar is
    // built.
    connect(languageButton_, &LanguageButton::notice, notices_, &HomeNotices::notice);
    preview_ = new PhonePreview(session_, *notices_, this);
}

HomeFrame::~HomeFrame() = default;

// The buttons get no icons here, and all but the language button no tooltips either. Icons depend
// on the bar's colour and are set in update; tooltips depend on the language and are set in
// retranslate.
void HomeFrame::buildTopBar() {
    topBar_ = new QWidget(host_);
    topBar_->setObjectName("home-top-bar");
    topBar_->setAttribute(Qt::WA_StyledBackground);
    topBar_->setMinimumHeight(60);
    auto* row = new QHBoxLayout(topBar_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    backButton_ = new QToolButton(topBar_);
    backButton_->setObjectName("home-back");
    backButton_->setAutoRaise(true);
    backButton_->setIconSize(QSize(24, 24));
    connect(backButton_, &QToolButton::clicked, this, &HomeFrame::backClicked);
    row->addWidget(backButton_);
    title_ = new HomeTitle(topBar_);
    row->addSpacing(8);
    // The title takes the spare width, which keeps the buttons after it at the right edge.
    row->addWidget(title_, 1);
    languageButton_ = new LanguageButton(true, topBar_);
    row->addWidget(languageButton_);
    connect(&session_, &HomeSession::opened, languageButton_, &LanguageButton::refresh);
    menuButton_ = new QToolButton(topBar_);
    menuButton_->setObjectName("home-menu");
    menuButton_->setAutoRaise(true);
    menuButton_->setIconSize(QSize(24, 24));
    menuButton_->setStyleSheet("QToolButton { padding:8px; }");
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName("home-main-menu");
    menu_->setStyleSheet("QMenu { padding:4px 0; } QMenu::item { min-height:48px; padding:0 28px 0 16px; }"
                         "QMenu::item:selected { background:#E3EEF8; color:#102A43; }"
                         "QMenu::icon { padding-left:12px; }");
    // Built as it opens, so it shows the state of that moment.
    connect(menu_, &QMenu::aboutToShow, this, &HomeFrame::menuWanted);
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        // The entries must be in place before the menu's width is read below. popup then makes
        // aboutToShow emit menuWanted a second time, so a listener has to replace the entries, not
        // add to them.
        emit menuWanted();
        // Opened leftwards from the button's right edge: the page may be
        // drawn inside the zoom view, which cuts what passes its right side.
        const QPoint corner(menuButton_->width() - menu_->sizeHint().width(), menuButton_->height());
        // A menu 240 wide under a button 40 wide starts at x = 40 - 240 = -200, which lines up
        // their right edges.
        menu_->popup(menuButton_->mapToGlobal(corner));
    });
    row->addWidget(menuButton_);
    gearButton_ = new QToolButton(topBar_);
    gearButton_->setObjectName("home-profile-settings");
    gearButton_->setAutoRaise(true);
    gearButton_->setIconSize(QSize(24, 24));
    connect(gearButton_, &QToolButton::clicked, this, &HomeFrame::profileClicked);
    row->addWidget(gearButton_);
    // The back button is left out, so it still answers clicks while work runs.
    connect(&session_, &HomeSession::busyChanged, this, [this](bool busy) {
        languageButton_->setAllowed(!busy);
        menuButton_->setEnabled(!busy);
        gearButton_->setEnabled(!busy);
    });
}

// The constructor sets none of these texts, so this has to run once after building as well as
// after a change of language. The title is not covered here: update rewrites it.
void HomeFrame::retranslate() {
    retryButton_->setText(qs(app::tr("Tentar abrir os dados novamente")));
    menuButton_->setToolTip(qs(app::tr("Menu")));
    gearButton_->setToolTip(qs(app::tr("Configurações do perfil")));
    backButton_->setToolTip(qs(app::tr("Voltar")));
    topNavigation_->retranslate();
    bottomNavigation_->retranslate();
}

// Loading is asked first, so a ledger that is absent while the data still opens shows the progress
// and not the retry. The navigation is not touched here; update has to run too.
void HomeFrame::showBody() {
    if (session_.loading()) {
        body_->setCurrentWidget(progressPage_);
    } else if (!session_.ledger()) {
        body_->setCurrentWidget(retryPage_);
    } else {
        body_->setCurrentWidget(homePage_);
    }
}

// Works everything out from the session and the host's present width, so it can be repeated at
// will. It has to run after a resize too, as wide_ changes nowhere else.
void HomeFrame::update(bool pageOpen, std::optional<int> destination) {
    const std::optional<Business>& business = session_.books().business;
    const bool hasBusiness = business.has_value();
    wide_ = wideHomeLayout(hasBusiness, host_->width(), 1.0);
    // The same condition under which showBody shows the home page, so no navigation stands beside
    // the progress or the retry.
    const bool showHome = !session_.loading() && session_.ledger();

    // The rules find the bar by its object name, which must stay the same as in buildTopBar.
    // Without a business the sheet is empty and the bar keeps the system's look.
    const QString barStyle = hasBusiness ? "QWidget#home-top-bar { background:#163E63; }"
                                           " QWidget#home-top-bar QLabel, QWidget#home-top-bar QToolButton { color:white; }"
                                           " QWidget#home-top-bar QToolButton { border:none; border-radius:18px; padding:6px; }"
                                           " QWidget#home-top-bar QToolButton:hover, QWidget#home-top-bar QToolButton:pressed"
                                           " { background:rgba(255,255,255,0.16); }"
                                         : "";
    // Setting a style sheet makes Qt restyle the bar and all its children, so an unchanged one is
    // not set again.
    if (topBar_->styleSheet() != barStyle) topBar_->setStyleSheet(barStyle);
    // The icons are coloured pictures that the style sheet cannot recolour, so they are made again
    // to match the bar.
    const QColor iconColour = hasBusiness ? QColor(Qt::white) : host_->palette().color(QPalette::WindowText);
    menuButton_->setIcon(programIcon(ProgramIcon::menu, iconColour));
    gearButton_->setIcon(programIcon(ProgramIcon::settings, iconColour));
    backButton_->setIcon(programIcon(ProgramIcon::back, iconColour));
    languageButton_->setIcon(tinted(globeIcon(), iconColour));
    backButton_->setVisible(pageOpen);
    gearButton_->setVisible(hasBusiness);
    title_->show(business, branding_);

    // The books' pages keep their light look under a dark system palette.
    const QPalette page = hasBusiness ? lightPagePalette(kBackground) : QApplication::palette();
    homePage_->setPalette(page);
    // Without this a plain widget does not paint the background of the palette it was given.
    homePage_->setAutoFillBackground(true);
    // The zoom button's strip continues the page.
    zoomStrip_->setPalette(page);
    zoomStrip_->setAutoFillBackground(true);

    // wide_ decides between the two bars, so at most one is visible, and neither is without a
    // business.
    topNavigation_->setVisible(showHome && hasBusiness && wide_);
    bottomNavigation_->setVisible(showHome && hasBusiness && !wide_);
    topNavigation_->setSelected(destination);
    // The bottom bar has no workspace links: a workspace page highlights nothing there.
    bottomNavigation_->setSelected(destination && *destination > 3 ? std::nullopt : destination);
}

// The host becomes the button's parent and thus its owner. Null takes the button out of use: it is
// no longer placed, and bottom notices use the full width again.
void HomeFrame::setZoomButton(QWidget* button) {
    zoomButton_ = button;
    notices_->keepClearOf(button);
    if (!button) return;
    button->setParent(host_);
    // Needed because setParent hides the widget.
    button->show();
    placeZoomButton();
}

// No layout holds the button, so this has to run again whenever the host's size or the bottom
// navigation's visibility changes. With a host 800 high, a navigation of 64 and a button of 40,
// the strip is 48 high and spans 688 to 736; the button goes to 800 - 64 - 40 - 4 = 692, with 4
// pixels free above and below.
void HomeFrame::placeZoomButton() {
    if (!zoomButton_) return;
    const int strip = zoomButton_->height() + 8;
    if (zoomStrip_->height() != strip) zoomStrip_->setFixedHeight(strip);
    // In its strip, above the bottom navigation when that is shown.
    const int bottom = bottomNavigation_->isVisibleTo(host_) ? bottomNavigation_->height() : 0;
    zoomButton_->move(12, host_->height() - bottom - zoomButton_->height() - 4);
    zoomButton_->raise();
}

} // namespace app
