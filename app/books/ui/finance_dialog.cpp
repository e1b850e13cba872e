/*
 * Runs one modal form from opening to a stored result, with the title, content and save supplied
 * by the caller. The text fields are made once and survive, while the content around them is
 * thrown away and built again when the caller changes a value. A save goes from submit through
 * validation to the runner's worker and comes back either as a closure that marks the form saved
 * and closes it, or as a message that unlocks it for another try. showState turns the busy, saved
 * and error state into what the widgets show.
 */
#include "app/books/ui/finance_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/books/finance_dialog_rules.h"
#include "app/books/ui/finance_fields.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/log_categories.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/failure.h"

namespace app {

namespace {

// Adds to the flags a label already has, so links in it keep working. Keyboard selection gives a
// QLabel click focus but no Tab focus, so refocus passes labels by.
void makeSelectable(QWidget& root) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
    }
}

// The name of the control that has the keyboard inside the content: the
// focused widget's, or that of its nearest named holder.
QString focusedControl(const QWidget* content) {
    QWidget* focused = QApplication::focusWidget();
    if (!content || !focused || !content->isAncestorOf(focused)) return {};
    // An unnamed combo box inside an account chooser named "transfer-source" answers
    // "transfer-source", its nearest named holder. The walk stops below content, so focus without
    // a named holder gives an empty name and nothing is refocused.
    for (QWidget* widget = focused; widget && widget != content; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty()) return widget->objectName();
    }
    return {};
}

// Gives the keyboard to the control of that name (or to the first control
// inside it that takes the keyboard).
void refocus(QWidget& content, const QString& name) {
    auto* control = content.findChild<QWidget*>(name);
    if (!control) return;
    if (!(control->focusPolicy() & Qt::TabFocus)) {
        for (QWidget* inner : control->findChildren<QWidget*>()) {
            if (inner->focusPolicy() & Qt::TabFocus) {
                control = inner;
                break;
            }
        }
    }
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace

QLineEdit* FinanceTextFields::field(std::string_view key) const {
    for (const auto& [name, field] : fields_) {
        if (name == key) return field;
    }
    return nullptr;
}

// An unknown key reads as empty text, just like a blank field, so a mistyped key raises no error.
std::string FinanceTextFields::text(std::string_view key) const {
    QLineEdit* found = field(key);
    return found ? found->text().toStdString() : std::string();
}

FinanceDialog::FinanceDialog(QDialog& dialog, FinanceDialogParts parts, BackgroundRunner* runner, QWidget* parent)
    : QWidget(parent), dialog_(dialog), parts_(std::move(parts)), runner_(runner) {
    setObjectName("finance-dialog");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Keeps the text fields while the content that shows them is rebuilt.
    fieldStore_ = new QWidget(this);
    fieldStore_->hide();
    for (const auto& [key, text] : parts_.initialTexts) {
        auto* field = new QLineEdit(fieldStore_);
        field->setObjectName(qs("finance-field-" + key));
        field->setText(qs(text));
        fields_.fields_.emplace_back(key, field);
    }

    auto* bar = new QHBoxLayout;
    title_ = new QLabel;
    title_->setObjectName("finance-dialog-title");
    title_->setWordWrap(true);
    QFont font = title_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title_->setFont(font);
    close_ = new QToolButton;
    close_->setObjectName("finance-dialog-close");
    close_->setIcon(programIcon(ProgramIcon::close));
    close_->setAutoRaise(true);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (!busy_) closeDialog(dialog_, false);
    });
    bar->addWidget(title_, 1);
    bar->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(bar);

    auto* body = new QWidget;
    contentHolder_ = new QVBoxLayout(body);
    contentHolder_->setContentsMargins(0, 0, 0, 0);
    errorLine_ = new QLabel;
    errorLine_->setObjectName("finance-dialog-error");
    errorLine_->setWordWrap(true);
    errorLine_->setStyleSheet("color: #C62828;");
    progress_ = new QProgressBar;
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    auto* gap = new QWidget;
    gap->setFixedHeight(12);
    save_ = new QPushButton;
    save_->setObjectName("finance-dialog-save");
    save_->setDefault(true);
    save_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                         " padding:9px 24px; } QPushButton:hover { background:#1B6E98; }"
                         " QPushButton:disabled { background:#9BB3C4; }");
    connect(save_, &QPushButton::clicked, this, &FinanceDialog::submit);
    layout->addWidget(new ScrollToTopList(QMargins(4, 4, 4, 4), {body, errorLine_, progress_, gap, save_}), 1);

    new LanguageScope(this, [this] { rebuild(); });
    // Must come after all the widgets above exist, because rebuild and showState use them.
    rebuild();
}

