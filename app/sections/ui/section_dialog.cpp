/*
 * Builds the dialogs in which sections of the return are edited, along with the controls and error
 * handling they share. showSectionDialog makes the frame and lets a callback fill it; a save
 * handler runs its work through runSectionStep, which turns exceptions into an error line, and on
 * success closes the dialog with the record as JSON text, parsed again on return. runSectionList
 * builds on this to edit a list of records, each opened through a callback. The controls write
 * straight into the caller's strings and records, so those must live until the dialog has closed.
 */
#include "app/sections/ui/section_dialog.h"

#include <exception>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/declaration/fiscal_row.h"
#include "app/i18n/refusal.h"
#include "app/i18n/yen_refusal.h"
#include "app/shell/date_input.h"
#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/dialog_dispose.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/suggest_field.h"
#include "app/shell/ui/visible_scroll.h"
#include "etax_lab/koa110_adapter.h"

namespace app {

namespace {

QString picked(const PickedText& text) { return qs(text.text()); }

QLabel* wrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Lets the user select and copy the words, which helps when passing on an error message.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Scrolls the nearest enclosing scroll area to the widget, and does nothing outside one. This is
// queued because a widget shown a moment ago has no settled position yet; if it is destroyed
// before then, the call falls away.
void revealInScroll(QWidget& widget) {
    QPointer<QWidget> shown(&widget);
    QTimer::singleShot(0, &widget, [shown] {
        if (!shown) return;
        for (QWidget* up = shown->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                // Makes the layout place its widgets now; otherwise the scrolling would aim at
                // where the widget was before it was shown.
                if (QWidget* content = scroll->widget(); content && content->layout()) content->layout()->activate();
                scroll->ensureWidgetVisible(shown, 0, 8);
                return;
            }
        }
    });
}

// Answers what the dialog was closed with. The build callback holds its arguments by reference,
// which works because the dialog runs to its end within this call.
QVariant showSectionDialog(QWidget* parent, const SectionDialogLook& look,
                           const std::function<void(SectionDialogParts&)>& fill, std::function<void()> dispose) {
    auto build = [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* cancel = new QPushButton(qs(app::tr("Cancelar")));
        cancel->setObjectName(qs(look.name + "-cancel"));
        auto* save = new QPushButton(picked(look.save));
        save->setObjectName(qs(look.name + "-save"));
        // Only Cancel is connected here. What Save does, and Remove where there is one, is left to
        // fill, which gets the buttons in parts.
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        SectionDialogParts parts{&dialog, column, save};
        std::vector<QPushButton*> actions{cancel, save};
        if (look.remove) {
            parts.remove = new QPushButton(picked(*look.remove));
            parts.remove->setObjectName(qs(look.name + "-remove"));
            // Put in front, so the order becomes remove, cancel, save.
            actions.insert(actions.begin(), parts.remove);
        }
        fill(parts);
        // Comes after the fill, so that spare height gathers below the content instead of
        // spreading the fields apart.
        column->addStretch(1);
        auto* scroll = new VisibleScroll(body);
        // At least its own width, and as wide as the dialog when a long title
        // widens it: a fixed width left an empty strip beside the scroll bar.
        const int width = dialogBodyWidth(parent, look.width);
        scroll->setMinimumWidth(width);
        // Measured after the fill, when the content is known: content 300 high gives 308 and needs
        // no scrolling, while content 900 high stops at 560 and scrolls.
        scroll->setMinimumHeight(std::min(scroll->contentHeightAt(width) + 8, 560));
        dialog.setObjectName(qs(look.name));
        return dialogContent(dialog, picked(look.title), scroll, actions);
    };
    if (dispose) return showDisposingDialog(parent, build, std::move(dispose));
    return showAppDialog(parent, build);
}

// Anything but a string counts as cancelled. A save handler must therefore close with the dumped
// text of its record, as the list dialog below does.
std::optional<core::Json> sectionAnswer(const QVariant& answer) {
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) return std::nullopt;
    return core::Json::parse(answer.toString().toStdString());
}

