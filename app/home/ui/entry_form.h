#pragma once

#include <QWidget>

#include "app/home/entry_form_rules.h"
#include "app/shell/ui/compact_date.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace app {

class HomeContext;

// The panel "Novo lançamento": records one commercial income or expense
// through the home screen's action guard, then has the books re-read.
class EntryForm : public QWidget {
    Q_OBJECT

public:
    explicit EntryForm(HomeContext& home, QWidget* parent = nullptr);
    ~EntryForm() override;

    const EntryFormState& state() const { return form_; }
    // Saves the form; with savePending an entry without a category is kept.
    void save(bool savePending = false);
    // Back to an expense without anything typed or chosen; the payment
    // choices stay (used when the business profile is first saved).
    void clearForNewBusiness();
    // A renamed contact: the name field of its kind follows when it held the
    // old name.
    void followContactRename(bool isCustomer, const std::string& oldName, const std::string& newName);
    // Something typed that a close would lose.
    bool hasTypedText() const { return app::hasTypedText(form_); }

private:
    QWidget* buildPaymentFields();
    // Follows the home: its books, its opening, its busy time and its language.
    void followHome();
    void selectType(bool isIncome);
    void showState();
    void fillActivities();
    void fillCategories();
    void fillAccounts();
    void showErrors(const EntryFormErrors& errors);
    void pickDate(bool firstDue);
    void retranslate();
    ActivityMap activityMap() const;

    HomeContext& home_;
    EntryFormState form_;
    bool showing_ = false;
    // The next entry starts in the description once the save has ended.
    bool focusAfterSave_ = false;
    std::size_t languageListener_ = 0;

    QLabel* title_ = nullptr;
    QPushButton* expenseButton_ = nullptr;
    QPushButton* incomeButton_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* descriptionError_ = nullptr;
    QLabel* activityLabel_ = nullptr;
    QComboBox* activity_ = nullptr;
    QPushButton* manageAccounts_ = nullptr;
    QLabel* categoryLabel_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* categoryError_ = nullptr;
    QLabel* categoryHint_ = nullptr;
    QLabel* contactLabel_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QStringListModel* contactNames_ = nullptr;
    QLabel* amountLabel_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QComboBox* account_ = nullptr;
    QCheckBox* onTerm_ = nullptr;
    QLabel* termSubtitle_ = nullptr;
    QWidget* termFields_ = nullptr;
    QLabel* instalmentsLabel_ = nullptr;
    QLineEdit* instalments_ = nullptr;
    QLabel* instalmentsError_ = nullptr;
    QPushButton* firstDueButton_ = nullptr;
    QLabel* termNote_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveAnyway_ = nullptr;
};


} // namespace app
