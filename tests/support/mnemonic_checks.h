#pragma once

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include "app/shell/ui/control_polish.h"

namespace test {

// A text without its key mark: "(&S)" goes whole, a lone "&" goes, "&&"
// is one ampersand.
inline QString unmarked(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Za-z0-9]\\)")));
    text.replace(QStringLiteral("&&"), QChar(0x1));
    text.remove(QChar('&'));
    text.replace(QChar(0x1), QChar('&'));
    return text;
}

// A text as a reader takes it: without its key mark and a trailing colon.
inline QString drawnText(QString text) {
    text = unmarked(text).simplified();
    while (text.endsWith(QChar(':'))) text.chop(1);
    return text.trimmed();
}

inline bool isTypedField(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (qobject_cast<const QLineEdit*>(widget) &&
        (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent)))
        return false;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

// Whether a key is still free for a label: a letter or digit of its own
// text, or for a text without Latin letters any letter A-Z (written after it
// in brackets). A window has only so many keys: when its earlier controls
// hold all a label could take, the label is left without one.
inline bool keyLeftFor(const QString& text, const QMap<QString, QString>& holders) {
    const auto freeKey = [&](QChar c) {
        return !holders.contains(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(c.toUpper().unicode()))).toString());
    };
    bool latin = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber()) continue;
        latin |= c.isLetter();
        if (freeKey(c)) return true;
    }
    if (latin) return false;
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (freeKey(QChar(c))) return true;
    }
    return false;
}

// What is wrong with the Alt keys of a shown window, as Qt reads them: two
// controls on one key, and a field a label names whose label does not take
// the keyboard to it by a key of its own.
inline QStringList mnemonicProblems(QWidget& window) {
    QStringList problems;
    QMap<QString, QString> holders;
    const auto claim = [&](const QString& text) {
        const QString key = QKeySequence::mnemonic(text).toString();
        if (key.isEmpty()) return;
        if (holders.contains(key))
            problems << QStringLiteral("\"%1\" and \"%2\" both take %3").arg(holders.value(key), text, key);
        else
            holders.insert(key, text);
    };
    if (auto* menu = qobject_cast<QMenu*>(&window)) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isVisible()) claim(action->text());
        }
        return problems;
    }
    const auto widgets = window.findChildren<QWidget*>();
    QList<QLabel*> labels;
    for (QWidget* widget : widgets) {
        if (widget->window() != &window || !widget->isVisibleTo(&window)) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) claim(button->text());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            labels << label;
            if (label->buddy() && label->buddy()->isVisibleTo(&window)) claim(label->text());
        }
    }
    for (QWidget* field : widgets) {
        if (field->window() != &window || !field->isVisibleTo(&window) || !isTypedField(field) ||
            !(field->focusPolicy() & Qt::TabFocus))
            continue;
        const QString name = drawnText(field->accessibleName().isEmpty() ? app::derivedAccessibleName(field)
                                                                           : field->accessibleName());
        // A label without a word ("1/%" over a grid's column) has no letter to mark.
        if (!std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); })) continue;
        bool labelled = false;
        bool reached = false;
        for (QLabel* label : labels) {
            if (drawnText(label->text()) != name) continue;
            labelled = true;
            reached |= label->buddy() == field && !QKeySequence::mnemonic(label->text()).isEmpty();
        }
        if (labelled && !reached && keyLeftFor(name, holders))
            problems << QStringLiteral("the field \"%1\" (%2) has no key of its label").arg(name, field->objectName());
    }
    return problems;
}

} // namespace test
