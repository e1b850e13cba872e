/*
 * Builds a modal form for one entry of the books and returns whether the change was stored. The
 * controls hold no truth of their own: text fields write what is typed into an EntryEdit, while
 * other choices go through its rules and the form is then redrawn from it. Pressing save
 * validates, hands an edited copy to the caller's saver and waits for its answer, which either
 * closes the dialog or unlocks the form with a message. Two flags keep this in order, one set
 * while the form redraws itself and one while a save is running.
 */
#include "app/books/ui/entry_edit_dialog.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/books/entry_edit_rules.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/shell/text_editing.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/dialog_dispose.h"
#include "app/shell/ui/compact_date.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/suggest_field.h"
#include "app/shell/failure.h"

namespace app {

namespace {

constexpr const char* kErrorColour = "#C62828";

// The label starts hidden and without a parent; the layout it is added to gives it one. The object
// name lets it be found from outside the form.
QLabel* errorLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorColour));
    label->hide();
    return label;
}

// An empty text hides the label, so the same call both reports an error and clears an earlier one.
void showError(QLabel* label, const std::string& text) {
    label->setText(qs(text));
    label->setVisible(!text.empty());
}

core::CivilDate civil(const QDate& date) {
    return core::CivilDate(std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
                           std::chrono::day(static_cast<unsigned>(date.day())));
}

// Rebuilds the list from nothing, so it can run on every refresh. When no choice equals value, the
// first one is selected. For example, with choices none, A and B and the value B, current ends at
// 2.
void fillChoices(QComboBox* box, const std::vector<EditChoice>& choices, const std::optional<std::string>& value) {
    box->clear();
    int current = 0;
    for (const EditChoice& choice : choices) {
        const QString label = qs(choice.label);
        // A choice without a value is stored as an invalid QVariant, which keeps it distinct from
        // an empty string; chosenValue() relies on this.
        box->addItem(label, choice.value ? QVariant(qs(*choice.value)) : QVariant());
        box->setItemData(box->count() - 1, label, Qt::ToolTipRole);
        if (choice.value == value) current = box->count() - 1;
    }
    box->setCurrentIndex(current);
    // Long labels must not widen the dialog; what is cut is their middle, so
    // that an account's " · kind" stays readable, and the open list is as
    // wide as its longest label.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    box->view()->setTextElideMode(Qt::ElideMiddle);
    // Measured after the items are in, since the hint comes from the present labels. The frame
    // counts on both sides: a hint of 300 with a frame of 1 gives 302.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + box->view()->frameWidth() * 2);
}

// The reverse of fillChoices(): invalid data reads back as no value. An index of -1, meaning
// nothing selected, gives the same result.
std::optional<std::string> chosenValue(const QComboBox* box, int index) {
    const QVariant data = box->itemData(index);
    if (!data.isValid()) return std::nullopt;
    return data.toString().toStdString();
}

// The form of the dialog: a thin view over EntryEdit; every change of the
// user goes to the rules and the form is shown again from them.
class EntryEditForm : public QWidget {
public:
    // build() must come before refresh(), which writes to the controls without checking that most
    // of them exist. The dialog is only pointed to and has to outlive the form.
    EntryEditForm(QDialog& dialog, EntryEdit edit, std::optional<EntryGap> gap, EntrySaver save,
                  std::vector<std::string> customerNames, std::vector<std::string> supplierNames)
        : dialog_(&dialog), edit_(std::move(edit)), gap_(gap), save_(std::move(save)),
          customerNames_(std::move(customerNames)), supplierNames_(std::move(supplierNames)) {
        build();
        refresh();
    }

    // Both buttons are created by build() but put in no layout there; editEntry() hands them to
    // the dialog's frame. The form still connects them and switches them on and off.
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return saveButton_; }

