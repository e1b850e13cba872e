#include "app/shell/ui/app_dialog.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/notices.h"

namespace app {
namespace {

constexpr const char* kResultProperty = "appDialogResult";
constexpr const char* kFullWindowProperty = "appDialogFullWindow";
// The size the program last gave a dialog (not one the user chose).
constexpr const char* kFittedProperty = "appDialogFitted";
constexpr const char* kMainButtonProperty = "mainButton";
constexpr const char* kFilledButtonProperty = "filledButton";
constexpr const char* kOwnDiscardProperty = "appDialogAsksBeforeDiscard";
constexpr int kFormWidth = 520;

// Where a dialog may spread: the window it opens over (frame included),
// else the screen's work area.
QRect room(const QDialog* dialog) {
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    const QRect screenArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (const QWidget* parent = dialog->parentWidget()) {
        const QRect window = parent->window()->frameGeometry();
        const QRect shown = window.intersected(screenArea);
        return shown.isEmpty() ? window : shown;
    }
    return screenArea;
}

QSize limitOf(const QRect& room) {
    return {room.width() * 95 / 100, room.height() * 90 / 100};
}

// Content that cannot be shorter than the room (large text, a scale of 2,
// a small screen) scrolls inside the dialog, whose every control then stays
// on the screen instead of below its edge.
void scrollWhenTallerThan(QDialog* dialog, QSize limit) {
    QLayout* layout = dialog->layout();
    if (!layout || layout->count() != 1 || dialog->property("appDialogScrolls").toBool()) return;
    QWidget* content = layout->itemAt(0)->widget();
    if (!content || qobject_cast<QScrollArea*>(content)) return;
    const int margins = layout->contentsMargins().top() + layout->contentsMargins().bottom();
    if (content->minimumSizeHint().height() + margins <= limit.height()) return;
    dialog->setProperty("appDialogScrolls", true);
    layout->removeWidget(content);
    auto* area = new QScrollArea(dialog);
    area->setObjectName("dialog-scroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    layout->addWidget(area);
}

// Gives the dialog its size, at most most of the room, centred over it.
void place(QDialog* dialog, QSize size, const QRect& limit) {
    size = size.boundedTo(limitOf(limit));
    dialog->resize(size.expandedTo(dialog->minimumSize()));
    dialog->move(limit.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// The size the content asks for. A scrolling form asks for little room of
// its own; ask for all of it, so the dialog does not open as a sliver. When
// that is taller than the room, the form scrolls: its scroll bar then takes
// width of its own, which the fields must not lose.
QSize wantedSize(QDialog* dialog, const QRect& room) {
    const QSize hint = dialog->sizeHint();
    QSize wanted = hint;
    const auto areas = dialog->findChildren<QScrollArea*>();
    // Wrapped texts in a scrolling form would otherwise settle on a narrow column.
    if (!areas.isEmpty()) wanted.setWidth(std::max(wanted.width(), kFormWidth));
    std::vector<const QScrollArea*> shownAreas;
    for (const QScrollArea* area : areas) {
        const QWidget* inner = area->widget();
        if (!inner || !area->isVisibleTo(dialog)) continue;
        shownAreas.push_back(area);
        const QSize full = inner->sizeHint().expandedTo(inner->minimumSizeHint());
        wanted.rwidth() += std::max(0, full.width() - area->sizeHint().width());
    }
    int scrollBar = 0;
    for (const QScrollArea* area : shownAreas) {
        const QWidget* inner = area->widget();
        // What the dialog's hint already gives it: the layout bounds the
        // area's own hint by its fixed or least size.
        const QSize shown = area->sizeHint().expandedTo(area->minimumSize()).boundedTo(area->maximumSize());
        // Wrapped texts are as tall as they are at the width they get, not
        // at the narrow width their own hint assumes.
        const int width = std::max(1, shown.width() + wanted.width() - hint.width() - 2 * area->frameWidth());
        int full = inner->sizeHint().expandedTo(inner->minimumSizeHint()).height();
        if (inner->hasHeightForWidth()) full = std::max(inner->minimumSizeHint().height(), inner->heightForWidth(width));
        // Taller or shorter than the area's own hint, which may count the
        // narrow wrapping too.
        wanted.rheight() += full - (shown.height() - 2 * area->frameWidth());
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            scrollBar = std::max(scrollBar, area->verticalScrollBar()->sizeHint().width());
    }
    if (wanted.height() > limitOf(room).height()) wanted.rwidth() += scrollBar;
    return wanted;
}

void fitDialog(QDialog* dialog) {
    const QRect limit = room(dialog);
    if (dialog->property(kFullWindowProperty).toBool()) {
        // The content's own layout would otherwise shrink it to its hint.
        dialog->setMinimumSize(limit.size());
        dialog->setGeometry(limit);
        return;
    }
    const bool chosen = dialog->testAttribute(Qt::WA_Resized);
    const QSize chosenSize = dialog->size();
    scrollWhenTallerThan(dialog, limitOf(limit));
    // Lays the content out once, so the size given below is the one shown.
    dialog->adjustSize();
    place(dialog, chosen ? chosenSize : wantedSize(dialog, limit), limit);
    if (!chosen) dialog->setProperty(kFittedProperty, dialog->size());
}

// Follows a shown dialog's content (a ticked option showing more fields, an
// answer arriving, texts wrapping anew at the width they got), never past
// the room, and keeps it centred. A dialog that is still the size given to
// it takes the content's size; one the user resized only grows.
void refitDialog(QDialog* dialog) {
    if (!dialog->isVisible() || dialog->property(kFullWindowProperty).toBool()) return;
    const QRect limit = room(dialog);
    const QSize wanted = wantedSize(dialog, limit);
    // Its width may have grown to the content's minimum meanwhile.
    const bool ours = dialog->property(kFittedProperty).toSize().height() == dialog->height();
    const QSize next = (ours ? QSize(std::max(dialog->width(), wanted.width()), wanted.height())
                             : dialog->size().expandedTo(wanted))
                           .boundedTo(limitOf(limit))
                           .expandedTo(dialog->minimumSize());
    if (next == dialog->size()) return;
    dialog->resize(next);
    if (ours) dialog->setProperty(kFittedProperty, dialog->size());
    dialog->move(limit.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// Watches the dialog's widgets for layout changes and refits once per turn.
class DialogFitter : public QObject {
public:
    explicit DialogFitter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            if (widget->layout() || qobject_cast<QScrollArea*>(widget)) widget->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                refitDialog(dialog_);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* dialog_;
    bool pending_ = false;
};

// A field that takes typed text.
bool takesText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    return false;
}

bool typesText(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) return true;
    if (key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Cut)) return true;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// What the user types into a dialog's fields is not thrown away without a
// question: Escape or the window's close button over typed text asks first
// (the one discard question), and the keyboard goes back to the field when
// the user goes on editing. Untouched, the dialog closes at once.
class DiscardGuard : public QObject {
public:
    explicit DiscardGuard(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        // Keys reach the focused field, not the dialog.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::InputMethod && type != QEvent::Close) return false;
        if (dialog_->property(kOwnDiscardProperty).toBool()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != dialog_ && !dialog_->isAncestorOf(widget))) return false;
        if (type == QEvent::Close) {
            // Only the window manager's close button asks; the program's own
            // close() after its work is done does not.
            if (widget != dialog_ || !event->spontaneous() || !typed_ || discarding_ || !dialog_->isVisible() ||
                mayDiscard())
                return false;
            event->ignore();
            return true;
        }
        if (type == QEvent::InputMethod) {
            if (takesText(widget) && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) typed_ = true;
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (!typed_ || discarding_) return false;
            if (mayDiscard()) {
                discarding_ = true;
                dialog_->reject();
            }
            return true;
        }
        if (takesText(widget) && typesText(*key)) typed_ = true;
        return false;
    }

private:
    bool mayDiscard() {
        const QPointer<QWidget> working = QApplication::focusWidget();
        const QPointer<QDialog> alive(dialog_);
        const bool discard = confirmDiscard(dialog_);
        if (!alive) return false;
        if (!discard) {
            dialog_->activateWindow();
            if (working && dialog_->isAncestorOf(working)) working->setFocus(Qt::OtherFocusReason);
        }
        return discard;
    }

    QDialog* dialog_;
    bool typed_ = false;
    bool discarding_ = false;
};

bool isField(const QWidget* widget) {
    // An option to tick is a field; a push button is not.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return !qobject_cast<const QPushButton*>(widget) && button->isCheckable();
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QCalendarWidget*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget);
}

// The first field in tab order that the user can type into, else the main
// button, else nothing.
QWidget* firstFocus(QDialog* dialog, QPushButton* main) {
    QWidget* start = dialog;
    for (QWidget* widget = start->nextInFocusChain(); widget && widget != start; widget = widget->nextInFocusChain()) {
        if (!dialog->isAncestorOf(widget) || !widget->isVisibleTo(dialog) || !widget->isEnabled()) continue;
        if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
        // A read-only text (selectable labels) is no field.
        if (const auto* line = qobject_cast<QLineEdit*>(widget); line && line->isReadOnly()) continue;
        if (const auto* text = qobject_cast<QTextEdit*>(widget); text && text->isReadOnly()) continue;
        QWidget* field = widget;
        // The calendar's day grid is its focus proxy; the grid is the field.
        for (QWidget* up = widget; up && up != dialog; up = up->parentWidget()) {
            if (qobject_cast<QCalendarWidget*>(up)) field = up;
        }
        if (isField(field)) return field;
    }
    return main;
}

// The button Return presses: the one the content marked, else the one it
// made default. Every other button loses the focus rule that would make a
// focused Cancel take Return.
QPushButton* settleButtons(QDialog* dialog) {
    QPushButton* main = nullptr;
    const auto buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->property(kMainButtonProperty).toBool()) main = button;
    }
    if (!main) {
        for (QPushButton* button : buttons) {
            if (button->isDefault()) main = button;
        }
    }
    for (QPushButton* button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (main) setMainButton(main);
    return main;
}

// A window title for content that drew its title only as a bold label.
QString headingOf(const QDialog* dialog) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->font().bold() && !label->text().isEmpty() && !label->text().contains('<')) return label->text();
    }
    return {};
}

} // namespace

