/*
 * Keeps a line edit's text formatted while the user types. Text and caret signals maintain two
 * snapshots, the value now and the one before the last text change, and textEdited hands the
 * fitting one to the formatters together with the new text. An event filter tracks the input
 * method's uncommitted stretch so that it can be committed on demand.
 */
#include "app/shell/ui/ime_line_edit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

namespace app {
namespace {

// Both types hold UTF-16 units, so the field's caret positions index the converted text directly.
std::u16string toU16(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }
QString fromU16(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

EditingValue editingValueOf(const QLineEdit& field) {
    EditingValue value;
    value.text = toU16(field.text());
    const int caret = field.cursorPosition();
    // With positions 1 to 3 of "abcd" selected, a caret at 1 gives base 3 and extent 1; a caret at
    // 3 gives base 1 and extent 3.
    if (field.hasSelectedText()) {
        const int start = field.selectionStart();
        const int end = field.selectionEnd();
        // The caret is the moving end of the selection.
        value.selectionBase = caret == start ? end : start;
        value.selectionExtent = caret;
    } else {
        value.selectionBase = value.selectionExtent = caret;
    }
    return value;
}

void showEditingValue(QLineEdit& field, const EditingValue& value) {
    const QString text = fromU16(value.text);
    // setText clears the undo history and moves the caret to the end, so an equal text is left
    // alone.
    if (field.text() != text) field.setText(text);
    const int length = static_cast<int>(value.text.size());
    const int base = std::clamp(value.selectionBase, 0, length);
    const int extent = std::clamp(value.selectionExtent < 0 ? length : value.selectionExtent, 0, length);
    if (base == extent) {
        field.setCursorPosition(extent);
    } else {
        // The length is negative for a backward selection: base 3 and extent 1 give -2, which puts
        // the caret at 1.
        field.setSelection(base, extent - base);
    }
}

ImeLineEdit::ImeLineEdit(QLineEdit* field, Formatters formatters)
    : QObject(field), formatters_(std::move(formatters)) {
    setObjectName(QStringLiteral("ime-line-edit"));
    current_ = beforeChange_ = editingValueOf(*field);
    connect(field, &QLineEdit::textChanged, this, &ImeLineEdit::textChangedTo);
    connect(field, &QLineEdit::cursorPositionChanged, this, &ImeLineEdit::selectionMoved);
    connect(field, &QLineEdit::selectionChanged, this, &ImeLineEdit::selectionMoved);
    connect(field, &QLineEdit::textEdited, this, &ImeLineEdit::edited);
    field->installEventFilter(this);
}

bool ImeLineEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::InputMethod) {
        // Read before the field handles the event; a plain commit carries an empty preedit and so
        // clears this.
        preedit_ = static_cast<QInputMethodEvent*>(event)->preeditString();
    }
    return QObject::eventFilter(watched, event);
}

void ImeLineEdit::commitPreedit() {
    if (preedit_.isEmpty()) return;
    QInputMethodEvent commit;
    commit.setCommitString(preedit_);
    QCoreApplication::sendEvent(field(), &commit);
    preedit_.clear();
}

ImeLineEdit* ImeLineEdit::attach(QLineEdit* field, Formatters formatters) {
    if (auto* existing = of(field)) {
        // One helper per field: a second one would connect to the same signals and format each
        // edit twice.
        existing->formatters_ = std::move(formatters);
        return existing;
    }
    return new ImeLineEdit(field, std::move(formatters));
}

ImeLineEdit* ImeLineEdit::of(const QLineEdit* field) {
    if (!field) return nullptr;
    return field->findChild<ImeLineEdit*>(QStringLiteral("ime-line-edit"), Qt::FindDirectChildrenOnly);
}

QLineEdit* ImeLineEdit::field() const { return static_cast<QLineEdit*>(parent()); }

void ImeLineEdit::textChangedTo() {
    if (toU16(field()->text()) == current_.text) return;
    beforeChange_ = current_;
    current_ = editingValueOf(*field());
}

// A text not yet recorded is left to textChangedTo; taken in here, it would look unchanged there
// and beforeChange_ would stay one edit behind.
void ImeLineEdit::selectionMoved() {
    // During an edit the caret may move before the text change is announced.
    if (toU16(field()->text()) != current_.text) return;
    current_ = editingValueOf(*field());
}

void ImeLineEdit::edited() {
    if (applying_ || formatters_.empty()) return;
    const EditingValue proposed = editingValueOf(*field());
    // Depending on the Qt version textEdited comes before or after
    // textChanged; the previous value is the one before this text.
    const EditingValue& previous = current_.text == proposed.text ? beforeChange_ : current_;
    // Typing 3 after "12": if textChanged came first, current_ is already "123" and beforeChange_
    // supplies "12"; otherwise current_ is still "12".
    const EditingValue shown = applyFormatters(formatters_, previous, proposed);
    if (shown == proposed) return;
    applying_ = true;
    showEditingValue(*field(), shown);
    applying_ = false;
    // Read again because showEditingValue sets the selection after the text and may clamp it.
    current_ = editingValueOf(*field());
}

} // namespace app
