#pragma once

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>

// Replaces a field's text through the clipboard, as a user's paste does.
inline void pasteInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QApplication::clipboard()->setText(text);
    field->paste();
}

// Replaces a field's text with what an input method commits.
inline void commitThroughInputMethod(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    field->del();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}