QWidget* dialogHost(QWidget* widget) {
    if (!widget) return nullptr;
    QWidget* top = widget;
    while (QWidget* up = visualParent(top)) top = up;
    return top->window();
}

void fitOverWindow(QDialog* dialog, QSize wanted) { place(dialog, wanted, room(dialog)); }

int dialogBodyWidth(QWidget* parent, int preferred) {
    // The dialog's own margins and frame around its body.
    constexpr int kFrame = 64;
    constexpr int kNarrowest = 280;
    const QWidget* host = dialogHost(parent);
    if (!host || host->width() <= 0) return preferred;
    return std::max(kNarrowest, std::min(preferred, host->width() - kFrame));
}

void setMainButton(QPushButton* button) {
    button->setProperty(kMainButtonProperty, true);
    button->setDefault(true);
    setFilledButton(button);
}

void setFilledButton(QPushButton* button) {
    button->setProperty(kFilledButtonProperty, true);
    button->setStyleSheet(
        "QPushButton { background-color: palette(highlight); color: palette(highlighted-text);"
        " border: none; border-radius: 4px; padding: 6px 16px; }"
        "QPushButton:disabled { background-color: palette(mid); }");
}

bool isFilledButton(const QPushButton* button) { return button && button->property(kFilledButtonProperty).toBool(); }