// The value travels with the item as data, so handlers do not depend on the language of the label.
// If current matches none of the choices, the box stays on its first one.
QComboBox* newSectionChoice(const std::vector<SectionChoice>& choices, const std::string& current,
                            const std::string& name) {
    auto* box = new QComboBox;
    box->setObjectName(qs(name));
    for (const SectionChoice& choice : choices) {
        box->addItem(picked(choice.label), qs(std::string(choice.value)));
        if (choice.value == current) box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

QWidget* newSectionLabelled(const PickedText& label, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* title = new QLabel(picked(label));
    title->setWordWrap(true);
    title->setBuddy(control);
    column->addWidget(title);
    column->addWidget(control);
    return box;
}

// Starts hidden, so it takes no room in the column until there is something to say.
QLabel* newSectionErrorLine(const std::string& name) {
    auto* line = wrappedLabel(QString());
    line->setObjectName(qs(name));
    line->setStyleSheet("color: #b3261e;");
    line->hide();
    return line;
}

// Answers true only when step ran to its end. On a failure caught here the error line is filled,
// shown and scrolled to, and the answer is false, so the caller just returns and the dialog stays
// open. The last handler takes every std::exception, so the particular refusals have to be caught
// before it or their own words would be lost.
bool runSectionStep(QLabel& errorLine, std::string_view refusalJapanese, const std::function<void()>& step,
                    const std::function<void(const std::exception&)>& refused) {
    // The rules and the calculators refuse in words meant for the user;
    // logged all the same, and brought into sight.
    const auto refuse = [&](const core::Error& failure) {
        reportFailure("sections", "checking a section of the return");
        errorLine.setText(qs(sectionFailureText(failure, refusalJapanese)));
        errorLine.show();
        revealInScroll(errorLine);
        if (!refused) return;
        // The mark is a help beside the error line, which already says why.
        try {
            // Caught right here because this already runs inside a handler: an exception leaving
            // it would not reach the handlers further down, but pass out of runSectionStep
            // altogether.
            refused(failure);
        } catch (const std::exception&) {
            reportFailure("sections", "marking the field a refusal names");
        }
    };
    try {
        step();
        return true;
    } catch (const Refusal& refusal) {
        refuse(refusal);
    } catch (const core::FormatException& failure) {
        refuse(failure);
    } catch (const etax::MoneyLimitExceeded&) {
        // A figure typed beyond what the return's money fields hold: the
        // user's to correct, said as every amount too large is.
        reportFailure("sections", "checking a section of the return");
        errorLine.setText(qs(yenOverflowText()));
        errorLine.show();
        revealInScroll(errorLine);
    } catch (const std::exception&) {
        // An internal failure: logged and said in the failure helper's words, so that Save is not seen
        // to do nothing; the dialog stays open with everything entered.
        errorLine.setText(qs(reportFailure("sections", "checking a section of the return")));
        errorLine.show();
        revealInScroll(errorLine);
    }
    return false;
}

// Meant to be called on each save attempt, with the tick as it stands. It shares the error line
// with runSectionStep.
void sayUnconfirmed(QLabel& errorLine, bool confirmed) {
    const QString text = qs(confirmationMissingText());
    if (confirmed) {
        // Ticked since: what the line said no longer holds.
        if (errorLine.text() == text) {
            errorLine.clear();
            errorLine.hide();
        }
        return;
    }
    errorLine.setText(text);
    errorLine.show();
    revealInScroll(errorLine);
}

// The text sits in a label of its own because a QCheckBox does not wrap its text. The answer is
// the row, not the box, so whoever needs the box finds it by name as a child of the row.
QWidget* newSectionCheck(const PickedText& text, const std::string& name, bool checked,
                         const std::function<void(bool)>& changed) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox;
    box->setObjectName(qs(name));
    box->setChecked(checked);
    box->setAccessibleName(picked(text));
    auto* label = new QLabel(picked(text));
    label->setWordWrap(true);
    label->setBuddy(box);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    // Connected after setChecked, so the starting state does not call changed. The callback is
    // copied into the connection, but whatever it refers to must outlive the row.
    QObject::connect(box, &QCheckBox::toggled, row, [changed](bool on) { changed(on); });
    return row;
}

namespace {

QWidget* labelledBox(const QString& label, QLineEdit* field, QLabel* problem) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* title = new QLabel(label);
    title->setWordWrap(true);
    title->setBuddy(field);
    column->addWidget(title);
    column->addWidget(field);
    // newSectionTextField passes null, as a single field has no problem line of its own.
    if (problem) column->addWidget(problem);
    return box;
}

// Fits the field to its kind: formatters where the key or an amount calls for them, and a hint for
// dates. These only help with typing; whether a value is right is decided on save.
void decorate(QLineEdit* field, std::string_view key, SectionFieldKind kind) {
    const bool numeric = kind != SectionFieldKind::text;
    if (auto formatters = fieldFormatters(key, kind == SectionFieldKind::amount)) {
        ImeLineEdit::attach(field, std::move(*formatters));
    }
    if (kind == SectionFieldKind::date) {
        const FieldDecoration decoration = dateDecoration(key, {});
        // A placeholder is visible only while the field is empty, so the hint gives way to the
        // first character typed.
        if (decoration.hint) field->setPlaceholderText(qs(*decoration.hint));
    }
    // Only asks an on-screen keyboard to offer digits first; it does not keep letters out.
    field->setInputMethodHints(numeric ? Qt::ImhPreferNumbers : Qt::ImhNone);
}

} // namespace