void FinanceDialog::rebuild() {
    // The control the user works in is made anew: the focus goes to its successor.
    const QString focused = focusedControl(content_);
    if (content_) {
        // The old content may be running the very signal that asked for
        // this rebuild: it goes away on the next turn of the event loop.
        for (const auto& [key, field] : fields_.all()) {
            // Deleting the old content would delete the fields inside it, and the user's typing
            // with them, so they return to the store first.
            if (field->parentWidget() != fieldStore_) field->setParent(fieldStore_);
        }
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    // Handlers in the content keep copies of this function beyond this call. The change runs even
    // if the dialog is gone; only the rebuild needs it alive.
    const FinanceRebuild again = [this, alive = QPointer<FinanceDialog>(this)](const std::function<void()>& change) {
        if (change) change();
        if (alive) rebuild();
    };
    content_ = parts_.content ? parts_.content(fields_, again) : new QWidget;
    if (!content_) content_ = new QWidget;
    contentHolder_->addWidget(content_);
    // Reparenting hides a widget, so a field that the builder placed must be shown again, while
    // one it left out stays hidden in the store.
    for (const auto& [key, field] : fields_.all()) field->setVisible(field->parentWidget() != fieldStore_);
    makeSelectable(*content_);
    // Once the new content is shown, which the layout does on the next turn.
    if (!focused.isEmpty()) {
        QMetaObject::invokeMethod(content_, [content = QPointer<QWidget>(content_), focused] {
            if (content) refocus(*content, focused);
        }, Qt::QueuedConnection);
    }
    for (FinanceFormField* field : content_->findChildren<FinanceFormField*>()) {
        // New form fields start without a message, so those that failed the last validateAll are
        // found by name and checked again; one corrected since then shows nothing.
        if (std::find(flagged_.begin(), flagged_.end(), field->objectName()) != flagged_.end()) field->validate();
    }
    showState();
}

// Call this after changing busy_, saved_ or error_, or the widgets keep showing the old state.
// Content rebuilt during a save is disabled here too, and the save button stays off after a
// success.
void FinanceDialog::showState() {
    dialog_.setWindowTitle(t(parts_.title));
    title_->setText(t(parts_.title));
    close_->setToolTip(t("Fechar"));
    close_->setEnabled(!busy_);
    if (content_) content_->setEnabled(!busy_);
    errorLine_->setText(qs(error_));
    errorLine_->setVisible(!error_.empty());
    progress_->setVisible(busy_);
    save_->setText(t("Salvar"));
    save_->setEnabled(!busy_ && !saved_);
}

// Goes on after a failure so that all failing fields show their messages at once. One without an
// object name still blocks the save, but cannot be found after a rebuild and so is not flagged.
bool FinanceDialog::validateAll() {
    bool valid = true;
    flagged_.clear();
    for (FinanceFormField* field : content_->findChildren<FinanceFormField*>()) {
        if (field->validate()) continue;
        valid = false;
        if (!field->objectName().isEmpty()) flagged_.push_back(field->objectName());
    }
    return valid;
}

void FinanceDialog::submit() {
    // A click that arrives after the saving one must not store again.
    if (busy_ || saved_) return;
    for (const auto& [key, field] : fields_.all()) {
        // Text still being composed in an input method is not yet part of the field's text, so it
        // is committed before validation and the save read it.
        if (ImeLineEdit* ime = ImeLineEdit::of(field)) ime->commitPreedit();
    }
    if (!validateAll()) return;
    // The fields are read here; only the store's work goes to the worker.
    BackgroundRunner::Work work;
    try {
        if (parts_.save) work = parts_.save(fields_);
    } catch (...) {
        failed(reportFailure("tolvek.books", "preparing a money record", app::tr(kSaveFailed)));
        return;
    }
    if (!runner_) {
        failed(app::tr(kSaveFailed));
        return;
    }
    // Raised before the runner is called, so that a failure to start, or one reported at once, can
    // lower it again through failed().
    busy_ = true;
    error_.clear();
    showState();
    const QPointer<FinanceDialog> alive(this);
    const bool started = runner_->run(
        this,
        [work, alive](Ledger& ledger) -> std::function<void()> {
            // An empty work stores nothing but still counts as a success and closes the dialog
            // with true.
            std::function<void()> apply = work ? work(ledger) : std::function<void()>();
            return [apply, alive] {
                if (apply) apply();
                // The dialog may have gone while the worker ran. The caller's apply has run by
                // then, and only the widgets are left alone.
                if (!alive) return;
                alive->busy_ = false;
                alive->saved_ = true;
                alive->showState();
                closeDialog(alive->dialog_, true);
            };
        },
        app::tr(kSaveFailed), [alive](const std::string& message) {
            if (alive) alive->failed(message);
        });
    if (!started) failed(app::tr(kSaveFailed));
}

// saved_ stays false, so the user can press save again. An empty message would leave the error
// line hidden.
void FinanceDialog::failed(const std::string& message) {
    busy_ = false;
    error_ = message;
    showState();
}

bool showFinanceDialog(const FinanceContext& context, FinanceDialogParts parts) {
    const QVariant result = showAppDialog(
        context.parent, [&parts, runner = context.runner](QDialog& dialog) -> QWidget* {
            // The parts are moved into the form, so this builder can serve only one call.
            return new FinanceDialog(dialog, std::move(parts), runner);
        });
    return result.isValid() && result.toBool();
}

} // namespace app
