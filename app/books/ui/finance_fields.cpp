/*
 * Supplies the labelled inputs, date button, notes and switches from which the finance forms are
 * built. A form field stacks a title, one input and a hidden error line; validate asks the derived
 * class for its problem and shows or clears the message. Choices are passed to callbacks, and the
 * caller is expected to keep the value and build the controls anew from it.
 */
#include "app/books/ui/finance_fields.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/books/finance_dialog_rules.h"
#include "app/books/finance_page_rules.h"
#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

} // namespace

FinanceFormField::FinanceFormField(const std::string& label, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(2);
    auto* title = new QLabel(qs(label));
    title->setWordWrap(true);
    column_->addWidget(title);
    error_ = new QLabel;
    error_->setObjectName("finance-field-error");
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #C62828;");
    error_->hide();
    column_->addWidget(error_);
}

// The title sits at position 0 and the error line at 1, so inserting at 1 puts the input between
// them and moves the error to 2. Call it once per field.
void FinanceFormField::setInput(QWidget* input) { column_->insertWidget(1, input); }

bool FinanceFormField::validate() {
    const std::optional<std::string> message = problem();
    error_->setText(message ? qs(*message) : QString());
    error_->setVisible(message.has_value());
    return !message;
}

// Asks about visibility relative to this field, so a message counts even while the dialog itself
// is not on screen.
QString FinanceFormField::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }

// The line edit comes from outside and outlives this wrapper across rebuilds; setInput only makes
// it a child for the time being.
TextFormField::TextFormField(QLineEdit* field, const std::string& label, int maxLength, Check check, QWidget* parent)
    : FinanceFormField(label, parent), field_(field), check_(std::move(check)) {
    field_->setMaxLength(maxLength);
    setInput(field_);
}

std::optional<std::string> TextFormField::problem() const {
    // Without a check any text is accepted, including none.
    if (!check_) return std::nullopt;
    return check_(field_->text().toStdString());
}

AmountField::AmountField(QLineEdit* field, const std::string& label, bool allowSign, QWidget* parent)
    : FinanceFormField(label, parent), field_(field) {
    field_->setInputMethodHints(Qt::ImhPreferNumbers);
    ImeLineEdit::attach(field_, amountFormatters(allowSign));
    setInput(field_);
}

std::optional<std::string> AmountField::problem() const { return amountProblem(field_->text().toStdString()); }

AccountChooser::AccountChooser(const FinanceContext& context, const std::string& label,
                               const std::optional<std::string>& current,
                               std::function<void(const std::string&)> chosen, bool allowCredit, QWidget* parent)
    : FinanceFormField(label, parent) {
    combo_ = new QComboBox;
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(12);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->view()->setTextElideMode(Qt::ElideRight);
    // Without a book the list stays empty and no account can be chosen.
    if (context.book) {
        for (const MoneyAccount& account : choosableAccounts(*context.book, context.usage, allowCredit)) {
            combo_->addItem(qs(account.name), qs(account.id));
            combo_->setItemData(combo_->count() - 1, qs(account.name), Qt::ToolTipRole);
        }
    }
    // Adding the first item makes Qt select it, so the index is set in every case. Without a
    // current account it becomes -1, and findData also gives -1 for an id that is not in the list,
    // so the box shows blank instead of the wrong account.
    combo_->setCurrentIndex(current ? combo_->findData(qs(*current)) : -1);
    connect(combo_, &QComboBox::activated, this, [this, chosen = std::move(chosen)](int index) {
        if (index >= 0 && chosen) chosen(combo_->itemData(index).toString().toStdString());
    });
    setInput(combo_);
}

std::optional<std::string> AccountChooser::problem() const {
    const int index = combo_->currentIndex();
    // A blank box is passed on as none, not as an empty id.
    return accountChoiceProblem(index < 0 ? std::nullopt
                                          : std::optional(combo_->itemData(index).toString().toStdString()));
}

// Limits the calendar to whole years, from January 1 of the first to December 31 of the last.
// Answers none when no day was picked.
std::optional<core::DateTime> pickFinanceDate(QWidget* parent, const core::DateTime& date) {
    const std::optional<QDate> day =
        pickCalendarDate(parent, QDate(kFirstPickerYear, 1, 1), QDate(kLastPickerYear, 12, 31), localDay(date));
    if (!day) return std::nullopt;
    return pickedDay(day->year(), day->month(), day->day());
}

DateButton::DateButton(const std::string& label, const core::DateTime& date,
                       std::function<void(const core::DateTime&)> chosen, QWidget* parent)
    : QPushButton(parent), date_(date), chosen_(std::move(chosen)) {
    setIcon(programIcon(ProgramIcon::calendar, QColor("#1F3A5F")));
    setText(qs(label + " · " + reportDate(date)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Neither date_ nor the label changes after a pick. The callback has to store the date and
    // have a new button made, as the forms do through rebuild.
    connect(this, &QPushButton::clicked, this, [this] {
        const std::optional<core::DateTime> picked = pickFinanceDate(this, date_);
        if (picked && chosen_) chosen_(*picked);
    });
}

QLabel* financeNote(const std::string& text) {
    auto* label = new QLabel(qs(text));
    label->setWordWrap(true);
    return label;
}

QWidget* financeSwitch(const std::string& title, const std::string& subtitle, bool on,
                       std::function<void(bool)> changed, QCheckBox** box) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* check = new QCheckBox(qs(title));
    // Set before the connection is made, because toggled also fires for changes from code and
    // would report the initial state as a user's change.
    check->setChecked(on);
    QObject::connect(check, &QCheckBox::toggled, holder, [changed = std::move(changed)](bool value) {
        if (changed) changed(value);
    });
    column->addWidget(check);
    auto* explanation = financeNote(subtitle);
    explanation->setStyleSheet("color: #555555;");
    explanation->setContentsMargins(24, 0, 0, 0);
    column->addWidget(explanation);
    // The holder is what gets placed in a layout; callers that need the check box itself, for
    // example to name it, receive it here.
    if (box) *box = check;
    return holder;
}

} // namespace app