// Makes one row for each field, in the given order, and ties it to the entry of texts under the
// same key. Each change is written there at once, so texts must outlive the view, and a save reads
// it without asking the controls.
SectionFieldsView::SectionFieldsView(const SectionFields& fields, SectionTexts& texts,
                                     std::function<bool(std::string_view key)> shown,
                                     std::shared_ptr<const NameSuggestions> names, QWidget* parent)
    : QWidget(parent), shown_(std::move(shown)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    for (const SectionField& item : fields) {
        const std::string key(item.key);
        auto* field = new QLineEdit(qs(texts[key]));
        field->setObjectName(qs(key));
        field->setAccessibleName(picked(item.label));
        decorate(field, key, item.kind);
        if (!item.suggestions.empty()) SuggestField::attach(field, std::string(item.suggestions), names);
        auto* problem = new QLabel;
        problem->setObjectName(qs(key + "-problem"));
        problem->setStyleSheet("color: #b3261e;");
        problem->setWordWrap(true);
        problem->hide();
        QWidget* box = labelledBox(picked(item.label), field, problem);
        column->addWidget(box);
        // A corrected field no longer shows the message of the value it had.
        QObject::connect(field, &QLineEdit::textChanged, this, [&texts, key, problem](const QString& text) {
            texts[key] = text.toStdString();
            problem->hide();
        });
        rows_.push_back({key, box, field, problem});
    }
    // Rows that depend on other answers start out hidden or shown as shown_ decides, without
    // waiting for a first change.
    refreshShown();
}

// To be called by the owner whenever something shown_ depends on has changed, as the view does not
// notice it by itself. Hiding a row leaves its text in the caller's map, so the value is there
// again when the row returns.
void SectionFieldsView::refreshShown() {
    for (Row& row : rows_) {
        // Without a shown_ callback every row is visible.
        const bool visible = !shown_ || shown_(row.key);
        row.box->setVisible(visible);
        // Hidden on its own account too, or an old message would come back together with the row.
        if (!visible) row.problem->hide();
    }
}

