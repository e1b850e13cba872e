#include "app/shell/ui/mnemonic_keeper.h"

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/shell/mnemonics.h"
#include "app/shell/ui/control_polish.h"

namespace app {
namespace {

bool hasLetter(const QString& text) {
    for (const QChar c : text) {
        if (c.isLetter()) return true;
    }
    return false;
}

// Plain text with a word in it: what a key can be shown in. A button of
// several lines is a card the list draws as one, not a command.
bool markable(const QString& text, bool button) {
    return !(button && text.contains(QChar('\n'))) && !Qt::mightBeRichText(text) && hasLetter(text);
}

// The buttons a control is made of (a spin box's arrows, a tab's close
// button, a list's editors) are reached through it.
bool partOfAnother(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QTabBar*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QAbstractItemView*>(up))
            return true;
    }
    return false;
}

bool iconOnly(const QAbstractButton* button) {
    const auto* tool = qobject_cast<const QToolButton*>(button);
    return tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull();
}

struct Marked {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
};

void assign(std::vector<Marked>& items) {
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const Marked& item : items) texts.push_back(item.text().toStdString());
    const auto marked = withMnemonics(texts, mnemonicStyleOf(AppLanguage::selected()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (marked[i] != texts[i]) items[i].setText(QString::fromStdString(marked[i]));
    }
}

void keepMenu(QMenu* menu) {
    std::vector<Marked> items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !markable(action->text(), true)) continue;
        items.push_back({[action] { return action->text(); }, [action](const QString& text) { action->setText(text); }});
    }
    assign(items);
}

void keepWindow(QWidget* window) {
    std::vector<Marked> fields;
    std::vector<Marked> answers;
    std::vector<Marked> buttons;
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* widget : children) {
        if (widget->window() != window || !widget->isVisibleTo(window)) continue;
        if (takesALabel(widget) && (widget->focusPolicy() & Qt::TabFocus)) {
            QLabel* label = labelOfField(widget);
            if (!label || !label->isVisibleTo(window) || label->textFormat() == Qt::RichText ||
                !markable(label->text(), false))
                continue;
            if (label->buddy() != widget) label->setBuddy(widget);
            fields.push_back({[label] { return label->text(); }, [label](const QString& text) { label->setText(text); }});
            continue;
        }
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || iconOnly(button) || partOfAnother(button, window) || !markable(button->text(), true)) continue;
        Marked item{[button] { return button->text(); }, [button](const QString& text) { button->setText(text); }};
        if (qobject_cast<QDialogButtonBox*>(button->parentWidget())) answers.push_back(std::move(item));
        else buttons.push_back(std::move(item));
    }
    // Fields first, then a dialog's answers, then the other buttons: when the
    // keys run out, what is left is a button the mouse and Tab still reach.
    std::vector<Marked> all = std::move(fields);
    for (auto* group : {&answers, &buttons}) {
        for (Marked& item : *group) all.push_back(std::move(item));
    }
    assign(all);
}

class MnemonicKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::ActionAdded || type == QEvent::ActionChanged || type == QEvent::Show) {
            // A menu is placed by its width before it shows: its items take
            // their keys as they are made, not once it is on screen.
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                keepMenu(menu);
                return false;
            }
        }
        switch (type) {
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
            if (watched->isWidgetType()) schedule(static_cast<QWidget*>(watched)->window());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Texts change in bursts (a whole screen retranslated): one pass per
    // window once the burst is over.
    void schedule(QWidget* window) {
        if (!window || window->windowType() == Qt::ToolTip) return;
        for (const QPointer<QWidget>& waiting : pending_) {
            if (waiting == window) return;
        }
        pending_.push_back(window);
        if (posted_) return;
        posted_ = true;
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }

    void flush() {
        posted_ = false;
        const QList<QPointer<QWidget>> windows = std::move(pending_);
        pending_.clear();
        for (const QPointer<QWidget>& window : windows) {
            if (window && window->isVisible()) keepMnemonics(window);
        }
    }

    QList<QPointer<QWidget>> pending_;
    bool posted_ = false;
};

} // namespace

void keepMnemonics(QWidget* window) {
    if (!window) return;
    if (auto* menu = qobject_cast<QMenu*>(window)) keepMenu(menu);
    else if (window->windowType() != Qt::Popup) keepWindow(window);
}

void keepMnemonicsEverywhere() {
    static MnemonicKeeper* keeper = nullptr;
    if (keeper || !qApp) return;
    keeper = new MnemonicKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace app
