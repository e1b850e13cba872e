#pragma once

#include <functional>

#include <QAccessible>
#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace test {

// Every interface under root a screen reader reaches by walking children.
inline void walkAccessible(QAccessibleInterface* root, QList<QAccessibleInterface*>& seen, int depth = 0) {
    if (!root || depth > 60) return;
    seen.append(root);
    for (int i = 0; i < root->childCount(); ++i) walkAccessible(root->child(i), seen, depth + 1);
}

inline bool isAccessibleControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// The focusable controls shown under window that a screen reader could not
// name: no text of their own, no accessible name, no label as their buddy,
// and none that derived (when given) finds for them.
inline QStringList unnamedControls(QWidget& window, const std::function<QString(const QWidget&)>& derived = {}) {
    QList<QAccessibleInterface*> seen;
    walkAccessible(QAccessible::queryAccessibleInterface(&window), seen);
    QStringList unnamed;
    for (QAccessibleInterface* control : seen) {
        const QAccessible::State state = control->state();
        if (!state.focusable || state.invisible || !isAccessibleControl(control->role())) continue;
        if (control->text(QAccessible::Name).trimmed().isEmpty()) {
            auto* widget = qobject_cast<QWidget*>(control->object());
            if (widget && derived && !derived(*widget).trimmed().isEmpty()) continue;
            unnamed << QStringLiteral("%1 (%2)").arg(widget ? widget->objectName() : QString(),
                                                     QString::fromLatin1(control->object()->metaObject()->className()));
        }
    }
    return unnamed;
}

} // namespace test