// Goes over all rows, so those without a problem lose their earlier message. Only the first
// problem is scrolled to: with the second and fourth rows marked, the second comes into sight.
// Keys that match no row here are passed over.
void SectionFieldsView::showProblems(const SectionProblems& problems) {
    bool revealed = false;
    for (Row& row : rows_) {
        const auto found = problems.find(row.key);
        row.problem->setText(found == problems.end() ? QString() : qs(found->second));
        row.problem->setVisible(found != problems.end());
        if (found != problems.end() && !revealed) {
            revealInScroll(*row.problem);
            revealed = true;
        }
    }
}

// Null when no row has this key. The field belongs to the view and must not be deleted by the
// caller.
QLineEdit* SectionFieldsView::field(std::string_view key) const {
    for (const Row& row : rows_) {
        if (row.key == key) return row.field;
    }
    return nullptr;
}

// Writes each change into text, which must outlive the field. The caller places box, which holds
// the label and the field, and uses the returned field only for focus, signals and the like.
QLineEdit* newSectionTextField(const PickedText& label, std::string& text, const std::string& name, QWidget*& box) {
    auto* field = new QLineEdit(qs(text));
    field->setObjectName(qs(name));
    field->setAccessibleName(picked(label));
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [&text](const QString& value) { text = value.toStdString(); });
    box = labelledBox(picked(label), field, nullptr);
    return field;
}

namespace {

// The list of a list dialog, rebuilt after each change.
class SectionRows : public QWidget {
public:
    // Works directly on the caller's list: edits, additions and deletions change records in place,
    // and each one is followed by a rebuild.
    SectionRows(const SectionListSetup& setup, std::vector<core::Json>& records) : setup_(setup), records_(records) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        rebuild();
    }

    void rebuild() {
        // takeAt hands over the layout item but not its widget, so the two have to be released
        // separately.
        while (QLayoutItem* item = layout_->takeAt(0)) {
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
        // All rows are made anew because their buttons and names carry the position: after row 1
        // of three is deleted, the former row 2 must answer to 1.
        for (std::size_t at = 0; at < records_.size(); ++at) layout_->addWidget(row(at));
    }

    void edit(std::size_t at) {
        // A queued click may arrive after the list has become shorter: with two records left,
        // position 2 is passed over.
        if (at >= records_.size()) return;
        // The editor gets a pointer to this copy, not into the vector, where a change of the list
        // during its dialog could leave the pointer dangling.
        const core::Json current = records_[at];
        if (auto changed = setup_.editRecord(this, &current)) {
            // Checked again because the editor runs its own event loop, in which the list may have
            // changed.
            if (at < records_.size()) records_[at] = std::move(*changed);
            rebuild();
        }
    }

    void add() { append(setup_.editRecord(this, nullptr)); }

    // Shared by the plain add button and the further ones. None means the editor was cancelled,
    // and the list stays as it is.
    void append(std::optional<core::Json> added) {
        if (added) {
            records_.push_back(std::move(*added));
            rebuild();
        }
    }

private:
    QWidget* row(std::size_t at) {
        const core::Json& record = records_[at];
        const std::string suffix = std::to_string(at);
        auto* frame = new QWidget;
        frame->setObjectName(qs(setup_.look.name + "-row-" + suffix));
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(qs(setup_.rowTitle(record)));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setWordWrap(true);
        texts->addWidget(title);
        auto* subtitle = new QLabel(qs(setup_.rowSubtitle(record)));
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        auto* pencil = new QToolButton;
        pencil->setObjectName(qs(setup_.look.name + "-edit-" + suffix));
        pencil->setIcon(programIcon(ProgramIcon::pencil));
        pencil->setToolTip(qs(app::tr("Editar")));
        pencil->setAccessibleName(pencil->toolTip());
        auto* bin = new QToolButton;
        bin->setObjectName(qs(setup_.look.name + "-delete-" + suffix));
        bin->setIcon(programIcon(ProgramIcon::bin));
        bin->setToolTip(qs(app::tr("Excluir")));
        bin->setAccessibleName(bin->toolTip());
        // Queued: the row that holds the button is rebuilt by what it does.
        QObject::connect(pencil, &QToolButton::clicked, this, [this, at] { edit(at); }, Qt::QueuedConnection);
        // Deletes without asking, but only from the working list; cancelling the whole dialog
        // still brings the record back.
        QObject::connect(bin, &QToolButton::clicked, this, [this, at] {
            if (at < records_.size()) records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(at));
            rebuild();
        }, Qt::QueuedConnection);
        line->addWidget(pencil);
        line->addWidget(bin);
        return frame;
    }

