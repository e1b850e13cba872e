#include "app/shell/ui/control_polish.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGraphicsView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include "app/shell/mnemonics.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/focus_in_view.h"
#include "app/shell/ui/program_icons.h"

namespace app {
namespace {

// The name this file gave, to tell it from one the code gave later.
constexpr const char* kDerivedName = "derivedAccessibleName";
constexpr const char* kKeyboardFocus = "keyboardFocusRing";
constexpr const char* kIconInk = "programIconInk";

bool hasLetter(const QString& text) {
    for (const QChar c : text) {
        if (c.isLetter()) return true;
    }
    return false;
}

bool hasDigit(const QString& text) {
    for (const QChar c : text) {
        if (c.isDigit()) return true;
    }
    return false;
}

// A label's or button's text as read aloud: no markup, no mnemonic marks,
// no trailing colon.
QString readable(QString text) {
    if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text = QString::fromStdString(withoutMnemonic(text.toStdString()));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    text = text.simplified();
    while (text.endsWith(QChar(':'))) text.chop(1);
    return text.trimmed();
}

// A line edit that is the typing part of a list choice or a number field:
// that control carries the name.
bool isInnerEditor(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return qobject_cast<const QLineEdit*>(widget) &&
           (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent));
}

bool isNamedField(const QWidget* widget) {
    if (isInnerEditor(widget)) return false;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

QLabel* buddyLabel(const QWidget* widget) {
    // Labels sit beside their fields, or one level up.
    const QWidget* area = widget->parentWidget();
    if (!area) return nullptr;
    if (area->parentWidget()) area = area->parentWidget();
    for (QLabel* label : area->findChildren<QLabel*>()) {
        if (label->buddy() == widget) return label;
    }
    return nullptr;
}

QString buddyText(const QWidget* widget) {
    const QLabel* label = buddyLabel(widget);
    return label ? readable(label->text()) : QString();
}

bool locate(QLayout* layout, const QWidget* target, std::vector<std::pair<QLayout*, int>>& path) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == target) {
            path.emplace_back(layout, i);
            return true;
        }
        if (QLayout* inner = item->layout()) {
            path.emplace_back(layout, i);
            if (locate(inner, target, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

// The label placed right before the control in its layout (or before the
// row that holds it), with no other control between.
QLabel* labelPlacedBefore(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    QLayout* top = parent ? parent->layout() : nullptr;
    if (!top) return nullptr;
    std::vector<std::pair<QLayout*, int>> path;
    if (!locate(top, widget, path)) return nullptr;
    for (auto level = path.rbegin(); level != path.rend(); ++level) {
        QLayout* layout = level->first;
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(widget)))) return label;
        }
        for (int i = level->second - 1; i >= 0; --i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->layout()) return nullptr;
            QWidget* before = item->widget();
            if (!before || before->isHidden()) continue;
            auto* label = qobject_cast<QLabel*>(before);
            if (!label) return nullptr;
            if (hasLetter(readable(label->text()))) return label;
        }
    }
    return nullptr;
}

QString labelBefore(const QWidget* widget) {
    const QLabel* label = labelPlacedBefore(widget);
    return label ? readable(label->text()) : QString();
}

QString placeholderOf(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->placeholderText();
    if (const auto* choice = qobject_cast<const QComboBox*>(widget)) {
        if (choice->lineEdit() && !choice->lineEdit()->placeholderText().isEmpty())
            return choice->lineEdit()->placeholderText();
        return choice->placeholderText();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->placeholderText();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return text->placeholderText();
    return {};
}

void nameIfNeeded(QWidget* widget) {
    const QString given = widget->property(kDerivedName).toString();
    const bool derived = !given.isEmpty() && widget->accessibleName() == given;
    if (!derived && !widget->accessibleName().isEmpty()) return;
    const QString name = derivedAccessibleName(widget);
    if (name.isEmpty() && !derived) return;
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
    widget->setProperty(kDerivedName, name);
}

// The scrolling area the control sits in, which the wheel is for.
QAbstractScrollArea* scrollingAreaOf(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area;
    }
    return nullptr;
}

// The controls whose own focus frame the page style sheets remove.
bool ringed(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QTabBar*>(widget);
}

// A window that opens or comes back puts the keyboard on a control without
// a click: the user must see where it went.
bool keyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason || reason == Qt::ActiveWindowFocusReason;
}

// A ring that reads on the control's own background, light or dark.
QColor ringColour(const QWidget* widget) {
    const QColor base = widget->palette().color(widget->backgroundRole());
    return base.lightness() < 128 ? QColor(0x8F, 0xD0, 0xFF) : QColor(0x0B, 0x57, 0xD0);
}

double relativeLuminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastOf(const QColor& a, const QColor& b) {
    const double x = relativeLuminance(a), y = relativeLuminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A button's program icon of no colour of its own keeps its grey where that
// reads on the button and the page behind it, and takes the button's text
// colour where it would not (a dark palette).
void inkProgramIcon(QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button) return;
    const std::optional<ProgramIcon> kind = followedProgramIcon(button->icon());
    const bool lineIcon = !kind && drawnInControlInk(button->icon());
    if (!kind && !lineIcon) return;
    const QPalette& palette = button->palette();
    const bool reads = contrastOf(kProgramIconInk, palette.color(QPalette::Button)) >= 3 &&
                       contrastOf(kProgramIconInk, palette.color(QPalette::Window)) >= 3;
    const QColor ink = reads ? kProgramIconInk : palette.color(QPalette::ButtonText);
    // The icon this polish drew last is left as it is while the ink holds.
    const QVariant drawn = button->property(kIconInk);
    if (drawn.isValid() && drawn.toList().value(0).toLongLong() == button->icon().cacheKey() &&
        drawn.toList().value(1).value<QColor>() == ink)
        return;
    if (reads && !drawn.isValid()) return;
    button->setIcon(kind ? followingProgramIcon(*kind, ink) : inInk(button->icon(), ink));
    button->setProperty(kIconInk, QVariantList{button->icon().cacheKey(), ink});
}

// A control that takes the keyboard but draws no focus of its own and is
// covered by its children (a scrolling area, a page of its own painting):
// its ring is drawn by a child laid over it.
bool overlaid(const QWidget* widget) {
    if (ringed(widget) || isNamedField(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
        qobject_cast<const QGraphicsView*>(widget))
        return false;
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

constexpr const char* kRingOverlay = "keyboard-focus-ring";

class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* over) : QWidget(over) {
        setObjectName(kRingOverlay);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ringColour(parentWidget()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
};

void showOverlayRing(QWidget* widget, bool shown) {
    auto* ring = widget->findChild<RingOverlay*>(kRingOverlay, Qt::FindDirectChildrenOnly);
    if (!shown) {
        if (ring) ring->hide();
        return;
    }
    if (!ring) ring = new RingOverlay(widget);
    ring->setGeometry(widget->rect());
    ring->raise();
    ring->show();
}

class ControlPolish : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            inkProgramIcon(widget);
            nameIfNeeded(widget);
            break;
        case QEvent::PaletteChange:
            inkProgramIcon(widget);
            break;
        case QEvent::ToolTipChange:
            nameIfNeeded(widget);
            break;
        case QEvent::FocusIn: {
            nameIfNeeded(widget);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason) widget->setProperty(kKeyboardFocus, false);
            else if (keyboardReason(reason)) widget->setProperty(kKeyboardFocus, true);
            if (overlaid(widget)) showOverlayRing(widget, widget->property(kKeyboardFocus).toBool());
            // Taken without the mouse: the user must see where the keys go.
            // A window coming back keeps its scrolling as the user left it.
            if (keyboardReason(reason) && reason != Qt::ActiveWindowFocusReason) bringFocusIntoView(widget);
            widget->update();
            break;
        }
        case QEvent::FocusOut:
            if (overlaid(widget)) showOverlayRing(widget, false);
            widget->update();
            break;
        case QEvent::Resize:
            if (auto* ring = widget->findChild<RingOverlay*>(kRingOverlay, Qt::FindDirectChildrenOnly))
                ring->setGeometry(widget->rect());
            break;
        case QEvent::Wheel:
            if (qobject_cast<QComboBox*>(widget) && !widget->hasFocus()) {
                // The page scrolls on; the choice stays as it is.
                auto* wheel = static_cast<QWheelEvent*>(event);
                if (QAbstractScrollArea* area = scrollingAreaOf(widget)) {
                    QWidget* viewport = area->viewport();
                    QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                                       wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                                       wheel->modifiers(), wheel->phase(), wheel->inverted());
                    QCoreApplication::sendEvent(viewport, &passed);
                }
                event->accept();
                return true;
            }
            break;
        case QEvent::Paint:
            if (ringed(widget) && widget->hasFocus() && widget->property(kKeyboardFocus).toBool()) {
                static_cast<QObject*>(widget)->event(event);
                QPainter painter(widget);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(ringColour(widget), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

ControlPolish& controlPolish() {
    static auto* polish = new ControlPolish;
    return *polish;
}

} // namespace

QString derivedAccessibleName(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        const QString text = readable(button->text());
        if (hasLetter(text)) return {};
        const QString label = labelBefore(widget);
        const QString tip = readable(button->toolTip());
        // A date or a figure says what it is of.
        if (hasDigit(text)) {
            const QString of = !label.isEmpty() ? label : tip;
            return of.isEmpty() ? QString() : of + QStringLiteral(": ") + text;
        }
        return !tip.isEmpty() ? tip : label;
    }
    if (!isNamedField(widget)) return {};
    QString name = buddyText(widget);
    if (name.isEmpty()) name = labelBefore(widget);
    if (name.isEmpty()) name = readable(placeholderOf(widget));
    if (name.isEmpty()) name = readable(widget->toolTip());
    return name;
}

bool takesALabel(const QWidget* widget) { return isNamedField(widget); }

QLabel* labelOfField(const QWidget* field) {
    if (!isNamedField(field)) return nullptr;
    if (QLabel* label = buddyLabel(field)) return label;
    return labelPlacedBefore(field);
}

void polishControl(QWidget* widget) {
    const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
    if (!button && !isNamedField(widget) && !qobject_cast<QTabBar*>(widget) && !overlaid(widget)) return;
    widget->removeEventFilter(&controlPolish());
    widget->installEventFilter(&controlPolish());
    nameIfNeeded(widget);
}

} // namespace app