QDialog* openAppDialog(QWidget* parent, const DialogBuilder& build) {
    QWidget* host = dialogHost(parent);
    auto* dialog = new QDialog(host);
    // A dialog whose parent sits on a zoomed page would be drawn into the
    // page's scene, with an empty window of its own on top.
    dialog->setWindowFlag(Qt::BypassGraphicsProxyWidget);
    dialog->setModal(true);
    if (parent && parent != host) {
        // Closed with the page that opened it, as a child of the page would be.
        QObject::connect(parent, &QObject::destroyed, dialog, [dialog] { delete dialog; });
    }
    auto* layout = new QVBoxLayout(dialog);
    if (QWidget* content = build(*dialog)) layout->addWidget(content);
    return dialog;
}

void asksBeforeDiscard(QDialog& dialog) { dialog.setProperty(kOwnDiscardProperty, true); }

QVariant runAppDialog(QPointer<QDialog>& dialog) {
    if (dialog->windowTitle().isEmpty()) dialog->setWindowTitle(headingOf(dialog));
    // The keyboard goes back to the control that opened the dialog.
    const QPointer<QWidget> opener = focusedControl();
    QPushButton* main = settleButtons(dialog);
    if (QWidget* focus = firstFocus(dialog, main)) focus->setFocus(Qt::OtherFocusReason);
    fitDialog(dialog);
    new DialogFitter(dialog);
    new DiscardGuard(dialog);
    const std::optional<int> code = execDialog(dialog);
    if (opener && opener != dialog.data() && !(dialog && dialog->isAncestorOf(opener))) returnFocusTo(opener);
    if (!code || !dialog) return {};
    const QVariant result = dialog->property(kResultProperty);
    return *code == QDialog::Accepted ? result : QVariant();
}

