/*
 * Remembers the last editable line edit that held the application's focus. When focus moves on,
 * that field's open composition is committed first, then its whole text goes through its
 * formatters, and a changed result replaces the text as an edit. Only fields with an imeSafe or
 * dateHyphen formatter take part.
 */
#include "app/shell/ui/ime_commit_on_blur.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>

#include "app/shell/ui/ime_line_edit.h"

namespace app {
namespace {

QLineEdit* editableField(QWidget* widget) {
    auto* field = qobject_cast<QLineEdit*>(widget);
    return field && !field->isReadOnly() ? field : nullptr;
}

bool confirmsOnBlur(const Formatters& formatters) {
    return std::any_of(formatters.begin(), formatters.end(), [](const auto& formatter) {
        const auto kind = formatter->kind();
        return kind == TextInputFormatter::Kind::imeSafe || kind == TextInputFormatter::Kind::dateHyphen;
    });
}

} // namespace

ImeCommitOnBlur::ImeCommitOnBlur(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &ImeCommitOnBlur::focusChanged);
}

ImeCommitOnBlur::~ImeCommitOnBlur() = default;

void ImeCommitOnBlur::focusChanged(QWidget*, QWidget* now) {
    // Held weakly because the commit below runs the field's edit signals, and a slot may delete
    // the field.
    QPointer<QLineEdit> previous = remembered_;
    remembered_ = editableField(now);
    if (!previous || previous == remembered_ || !previous->isVisible()) return;
    ImeLineEdit* helper = ImeLineEdit::of(previous);
    if (!helper || !confirmsOnBlur(helper->formatters())) return;

    // The platform input method normally confirms its stretch when the focus
    // moves; when it did not, confirm it here.
    helper->commitPreedit();
    if (!previous) return;

    EditingValue value = editingValueOf(*previous);
    value.composingStart = value.composingEnd = -1;
    // Old and new are the same value here, so the formatters see the text with no insertion or
    // deletion.
    const EditingValue result = applyFormatters(helper->formatters(), value, value);
    if (result.text == value.text) return;
    // A keyboard edit, so that the field's edit signals run.
    previous->selectAll();
    // insert replaces the selection and emits textEdited, which setText would not do.
    previous->insert(QString::fromUtf16(result.text.data(), static_cast<qsizetype>(result.text.size())));
    showEditingValue(*previous, result);
}

} // namespace app