private:
    // Runs once. The text fields get their starting text here, before their signals are connected,
    // and refresh() never rewrites them, so a redraw cannot disturb the cursor or half-typed text.
    // Labels that depend on the type, the dates and the lists are left empty for refresh() to
    // fill.
    void build() {
        auto* layout = new QVBoxLayout(this);
        if (gap_) {
            auto* box = new QFrame;
            box->setObjectName("edit-gap-box");
            // The selector names the box, so that the border is not inherited by the label inside
            // it.
            box->setStyleSheet(QStringLiteral("#edit-gap-box { border: 1px solid %1; border-radius: 6px; }")
                                   .arg(kErrorColour));
            auto* boxLayout = new QVBoxLayout(box);
            auto* text = new QLabel(qs(entryGapText(*gap_)));
            text->setObjectName("edit-gap");
            text->setWordWrap(true);
            text->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(kErrorColour));
            boxLayout->addWidget(text);
            layout->addWidget(box);
        }

        auto* types = new QHBoxLayout;
        types->setSpacing(0);
        expense_ = new QPushButton(t("Despesa"));
        expense_->setObjectName("edit-type-expense");
        income_ = new QPushButton(t("Receita"));
        income_->setObjectName("edit-type-income");
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        for (QPushButton* button : {expense_, income_}) {
            button->setCheckable(true);
            group->addButton(button);
            types->addWidget(button);
        }
        // The clicked signal comes from the user, not from setChecked(), so the redraw in
        // refresh() cannot come back here as a new choice.
        connect(expense_, &QPushButton::clicked, this, [this] { change([this] { edit_.selectType(false); }); });
        connect(income_, &QPushButton::clicked, this, [this] { change([this] { edit_.selectType(true); }); });
        layout->addLayout(types);

        layout->addWidget(new QLabel(t("Descrição")));
        description_ = new QLineEdit(qs(edit_.values().description));
        description_->setObjectName("edit-description");
        description_->setMaxLength(160);
        // The fields are read rather than the signal's text: a formatter may
        // replace the text while the change is still being announced.
        connect(description_, &QLineEdit::textChanged, this, [this] {
            if (!showing_) edit_.values().description = description_->text().toStdString();
        });
        descriptionError_ = errorLabel("edit-description-error");
        layout->addWidget(description_);
        layout->addWidget(descriptionError_);

        layout->addWidget(new QLabel(t("Valor em ienes")));
        auto* amountRow = new QHBoxLayout;
        amountRow->addWidget(new QLabel(QStringLiteral("¥ ")));
        amount_ = new QLineEdit(qs(edit_.values().amount));
        amount_->setObjectName("edit-amount");
        // This is only a hint to on-screen keyboards and input methods and rejects nothing by
        // itself; the formatter attached below works on the text.
        amount_->setInputMethodHints(Qt::ImhDigitsOnly);
        ImeLineEdit::attach(amount_, numberFormatters({std::make_shared<AmountInputFormatter>(
                                         kEntryAmountChars, false, AmountOverflow::cut)}));
        connect(amount_, &QLineEdit::textChanged, this, [this] {
            if (!showing_) edit_.values().amount = amount_->text().toStdString();
        });
        amountRow->addWidget(amount_, 1);
        amountError_ = errorLabel("edit-amount-error");
        layout->addLayout(amountRow);
        layout->addWidget(amountError_);

        date_ = new QPushButton;
        date_->setObjectName("edit-date");
        connect(date_, &QPushButton::clicked, this, [this] { pickOperationDate(); });
        layout->addWidget(date_);

        contactLabel_ = new QLabel;
        contact_ = new QLineEdit(qs(edit_.values().contact));
        contact_->setObjectName("edit-contact");
        contact_->setMaxLength(120);
        contactNames_ = new QStringListModel(this);
        completer_ = new QCompleter(contactNames_, this);
        // The popup shows the whole model without filtering it again, because the rules already
        // decide which names suggestNames() puts there.
        completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        styleOptionPopup(*completer_, *contact_);
        completer_->popup()->setMaximumSize(420, 200);
        connect(contact_, &QLineEdit::textChanged, this, [this] {
            if (!showing_) edit_.values().contact = contact_->text().toStdString();
        });
        // Unlike textChanged, textEdited is not sent for setText(), so taking a name from the list
        // does not open the list again.
        connect(contact_, &QLineEdit::textEdited, this, [this] { suggestNames(true); });
        // An empty field offers every known name as soon as it is entered.
        contact_->installEventFilter(this);
        // Setting the text also stores the name, through the textChanged handler above. The model
        // is then emptied so that the finished choice leaves no suggestions behind.
        connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& name) {
            contact_->setText(name);
            contact_->setCursorPosition(static_cast<int>(name.size()));
            contactNames_->setStringList({});
        });
        layout->addWidget(contactLabel_);
        layout->addWidget(contact_);

        // Without commercial books category_ and categoryError_ stay null, so any code that uses
        // them must check first, as refresh() does.
        if (edit_.commercial()) {
            layout->addWidget(new QLabel(qs(localizedJapaneseLabel("Classificação fiscal (区分)"))));
            category_ = new QComboBox;
            category_->setObjectName("edit-category");
            category_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            category_->setMinimumContentsLength(16);
            connect(category_, &QComboBox::activated, this, [this](int index) {
                // The value is read out of the box before change() runs, because the refresh that
                // follows clears and refills this same box. The activity and account boxes do
                // likewise. The activated signal answers only to the user, so refilling does not
                // loop back.
                change([this, key = chosenValue(category_, index)] { edit_.chooseCategory(key); });
            });
            categoryError_ = errorLabel("edit-category-error");
            layout->addWidget(category_);
            layout->addWidget(categoryError_);
        }

        activityLabel_ = new QLabel;
        activity_ = new QComboBox;
        activity_->setObjectName("edit-activity");
        activity_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        activity_->setMinimumContentsLength(16);
        connect(activity_, &QComboBox::activated, this, [this](int index) {
            change([this, id = chosenValue(activity_, index)] { edit_.chooseActivity(id); });
        });
        layout->addWidget(activityLabel_);
        layout->addWidget(activity_);

        layout->addWidget(new QLabel(t("Conta / meio de pagamento")));
        account_ = new QComboBox;
        account_->setObjectName("edit-account");
        account_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        account_->setMinimumContentsLength(16);
        connect(account_, &QComboBox::activated, this, [this](int index) {
            change([this, id = chosenValue(account_, index)] { edit_.chooseAccount(id); });
        });
        layout->addWidget(account_);

        onCredit_ = new QCheckBox(t("A prazo / parcelado"));
        onCredit_->setObjectName("edit-on-credit");
        // toggled is also sent when refresh() calls setChecked(), hence the check of showing_,
        // which the boxes using activated do not need.
        connect(onCredit_, &QCheckBox::toggled, this, [this](bool on) {
            if (!showing_) change([this, on] { edit_.setOnCredit(on); });
        });
        layout->addWidget(onCredit_);

        // One container for the instalment controls, so that refresh() shows or hides them
        // together. Hiding does not clear them: the typed number is still there when the box is
        // ticked again.
        creditFields_ = new QWidget;
        auto* credit = new QVBoxLayout(creditFields_);
        credit->setContentsMargins(0, 0, 0, 0);
        credit->addWidget(new QLabel(t("Número de parcelas (1 a 120)")));
        instalments_ = new QLineEdit(qs(edit_.values().instalments));
        instalments_->setObjectName("edit-instalments");
        instalments_->setInputMethodHints(Qt::ImhDigitsOnly);
        ImeLineEdit::attach(instalments_, numberFormatters({std::make_shared<DigitsOnlyFormatter>(3)}));
        connect(instalments_, &QLineEdit::textChanged, this, [this] {
            // Goes through a rule instead of a plain assignment as the description does, so
            // EntryEdit learns of every change to the number. The form is not redrawn for it.
            if (!showing_) edit_.typeInstalments(instalments_->text().toStdString());
        });
        instalmentsError_ = errorLabel("edit-instalments-error");
        firstDue_ = new QPushButton;
        firstDue_->setObjectName("edit-first-due");
        connect(firstDue_, &QPushButton::clicked, this, [this] { pickFirstDue(); });
        credit->addWidget(instalments_);
        credit->addWidget(instalmentsError_);
        credit->addWidget(firstDue_);
        layout->addWidget(creditFields_);

        error_ = errorLabel("edit-error");
        layout->addWidget(error_);
        layout->addStretch(1);

        cancel_ = new QPushButton(t("Cancelar"));
        cancel_->setObjectName("edit-cancel");
        saveButton_ = new QPushButton(qs(app::tr("Salvar alterações")));
        saveButton_->setObjectName("edit-save");
        // Closing with false is what makes editEntry() return false; nothing has been passed to
        // the saver.
        connect(cancel_, &QPushButton::clicked, this, [this] { closeDialog(*dialog_, false); });
        connect(saveButton_, &QPushButton::clicked, this, [this] { saveChanges(); });
    }

    // Applies a choice and shows the form again.
    template <typename Change>
    void change(Change&& apply) {
        // During a redraw the change comes from the form itself, and during a save the choice is
        // dropped. A control left showing a dropped choice is put right by the refresh() in
        // answered() if the save fails.
        if (showing_ || saving_) return;
        apply();
        refresh();
    }

    // Copies the state of edit_ into the controls, with showing_ set so that their signals are not
    // taken for input. Leaving early would keep showing_ set and from then on typing and choices
    // would be ignored, so the flag must be cleared on every path.
    void refresh() {
        showing_ = true;
        const EntryEditValues& v = edit_.values();
        // In an exclusive group Qt refuses to uncheck the checked button, so the call with false
        // may do nothing. It is the call with true that moves the mark, which is why both are
        // made.
        expense_->setChecked(!v.isIncome);
        income_->setChecked(v.isIncome);
        date_->setText(t("Data da operação · {0}", {compactDate(v.date).toStdString()}));
        contactLabel_->setText(t(v.isIncome ? "Nome do cliente" : "Nome do fornecedor"));
        // A type switch changes the offered names at once.
        suggestNames(completer_ && completer_->popup()->isVisible());
        // The message is decided anew at each redraw, from the rules and the gap the dialog was
        // opened with, and not by saveChanges().
        if (category_) {
            fillChoices(category_, edit_.categoryChoices(), v.category);
            showError(categoryError_, edit_.categoryRequested(gap_)
                                          ? app::tr("Escolha a classificação fiscal.")
                                          : std::string());
        }
        // Outside commercial books the label is the household one for income and expense alike;
        // only commercial books tell the two apart.
        activityLabel_->setText(t(!edit_.commercial() ? "Categoria doméstica"
                                  : v.isIncome        ? "Classificação da receita"
                                                      : "Classificação da despesa"));
        fillChoices(activity_, edit_.activityChoices(), v.activityId);
        fillChoices(account_, edit_.accountChoices(), v.accountId);
        onCredit_->setChecked(v.onCredit);
        creditFields_->setVisible(v.onCredit);
        firstDue_->setText(t("Primeiro vencimento · {0}", {compactDate(v.firstDue).toStdString()}));
        cancel_->setEnabled(!saving_);
        saveButton_->setEnabled(!saving_);
        showing_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Runs at every focus on the contact field, whether or not it is empty. The event is
        // passed on afterwards, so the field still gets its focus.
        if (watched == contact_ && event->type() == QEvent::FocusIn && !saving_) suggestNames(true);
        return QWidget::eventFilter(watched, event);
    }

    // The names of the current type; with open the list shows them.
    void suggestNames(bool open) {
        if (!completer_) return;
        QStringList names;
        for (const std::string& name : edit_.contactSuggestions(customerNames_, supplierNames_)) names << qs(name);
        contactNames_->setStringList(names);
        // With no names left an open popup would have nothing to offer, so it is closed even when
        // the caller asked to open it.
        if (names.isEmpty()) {
            completer_->popup()->hide();
            return;
        }
        if (open) completer_->complete(contact_->rect());
    }

    // Dismissing the calendar leaves the entry untouched. The date goes through a rule, and the
    // whole form is redrawn so that anything the rule adjusts along with it shows too.
    void pickOperationDate() {
        if (saving_) return;
        const std::optional<QDate> picked =
            pickCalendarDate(this, QDate(1900, 1, 1), QDate(2100, 12, 31), localDay(edit_.values().date));
        if (!picked) return;
        edit_.pickDate(civil(*picked));
        refresh();
    }

    // Works as pickOperationDate() does, but starts from and sets the first due date.
    void pickFirstDue() {
        if (saving_) return;
        const std::optional<QDate> picked =
            pickCalendarDate(this, QDate(1900, 1, 1), QDate(2100, 12, 31), localDay(edit_.values().firstDue));
        if (!picked) return;
        edit_.pickFirstDue(civil(*picked));
        refresh();
    }

    void saveChanges() {
        if (saving_) return;
        const EntryEditErrors errors = edit_.validate();
        // All three labels are written on every press, so the user sees every such error at once
        // and a message from the previous press disappears when its field is right.
        showError(descriptionError_, errors.description);
        showError(amountError_, errors.amount);
        showError(instalmentsError_, errors.instalments);
        if (errors.any()) return;
        // A copy is taken before saving starts. The text fields stay editable meanwhile, and what
        // is typed then does not alter what the saver was given.
        const Entry edited = edit_.edited();
        // Must be set before save_ is called: a saver may answer at once, and answered() ignores
        // an answer when no save is running. The refresh() below then disables both buttons.
        saving_ = true;
        showError(error_, {});
        refresh();
        QPointer<EntryEditForm> alive(this);
        // The dialog may have gone while the store answered.
        const auto answer = [alive](const std::optional<std::string>& failure) {
            if (alive) alive->answered(failure);
        };
        try {
            save_(edited, answer);
        } catch (...) {
            // A saver that throws has not stored anything: never close as saved.
            answer(reportFailure("tolvek.books", "saving an entry", app::tr("Não foi possível atualizar o lançamento.")));
        }
    }

    // No value means the entry was stored; a text is the reason it was not. On success saving_
    // stays set, so the form remains locked while the dialog closes. On failure it is cleared
    // before refresh(), which enables the buttons again, and all that was entered is kept.
    void answered(const std::optional<std::string>& failure) {
        if (!saving_) return; // one answer per press
        if (!failure) {
            closeDialog(*dialog_, true);
            return;
        }
        saving_ = false;
        showError(error_, *failure);
        refresh();
    }

    // Not owned; the form lives inside this dialog.
    QDialog* dialog_;
    EntryEdit edit_;
    std::optional<EntryGap> gap_;
    EntrySaver save_;
    // Both name lists are kept because the type can be switched while the dialog is open, and the
    // suggestions are asked for again each time.
    std::vector<std::string> customerNames_;
    std::vector<std::string> supplierNames_;
    // True only while refresh() is writing to the controls.
    bool showing_ = false;
    // True from a press that passed validation until a failure is answered; it blocks choices,
    // date pickers and a second save.
    bool saving_ = false;

    QPushButton* expense_ = nullptr;
    QPushButton* income_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* descriptionError_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QPushButton* date_ = nullptr;
    QLabel* contactLabel_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QStringListModel* contactNames_ = nullptr;
    QCompleter* completer_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* categoryError_ = nullptr;
    QLabel* activityLabel_ = nullptr;
    QComboBox* activity_ = nullptr;
    QComboBox* account_ = nullptr;
    QCheckBox* onCredit_ = nullptr;
    QWidget* creditFields_ = nullptr;
    QLineEdit* instalments_ = nullptr;
    QLabel* instalmentsError_ = nullptr;
    QPushButton* firstDue_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace

// The entry passed in is not modified: the edited copy reaches the caller only through save. The
// result is true only when the saver reported success; cancelling, or closing without a result,
// gives false.
bool editEntry(QWidget* parent, const std::vector<MoneyAccount>& accounts, const std::vector<Activity>& activities,
               bool commercial, const std::vector<std::string>& customerNames, const Entry& entry,
               const std::optional<EntryGap>& gap, EntrySaver save, const std::vector<std::string>& supplierNames) {
    const QVariant result = showDisposingDialog(
        parent,
        [&](QDialog& dialog) {
            // save is moved into the form, so this builder can run only once per call.
            auto* form = new EntryEditForm(dialog, EntryEdit(accounts, activities, commercial, entry), gap,
                                           std::move(save), customerNames, supplierNames);
            auto* scroll = new QScrollArea;
            scroll->setObjectName("edit-scroll");
            // Lets the form follow the width of the scroll area, so that its fields fit the fixed
            // width of the dialog and long forms scroll vertically.
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(form);
            // The buttons are passed beside the scroll area and not inside it, so they do not
            // scroll away with the fields.
            QWidget* content = dialogContent(dialog, qs(app::tr("Editar lançamento")), scroll,
                                             {form->cancelButton(), form->saveButton()});
            dialog.setFixedWidth(560);
            return content;
        },
        // Fields, suggestion list and the rules' copies are children of the
        // form and go with the dialog's content.
        [] {});
    return result.isValid() && result.toBool();
}

} // namespace app
