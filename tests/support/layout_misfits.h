#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>

inline std::string nameOf(const QWidget* widget) {
    const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    const auto* label = qobject_cast<const QLabel*>(widget);
    return (label ? name + " \"" + label->text().left(40) + "\"" : name).toStdString();
}

// A label's text as it is drawn: a label with a buddy shows its key's
// letter underlined, without the "&" before it.
inline QString drawnLabelText(const QLabel* label) {
    QString text = label->text();
    if (!label->buddy()) return text;
    text.replace(QStringLiteral("&&"), QChar(0x1));
    text.remove(QChar('&'));
    text.replace(QChar(0x1), QChar('&'));
    return text;
}

// The space a scrolling body shows under its lowest control (the holders
// around the controls stretch, so only what holds no shown widget counts):
// none to speak of when the body is as tall as its controls, negative when
// it scrolls.
inline int emptyBelowContent(const QScrollArea& scroll) {
    int lowest = 0;
    for (QWidget* shown : scroll.widget()->findChildren<QWidget*>()) {
        if (!shown->isVisible() || qobject_cast<QScrollBar*>(shown)) continue;
        bool holder = false;
        for (const QWidget* inner : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) holder = holder || inner->isVisible();
        if (holder) continue;
        lowest = std::max(lowest, shown->mapTo(scroll.viewport(), QPoint(0, shown->height())).y());
    }
    return scroll.viewport()->height() - lowest;
}

// What of the shown screen does not fit the window: labels and boxes past
// its right edge, labels with less room than their text, boxes narrower
// than their longest item, and labels and boxes over one another.
inline std::vector<std::string> misfits(QWidget& window) {
    std::vector<std::string> found;
    std::vector<QWidget*> shown;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->width() <= 0) continue;
        auto* label = qobject_cast<QLabel*>(widget);
        auto* box = qobject_cast<QComboBox*>(widget);
        if (!label && !box) continue;
        // Inside a list the rows paint themselves.
        bool inList = false;
        for (QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget()) {
            inList = inList || qobject_cast<QAbstractItemView*>(up);
        }
        if (inList) continue;
        shown.push_back(widget);
        const int right = widget->mapTo(&window, QPoint(widget->width(), 0)).x();
        if (right > window.width()) found.push_back(nameOf(widget) + " ends at " + std::to_string(right));
        if (box && box->width() < box->sizeHint().width()) {
            found.push_back(nameOf(widget) + " squeezed to " + std::to_string(box->width()) + " of " +
                            std::to_string(box->sizeHint().width()));
        }
        if (!label || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        if (label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                              : !Qt::mightBeRichText(label->text()) &&
                                    label->width() < label->fontMetrics().horizontalAdvance(drawnLabelText(label))) {
            found.push_back(nameOf(widget) + " cut");
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->isAncestorOf(shown[j]) || shown[j]->isAncestorOf(shown[i])) continue;
            const QRect a(shown[i]->mapTo(&window, QPoint(0, 0)), shown[i]->size());
            const QRect b(shown[j]->mapTo(&window, QPoint(0, 0)), shown[j]->size());
            if (a.intersects(b)) found.push_back(nameOf(shown[i]) + " over " + nameOf(shown[j]));
        }
    }
    return found;
}

