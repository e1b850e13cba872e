#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QPushButton>
#include <QWidget>

#include "app/books/ui/finance_context.h"
#include "core/civil_time.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

// A field of a finance dialog that checks its value when the dialog saves:
// a label above the input and its message, in red, below.
class FinanceFormField : public QWidget {
    Q_OBJECT

public:
    // Shows the field's message, or hides it; true when the value is fine.
    bool validate();
    QString errorText() const;

protected:
    FinanceFormField(const std::string& label, QWidget* parent);
    // Places the input between the label and the message.
    void setInput(QWidget* input);
    virtual std::optional<std::string> problem() const = 0;

private:
    QVBoxLayout* column_;
    QLabel* error_;
};

// A text field of the dialog, at most maxLength characters, with an optional
// check of its text.
class TextFormField : public FinanceFormField {
    Q_OBJECT

public:
    using Check = std::function<std::optional<std::string>(std::string_view text)>;
    TextFormField(QLineEdit* field, const std::string& label, int maxLength, Check check = {},
                  QWidget* parent = nullptr);

protected:
    std::optional<std::string> problem() const override;

private:
    QLineEdit* field_;
    Check check_;
};

// The whole-yen field: digits only (and "-" when signed), at most 13
// characters, and a whole number when the dialog saves.
class AmountField : public FinanceFormField {
    Q_OBJECT

public:
    AmountField(QLineEdit* field, const std::string& label, bool allowSign = false, QWidget* parent = nullptr);

protected:
    std::optional<std::string> problem() const override;

private:
    QLineEdit* field_;
};

// The account chooser: the accounts of the mode that are not archived and,
// unless allowCredit, not credit cards. An account that is not offered is
// shown as no choice.
class AccountChooser : public FinanceFormField {
    Q_OBJECT

public:
    AccountChooser(const FinanceContext& context, const std::string& label, const std::optional<std::string>& current,
                   std::function<void(const std::string& accountId)> chosen, bool allowCredit = true,
                   QWidget* parent = nullptr);
    QComboBox* comboBox() const { return combo_; }

protected:
    std::optional<std::string> problem() const override;

private:
    QComboBox* combo_;
};

// Opens the date picker (1900 to 2100) on the date; the picked day at local
// midnight, none when the picker closed without a choice.
std::optional<core::DateTime> pickFinanceDate(QWidget* parent, const core::DateTime& date);

// A calendar button reading "label · date" that opens the date picker and
// hands a picked date to the callback.
class DateButton : public QPushButton {
    Q_OBJECT

public:
    DateButton(const std::string& label, const core::DateTime& date,
               std::function<void(const core::DateTime& picked)> chosen, QWidget* parent = nullptr);

private:
    core::DateTime date_;
    std::function<void(const core::DateTime&)> chosen_;
};

// A wrapping text of the form.
QLabel* financeNote(const std::string& text);
// A switch with its explanation below.
QWidget* financeSwitch(const std::string& title, const std::string& subtitle, bool on,
                       std::function<void(bool)> changed, QCheckBox** box = nullptr);

} // namespace app
