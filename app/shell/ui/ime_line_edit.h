#pragma once

#include <QObject>
#include <QString>

#include "app/shell/text_editing.h"

class QLineEdit;

namespace app {

EditingValue editingValueOf(const QLineEdit& field);
// Shows a value in the field: text, then the selection (or caret).
void showEditingValue(QLineEdit& field, const EditingValue& value);

// Runs a field's formatters on every edit of the user, with the value the
// field had before the edit. The input method's preedit is not part of the
// field's text, so what reaches the formatters is always committed text.
class ImeLineEdit : public QObject {
    Q_OBJECT

public:
    // Attaches formatters to a field (replacing those it had); the helper
    // lives as long as the field.
    static ImeLineEdit* attach(QLineEdit* field, Formatters formatters);
    // The helper of a field, or null.
    static ImeLineEdit* of(const QLineEdit* field);

    const Formatters& formatters() const { return formatters_; }
    QLineEdit* field() const;

    // The input method's stretch still being composed (outside the text).
    const QString& preedit() const { return preedit_; }
    // Confirms a stretch still being composed as typed text (the field's
    // edit signals run); nothing when there is none.
    void commitPreedit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImeLineEdit(QLineEdit* field, Formatters formatters);
    void textChangedTo();
    void selectionMoved();
    void edited();

    Formatters formatters_;
    EditingValue beforeChange_;
    EditingValue current_;
    bool applying_ = false;
    QString preedit_;
};

} // namespace app
