/*
 * Builds a menu with one checkable action per language code and keeps it in step with the selected
 * language. A click goes through choose, which changes the language and reports a failure. The
 * check marks and the enabled state are set in refresh, which runs after a choice, on a language
 * change from elsewhere, and when the button is shown.
 */
#include "app/shell/ui/language_button.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/notices.h"
#include "app/shell/failure.h"

namespace app {

LanguageButton::LanguageButton(bool enabled, QWidget* parent) : QToolButton(parent), allowed_(enabled) {
    setObjectName(QStringLiteral("language-menu"));
    setIcon(globeIcon());
    setToolTip(QStringLiteral("Idioma / Language / 言語 / Ngôn ngữ / 语言"));
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);

    auto* menu = new QMenu(this);
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    for (const std::string& code : AppLanguage::codes()) {
        QAction* action = menu->addAction(QString::fromStdString(AppLanguage::menuLabel(code)));
        action->setCheckable(true);
        action->setData(QString::fromStdString(code));
        group_->addAction(action);
        // triggered fires on the user's click but not on setChecked, so refresh can move the check
        // mark without choosing a language.
        connect(action, &QAction::triggered, this, [this, code] { choose(QString::fromStdString(code)); });
    }
    setMenu(menu);
    menu->installEventFilter(this);
    // Made after group_ is filled, because its callback runs refresh, which walks the group's
    // actions.
    language_ = new LanguageScope(this, [this] { refresh(); });
    refresh();
}

void LanguageButton::setAllowed(bool allowed) {
    allowed_ = allowed;
    refresh();
}

void LanguageButton::refresh() {
    setEnabled(allowed_ && AppLanguage::hasStorage());
    const QString selected = QString::fromStdString(AppLanguage::selected());
    for (QAction* action : group_->actions()) action->setChecked(action->data().toString() == selected);
}

void LanguageButton::choose(const QString& code) {
    try {
        AppLanguage::change(code.toStdString());
    } catch (...) {
        const QString text = QString::fromStdString(reportFailure(
            "tolvek.ui", "saving the language",
            app::tr("Não foi possível salvar o idioma.")));
        emit notice(text);
        postNotice(this, text);
    }
    // Needed after a failure too: the click has already checked the new action, and this puts the
    // mark back on the language still selected.
    refresh();
}

bool LanguageButton::eventFilter(QObject* watched, QEvent* event) {
    // Opened leftwards from the button's right edge, as the main menu: the
    // page may be drawn inside the zoom view, which cuts what passes its
    // right side.
    if (watched == menu() && event->type() == QEvent::Show) {
        // A button 30 wide at global x 400 gives a corner at 430; a menu 180 wide then starts at
        // 250, just below the button.
        const QPoint corner = mapToGlobal(QPoint(width(), height()));
        menu()->move(corner.x() - menu()->width(), corner.y());
    }
    return QToolButton::eventFilter(watched, event);
}

void LanguageButton::showEvent(QShowEvent* event) {
    // The language storage may have become known since the last refresh.
    refresh();
    QToolButton::showEvent(event);
}

} // namespace app