namespace {

// A list of suggestions still open as its window closes (Return in a file
// window's name field takes the file with the names list shown) keeps the
// toolkit in its popup state, which ignores the window manager's handing of
// the keyboard back to the window beneath: no window would be active and
// no key would reach anything. The window's popups close with it.
class PopupsCloseWithTheWindow : public QObject {
public:
    explicit PopupsCloseWithTheWindow(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Hide) closePopups();
        return false;
    }

private:
    static void closePopups() {
        // A modal window takes all input: every popup open is its own.
        for (int left = 16; left > 0; --left) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) return;
            popup->close();
            if (popup == QApplication::activePopupWidget()) popup->hide();
        }
    }

    QDialog* dialog_;
};

} // namespace

std::optional<int> execDialog(QDialog* dialog) {
    const QPointer<QDialog> alive(dialog);
    const QPointer<QObject> closer = new PopupsCloseWithTheWindow(dialog);
    const int code = dialog->exec();
    if (!alive) return std::nullopt;
    delete closer.data();
    return code;
}

void closeDialog(QDialog& dialog, const QVariant& result) {
    dialog.setProperty(kResultProperty, result);
    dialog.accept();
}

QVariant showAppDialog(QWidget* parent, const DialogBuilder& build) {
    QPointer<QDialog> dialog = openAppDialog(parent, build);
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
    }
    const QVariant result = runAppDialog(dialog);
    delete dialog.data();
    return result;
}

QVariant showFullWindowDialog(QWidget* parent, const DialogBuilder& build) {
    QPointer<QDialog> dialog = openAppDialog(parent, build);
    dialog->layout()->setContentsMargins(0, 0, 0, 0);
    dialog->setProperty(kFullWindowProperty, true);
    const QVariant result = runAppDialog(dialog);
    delete dialog.data();
    return result;
}

bool confirmDiscard(QWidget* parent) {
    const QVariant answer = showAppDialog(parent, [](QDialog& dialog) -> QWidget* {
        auto* text = new QLabel(QString::fromStdString(tr("O que foi preenchido neste formulário será perdido.")));
        text->setWordWrap(true);
        auto* discard = new QPushButton(QString::fromStdString(tr("Descartar")));
        discard->setObjectName("discard-confirm");
        QObject::connect(discard, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        // Return and Escape both keep the form: only a deliberate choice discards.
        auto* keep = new QPushButton(QString::fromStdString(tr("Continuar editando")));
        keep->setObjectName("discard-keep-editing");
        QObject::connect(keep, &QPushButton::clicked, &dialog, &QDialog::reject);
        return dialogContent(dialog, QString::fromStdString(tr("Descartar o que foi preenchido?")), text, {discard, keep});
    });
    return answer.isValid() && answer.toBool();
}

QLabel* newPageTitle() {
    auto* title = new QLabel;
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    return title;
}

QWidget* dialogContent(QDialog& dialog, const QString& title, QWidget* body, const std::vector<QPushButton*>& buttons,
                       QPushButton* main) {
    dialog.setWindowTitle(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons) row->addWidget(button);
    if (main) {
        setMainButton(main);
    } else if (!buttons.empty()) {
        setMainButton(buttons.back());
    }
    column->addLayout(row);
    return content;
}

} // namespace app