    const SectionListSetup& setup_;
    std::vector<core::Json>& records_;
    QVBoxLayout* layout_;
};

} // namespace

// The records come by value and are the working list: rows change this copy, Save passes it to
// setup.save, and Cancel drops it. The handlers keep references to setup and records, which stay
// valid because the call returns only after the dialog has closed.
std::optional<core::Json> runSectionList(QWidget* parent, const SectionListSetup& setup,
                                         std::vector<core::Json> records) {
    const QVariant answer = showSectionDialog(parent, setup.look, [&](SectionDialogParts& parts) {
        if (!setup.explanation.portuguese.empty()) parts.column->addWidget(wrappedLabel(picked(setup.explanation)));
        if (setup.header) setup.header(*parts.column);
        auto* rows = new SectionRows(setup, records);
        rows->setObjectName(qs(setup.look.name + "-rows"));
        parts.column->addWidget(rows);
        auto* add = new QPushButton(programIcon(ProgramIcon::add), picked(setup.add));
        add->setObjectName(qs(setup.look.name + "-add"));
        // Queued, so that the button finishes its click before the editor opens a dialog of its
        // own on top.
        QObject::connect(add, &QPushButton::clicked, rows, [rows] { rows->add(); }, Qt::QueuedConnection);
        auto* addRow = new QHBoxLayout;
        addRow->addWidget(add);
        for (const SectionListAdd& more : setup.moreAdds) {
            auto* button = new QPushButton(programIcon(ProgramIcon::add), picked(more.label));
            button->setObjectName(qs(more.name));
            QObject::connect(button, &QPushButton::clicked, rows,
                             [rows, &more] { rows->append(more.open(rows)); }, Qt::QueuedConnection);
            addRow->addWidget(button);
        }
        addRow->addStretch(1);
        parts.column->addLayout(addRow);
        QPushButton* save = parts.save;
        if (setup.confirmation) {
            const bool gates = setup.confirmationGatesSave;
            // When the confirmation gates saving, Save starts disabled and follows the tick both
            // ways; otherwise it stays usable and the tick is only reported to
            // confirmationChanged.
            save->setEnabled(!gates);
            parts.column->addWidget(newSectionCheck(*setup.confirmation, setup.look.name + "-confirmation", false,
                                                    [save, gates, &setup](bool on) {
                                                        if (gates) save->setEnabled(on);
                                                        if (setup.confirmationChanged) setup.confirmationChanged(on);
                                                    }));
        }
        QLabel* error = newSectionErrorLine(setup.look.name + "-error");
        parts.column->addWidget(error);
        QDialog* dialog = parts.dialog;
        QObject::connect(save, &QPushButton::clicked, dialog, [&setup, &records, dialog, error] {
            // Runs before the save and outside runSectionStep, so an exception from validate would
            // not end up in the error line. When it answers false the dialog stays open, and this
            // handler shows no message.
            if (setup.validate && !setup.validate()) return;
            core::Json copy;
            // The dialog closes only if setup.save returned. A refusal leaves the list as entered,
            // to be corrected and saved again.
            if (runSectionStep(*error, setup.refusalJapanese, [&] { copy = setup.save(records); })) {
                closeDialog(*dialog, qs(copy.dump()));
            }
        });
    });
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) return std::nullopt;
    return core::Json::parse(answer.toString().toStdString());
}

} // namespace app
