/*
 * Lets the user enter one income or expense and saves it to the ledger. The values live in form_
 * and the widgets merely mirror it: a change by the user is written to form_, mostly through the
 * rule functions, and showState then redraws the form from it. While showState runs, showing_ is
 * set so that the signals it causes do not write back. Saving goes through validation and the
 * question of a missing category before the entry is handed to home_.run. Books, language and busy
 * changes arrive through followHome and end in showState too.
 */
#include "app/home/ui/entry_form.h"

#include <functional>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/home/directory_rules.h"
#include "app/home/home_books.h"
#include "app/home/ui/home_context.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/suggest_field.h"
#include "app/home/ui/home_panel.h"

namespace app {

namespace {

// The income list's first item: opens the catalogue to register one.
constexpr const char* kNewIncomeActivity = "__new_income__";

// Error labels start hidden, so they take no room until there is something to say.
QLabel* errorLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet("color: #C62828;");
    label->hide();
    return label;
}

// An empty text hides the label, so the same call both reports an error and takes it away.
void showError(QLabel* label, const std::string& text) {
    label->setText(qs(text));
    label->setVisible(!text.empty());
}

// Limits a list label to 60 characters: 60 are left as they are, while 61 become the first 59 and
// an ellipsis.
QString elided(const std::string& text) {
    const QString value = qs(text);
    return value.size() > 60 ? value.left(59) + QChar(0x2026) : value;
}

// Down in a name field whose list is closed opens the known names that
// match what is typed: all of them in an empty field.
class OpenNamesOnDown : public QObject {
public:
    // Owned by the field it watches, so the plain new in offerNames needs no one to delete it.
    OpenNamesOnDown(QLineEdit* field, QCompleter* completer) : QObject(field), field_(field), completer_(completer) {
        field->installEventFilter(this);
    }

protected:
    // Down is taken over just when the list is closed and there are names at all. With the list
    // open, or with no names known, the key goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !completer_->popup()->isVisible() &&
            completer_->model()->rowCount() > 0) {
            // The completer updates its prefix while the user types, not when the text is set by
            // code. Without this line a field filled by showState would open the list for an older
            // text.
            completer_->setCompletionPrefix(field_->text());
            completer_->complete();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* field_;
    QCompleter* completer_;
};

// Return in a text field of the form saves it, as in a dialog; a name list
// that is open takes its own Return before the field sees it.
class SaveOnReturn : public QObject {
public:
    SaveOnReturn(QObject* parent, std::function<void()> save) : QObject(parent), save_(std::move(save)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The Enter key of the number pad carries KeypadModifier, which is masked out so that
            // it saves as well. With Ctrl, Shift or Alt held the key is left to the field.
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                save_();
                // The key ends here and the field itself does not see it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> save_;
};

// A choice whose long labels never make the form wider than a phone-sized
// window.
QComboBox* narrowChoice(const char* objectName) {
    auto* choice = new QComboBox;
    choice->setObjectName(objectName);
    // The width hint now comes from 12 characters plus an icon instead of the longest item. A
    // layout may still stretch the box.
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(12);
    return choice;
}

// The known names offered under a name field as it is typed, and on Down.
void offerNames(QLineEdit* field, QStringListModel* names, QObject* owner) {
    // The completer works directly on the names model, so a new list set there in showState is
    // offered without attaching anything again.
    auto* completer = new QCompleter(names, owner);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // A match may lie anywhere in the name and ignores case: typing "mar" offers both "Maria" and
    // "Osmar".
    completer->setFilterMode(Qt::MatchContains);
    styleOptionPopup(*completer, *field);
    completer->popup()->setMaximumHeight(230);
    field->setCompleter(completer);
    new OpenNamesOnDown(field, completer);
}

} // namespace

// Widgets are created without their texts, which showState sets at the end. The order matters: the
// payment fields must exist before the Return filter and the buddies refer to them, and followHome
// comes after the last widget because its handlers touch them all.
EntryForm::EntryForm(HomeContext& home, QWidget* parent)
    : QWidget(parent), home_(home), form_(newEntryForm(core::DateTime::nowLocal())) {
    setObjectName("entry-form");
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel;
    title_->setStyleSheet("font-weight: bold; font-size: 16px;");
    layout->addWidget(title_);
    frameAsPanel(this, layout);

    auto* types = new QHBoxLayout;
    types->setSpacing(8);
    expenseButton_ = new QPushButton;
    expenseButton_->setObjectName("entry-type-expense");
    incomeButton_ = new QPushButton;
    incomeButton_->setObjectName("entry-type-income");
    for (QPushButton* button : {expenseButton_, incomeButton_}) {
        // A click on a checkable button flips it, so pressing the type already chosen would
        // uncheck it. selectType ends in showState, which sets both checks from form_ again.
        button->setCheckable(true);
        types->addWidget(button);
    }
    connect(expenseButton_, &QPushButton::clicked, this, [this] { selectType(false); });
    connect(incomeButton_, &QPushButton::clicked, this, [this] { selectType(true); });
    layout->addLayout(types);

    descriptionLabel_ = new QLabel;
    description_ = new QLineEdit;
    description_->setObjectName("entry-description");
    description_->setMaxLength(160);
    descriptionError_ = errorLabel("entry-description-error");
    // textChanged also reports texts set by code, hence the test of showing_; without it,
    // showState would call itself through this handler.
    connect(description_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showing_) return;
        form_.description = text.toStdString();
        // The suggestion is worked out again at each change of the description, and showState then
        // brings the activity and category lists in line with it.
        followSuggestion(form_, activityMap());
        showState();
    });
    layout->addWidget(descriptionLabel_);
    layout->addWidget(description_);
    layout->addWidget(descriptionError_);

    activityLabel_ = new QLabel;
    activity_ = narrowChoice("entry-activity");
    // activated fires for a choice by the user and not for setCurrentIndex, so refilling the lists
    // in showState needs no guard here. The category and account lists rely on the same thing.
    connect(activity_, &QComboBox::activated, this, [this](int index) {
        const std::string value = activity_->itemData(index).toString().toStdString();
        // This item carries a marker and not an activity id, so it must be caught before
        // selectActivity sees it. By then the box already displays the marker's item, and
        // showState puts the former choice back.
        if (value == kNewIncomeActivity) {
            // The catalogue registers the new activity; the selection stays.
            showState();
            home_.openCatalog();
            return;
        }
        selectActivity(form_, value, activityMap());
        showState();
    });
    layout->addWidget(activityLabel_);
    layout->addWidget(activity_);

    categoryLabel_ = new QLabel;
    category_ = narrowChoice("entry-category");
    connect(category_, &QComboBox::activated, this, [this](int index) {
        chooseCategory(form_, category_->itemData(index).toString().toStdString(), activityMap());
        showState();
    });
    categoryError_ = errorLabel("entry-category-error");
    categoryHint_ = new QLabel;
    categoryHint_->setObjectName("entry-category-hint");
    categoryHint_->setWordWrap(true);
    layout->addWidget(categoryLabel_);
    layout->addWidget(category_);
    layout->addWidget(categoryError_);
    layout->addWidget(categoryHint_);

    contactLabel_ = new QLabel;
    contact_ = new QLineEdit;
    contact_->setObjectName("entry-contact");
    contact_->setMaxLength(120);
    contactNames_ = new QStringListModel(this);
    offerNames(contact_, contactNames_, this);
    // A name affects no other field of the form, so it is stored without a redraw.
    connect(contact_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_) form_.contactName() = text.toStdString();
    });
    layout->addWidget(contactLabel_);
    layout->addWidget(contact_);

    amountLabel_ = new QLabel;
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("¥ ")));
    amount_ = new QLineEdit;
    amount_->setObjectName("entry-amount");
    amount_->setInputMethodHints(Qt::ImhDigitsOnly);
    ImeLineEdit::attach(amount_, numberFormatters({std::make_shared<AmountInputFormatter>(
                                     kEntryAmountChars, false, AmountOverflow::keepPrevious)}));
    // The formatter replaces the text from inside the same change signal, so
    // the signal's own text may already be stale: read the field.
    connect(amount_, &QLineEdit::textChanged, this, [this] {
        if (!showing_) form_.amount = amount_->text().toStdString();
    });
    amountRow->addWidget(amount_, 1);
    amountError_ = errorLabel("entry-amount-error");
    layout->addWidget(amountLabel_);
    layout->addLayout(amountRow);
    layout->addWidget(amountError_);

    layout->addWidget(buildPaymentFields());

    saveButton_ = new QPushButton;
    saveButton_->setObjectName("entry-save");
    saveButton_->setDefault(true);
    setFilledButton(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(false); });
    layout->addWidget(saveButton_);
    // A command link wraps its long text instead of widening the form.
    saveAnyway_ = new QCommandLinkButton;
    saveAnyway_->setObjectName("save-pending-anyway");
    // The program's own picture in place of the style's arrow.
    saveAnyway_->setIcon(programIcon(ProgramIcon::save));
    connect(saveAnyway_, &QPushButton::clicked, this, [this] { save(true); });
    layout->addWidget(saveAnyway_);
    layout->addStretch(1);

    auto* saveOnReturn = new SaveOnReturn(this, [this] { save(false); });
    // instalments_ was made by buildPaymentFields above. The buttons and lists are left out, so
    // Return keeps its usual meaning there.
    for (QLineEdit* field : {description_, contact_, amount_, instalments_}) field->installEventFilter(saveOnReturn);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    // The window's (the page is drawn in the zoom view); only while shown.
    saveKey->setContext(Qt::WindowShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] { save(false); });
    // Read by a screen reader as the name of each field.
    descriptionLabel_->setBuddy(description_);
    activityLabel_->setBuddy(activity_);
    categoryLabel_->setBuddy(category_);
    contactLabel_->setBuddy(contact_);
    amountLabel_->setBuddy(amount_);
    accountLabel_->setBuddy(account_);
    instalmentsLabel_->setBuddy(instalments_);

    followHome();
    showState();
}

// Kept apart from the widget signals: these come from outside the form and can arrive at any time
// while it exists.
void EntryForm::followHome() {
    connect(&home_, &HomeContext::booksChanged, this, &EntryForm::showState);
    connect(&home_, &HomeContext::opened, this, &EntryForm::showState);
    connect(&home_, &HomeContext::busyChanged, this, [this](bool busy) {
        // Walks through all descendants, nested ones included. instalments_ and its container are
        // skipped and keep their enabled state while the home is busy.
        for (QWidget* child : findChildren<QWidget*>()) {
            if (child != instalments_ && child != termFields_) child->setEnabled(!busy);
        }
        if (busy) return;
        // The loop has just enabled onTerm_ regardless of the account, so showState must follow to
        // lock it again where a credit account is chosen.
        showState();
        // Finishes what the save callback could not do: a disabled field does not accept focus, so
        // the request waits here until the fields are enabled again.
        if (focusAfterSave_) {
            focusAfterSave_ = false;
            description_->setFocus(Qt::OtherFocusReason);
        }
    });
    // The redraw is queued, so it runs after the language change has gone through its listeners.
    // With the form as context object, a queued call is discarded if the form is destroyed first.
    languageListener_ = AppLanguage::addListener([this] {
        QMetaObject::invokeMethod(this, [this] { showState(); }, Qt::QueuedConnection);
    });
}

// The listener is a plain callback that holds this, not a Qt connection, so nothing would remove
// it automatically.
EntryForm::~EntryForm() { AppLanguage::removeListener(languageListener_); }

// Builds the date, account and instalment part in a box of its own. It also sets members the
// constructor uses later, so it has to be called before the Return filter and the buddies are set
// up.
QWidget* EntryForm::buildPaymentFields() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    dateButton_ = new QPushButton;
    dateButton_->setObjectName("entry-date");
    dateButton_->setIcon(programIcon(ProgramIcon::calendar));
    connect(dateButton_, &QPushButton::clicked, this, [this] { pickDate(false); });
    layout->addWidget(dateButton_);

    accountLabel_ = new QLabel;
    account_ = new QComboBox;
    account_->setObjectName("entry-account");
    connect(account_, &QComboBox::activated, this, [this](int index) {
        const QString id = account_->itemData(index).toString();
        // The first item, for no account given, has an empty id and is stored as nullopt rather
        // than as an empty string.
        choosePaymentAccount(form_, id.isEmpty() ? std::nullopt : std::optional(id.toStdString()),
                             home_.books().finance);
        showState();
    });
    layout->addWidget(accountLabel_);
    layout->addWidget(account_);

    manageAccounts_ = new QPushButton;
    manageAccounts_->setObjectName("entry-manage-accounts");
    manageAccounts_->setFlat(true);
    manageAccounts_->setCursor(Qt::PointingHandCursor);
    manageAccounts_->setStyleSheet("QPushButton { text-align:left; color:#1565C0; padding:6px 0; }");
    connect(manageAccounts_, &QPushButton::clicked, this, [this] { home_.showInfo(AppInfo::finance); });
    layout->addWidget(manageAccounts_);

    onTerm_ = new QCheckBox;
    onTerm_->setObjectName("entry-on-term");
    // toggled fires for setChecked too, so the guard is needed here, unlike with the clicked
    // buttons.
    connect(onTerm_, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_) return;
        form_.onTerm = on;
        showState();
    });
    termSubtitle_ = new QLabel;
    termSubtitle_->setWordWrap(true);
    termSubtitle_->setObjectName("entry-term-subtitle");
    layout->addWidget(onTerm_);
    layout->addWidget(termSubtitle_);

    // The instalment fields share one container, so a single setVisible in showState shows or
    // hides the lot.
    termFields_ = new QWidget;
    auto* term = new QVBoxLayout(termFields_);
    term->setContentsMargins(0, 0, 0, 0);
    instalmentsLabel_ = new QLabel;
    instalments_ = new QLineEdit;
    instalments_->setObjectName("entry-instalments");
    instalments_->setInputMethodHints(Qt::ImhDigitsOnly);
    ImeLineEdit::attach(instalments_, numberFormatters({std::make_shared<DigitsOnlyFormatter>(3)}));
    connect(instalments_, &QLineEdit::textChanged, this, [this] {
        if (!showing_) form_.instalments = instalments_->text().toStdString();
    });
    instalmentsError_ = errorLabel("entry-instalments-error");
    firstDueButton_ = new QPushButton;
    firstDueButton_->setObjectName("entry-first-due");
    firstDueButton_->setIcon(programIcon(ProgramIcon::calendar));
    connect(firstDueButton_, &QPushButton::clicked, this, [this] { pickDate(true); });
    termNote_ = new QLabel;
    termNote_->setWordWrap(true);
    term->addWidget(instalmentsLabel_);
    term->addWidget(instalments_);
    term->addWidget(instalmentsError_);
    term->addWidget(firstDueButton_);
    term->addWidget(termNote_);
    layout->addWidget(termFields_);
    return box;
}

ActivityMap EntryForm::activityMap() const { return activityMapOf(home_.activities()); }

// The type decides which activities, accounts and contact names are offered, so the whole form is
// redrawn after the switch.
void EntryForm::selectType(bool isIncome) {
    selectEntryType(form_, isIncome, home_.books().finance, activityMap());
    showState();
}

// Refilled from scratch on each redraw, because the offered activities depend on the type and may
// have changed in the catalogue.
void EntryForm::fillActivities() {
    activity_->clear();
    if (form_.isIncome) activity_->addItem(t("Cadastrar nova classificação…"), QString::fromLatin1(kNewIncomeActivity));
    activity_->addItem(t("Sem classificação"), QString());
    for (const Activity& activity : commercialActivities(home_.activities(), form_.isIncome)) {
        activity_->addItem(elided(activity.classificationLabel()), qs(activity.id));
    }
    // An activity no longer offered is not found, and the choice falls back to the unclassified
    // item. That one is searched for because its place varies: index 1 for income, after the
    // register item, and 0 for expenses. A fixed 0 would select the register item.
    const int index = activity_->findData(qs(form_.currentActivity().value_or("")));
    activity_->setCurrentIndex(index < 0 ? activity_->findData(QString()) : index);
}

void EntryForm::fillCategories() {
    category_->clear();
    category_->addItem(t("Sem classificação"), QString());
    for (const auto& [key, label] : categoryChoices(form_)) category_->addItem(qs(label), qs(key));
    const int index = category_->findData(qs(form_.currentCategory().value_or("")));
    // Here the unclassified item is the first in both types, so index 0 is the right fallback.
    category_->setCurrentIndex(index < 0 ? 0 : index);
}

// The selected item is the account effectiveAccount settles on, which is worked out from the form
// and the books together. With none, or with one that is not offered, the first item is shown.
void EntryForm::fillAccounts() {
    account_->clear();
    account_->addItem(t("Não informar agora"), QString());
    for (const MoneyAccount& account : offeredAccounts(home_.books().finance, form_.isIncome)) {
        account_->addItem(elided(account.name + " · " + app::tr(accountKindLabel(account.kind))), qs(account.id));
    }
    const auto chosen = effectiveAccount(form_, home_.books().finance);
    const int index = chosen ? account_->findData(qs(*chosen)) : 0;
    account_->setCurrentIndex(index < 0 ? 0 : index);
}

// Redraws the whole form from form_ and the home's books. It does not change form_, so any handler
// may call it after its own change. Validation errors are not touched here; they stay until the
// next save or until showErrors clears them.
void EntryForm::showState() {
    // Covers the whole function, since setText and setChecked emit their signals at once. A return
    // added halfway would leave it set, and later typing would no longer reach form_.
    showing_ = true;
    const FinanceBook& finance = home_.books().finance;
    title_->setText(t("Novo lançamento"));
    expenseButton_->setText((form_.isIncome ? QString() : QStringLiteral("✓ ")) + t("Despesa"));
    incomeButton_->setText((form_.isIncome ? QStringLiteral("✓ ") : QString()) + t("Receita"));
    expenseButton_->setChecked(!form_.isIncome);
    incomeButton_->setChecked(form_.isIncome);
    expenseButton_->setStyleSheet(form_.isIncome ? "background: #FDECEC;"
                                                 : "background: #F8C8C8; color: #8B1A1A; font-weight: bold;");
    incomeButton_->setStyleSheet(form_.isIncome ? "background: palette(highlight); color: palette(highlighted-text);"
                                                : QString());
    descriptionLabel_->setText(t("Descrição"));
    // setText puts the cursor at the end and drops the undo history. As this runs on each
    // keystroke in the field, an equal text must be left alone, or typing in the middle of a word
    // would jump. The other text fields follow the same rule.
    if (description_->text().toStdString() != form_.description) description_->setText(qs(form_.description));
    activityLabel_->setText(t(form_.isIncome ? "Classificação da receita" : "Classificação da despesa"));
    fillActivities();
    categoryLabel_->setText(qs(localizedJapaneseLabel("Classificação fiscal (区分)")));
    fillCategories();
    // One answer governs both the error under the category and the button to save anyway, so the
    // two appear and disappear together.
    const bool requested = categoryRequested(form_);
    categoryError_->setText(qs(app::tr("Escolha a classificação fiscal para este lançamento entrar certo na declaração de imposto.")));
    categoryError_->setVisible(requested);
    const std::string hint = categoryHint(form_);
    categoryHint_->setText(qs(hint));
    categoryHint_->setVisible(!hint.empty());

    contactLabel_->setText(t(form_.isIncome ? "Nome do cliente" : "Nome do fornecedor"));
    QStringList names;
    for (const std::string& name : knownNames(home_.books().contacts, form_.isIncome)) names << qs(name);
    // Replaces the list behind the completer, so after a change of type it offers the names of the
    // other directory.
    contactNames_->setStringList(names);
    if (contact_->text().toStdString() != form_.contactName()) contact_->setText(qs(form_.contactName()));
    amountLabel_->setText(t("Valor em ienes"));
    if (amount_->text().toStdString() != form_.amount) amount_->setText(qs(form_.amount));

    dateButton_->setText(t("Data da operação · {0}", {compactDate(form_.date).toStdString()}));
    accountLabel_->setText(t(form_.onTerm ? "Conta de origem da operação (opcional)" : "Conta / meio de pagamento"));
    manageAccounts_->setText(t("Gerenciar contas, transferências e parcelas"));
    fillAccounts();
    const bool credit = creditChosen(form_, finance);
    onTerm_->setText(t("A prazo / parcelado"));
    onTerm_->setChecked(form_.onTerm);
    // Locked while a credit account is chosen, and also while busy: a redraw can happen in the
    // middle of a job and must not enable the box too early.
    onTerm_->setEnabled(!credit && !home_.busy());
    termSubtitle_->setText(qs(termSubtitle(form_, finance)));
    termFields_->setVisible(form_.onTerm);
    instalmentsLabel_->setText(t("Número de parcelas (1 a 120)"));
    if (instalments_->text().toStdString() != form_.instalments) instalments_->setText(qs(form_.instalments));
    firstDueButton_->setText(t("Primeiro vencimento · {0}", {compactDate(form_.firstDue).toStdString()}));
    termNote_->setText(t("O total é registrado uma vez. As parcelas são mensais e os centavos de iene não existem: a "
                         "divisão é feita em ienes inteiros. Juros e tarifas devem ser lançados separadamente. O "
                         "financeiro acompanha quitações; a classificação fiscal deve seguir o regime aplicável."));
    saveButton_->setText(t("Salvar lançamento"));
    saveAnyway_->setText(qs(app::tr("Não sei agora: salvar assim mesmo (ficará pendente na declaração)")));
    saveAnyway_->setVisible(requested);
    showing_ = false;
}

// Serves both dates; firstDue picks which one is read, limited and written. A cancelled picker
// returns nothing and leaves the form as it was.
void EntryForm::pickDate(bool firstDue) {
    const core::DateTime current = firstDue ? form_.firstDue : form_.date;
    // The first due date ends ten years earlier than the operation date. With the most instalments
    // the form names, 120 monthly ones, a first due date in December 2090 puts the last in
    // November 2100, still inside the later limit.
    const std::optional<QDate> date = pickCalendarDate(this, QDate(1900, 1, 1),
                                                       firstDue ? QDate(2090, 12, 31) : QDate(2100, 12, 31),
                                                       localDay(current));
    if (!date) return;
    (firstDue ? form_.firstDue : form_.date) = startOfLocalDay(*date);
    showState();
}

// Sets the three labels together, so an error mended since the last attempt disappears, and an
// empty set of errors clears them all.
void EntryForm::showErrors(const EntryFormErrors& errors) {
    showError(descriptionError_, errors.description);
    showError(amountError_, errors.amount);
    showError(instalmentsError_, errors.instalments);
}

// Each obstacle returns early with form_ kept, so nothing typed is lost. savePending is true just
// from the button to save anyway, and it skips the question of the category but not the
// validation.
void EntryForm::save(bool savePending) {
    if (!home_.ledger() || home_.sayIfBusy()) return;
    // Done before validation, so that a text the field commits on losing focus is already in form_
    // when it is checked.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    const EntryFormErrors errors = validateEntryForm(form_);
    showErrors(errors);
    if (errors.any()) {
        // The keyboard waits in the first field to mend.
        QLineEdit* wrong = !errors.description.empty() ? description_
                           : !errors.amount.empty()    ? amount_
                                                       : instalments_;
        wrong->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The first attempt without a category stops here, marks the form and moves the keyboard to
    // the list. Choosing a category or pressing the button to save anyway gets past this point.
    if (!form_.currentCategory() && !savePending) {
        form_.categoryMissing = true;
        showState();
        category_->setFocus(Qt::OtherFocusReason);
        return;
    }
    form_.categoryMissing = false;
    // Built now and copied into the job, so what is written is the form as it stood at this
    // moment, whatever happens to form_ afterwards.
    const Entry entry = entryToSave(form_, home_.books().finance);
    const bool started = home_.run([entry](Ledger& ledger) { ledger.addEntry(entry); },
                                   app::tr("Não foi possível salvar o lançamento."), [this] {
                                       resetAfterSave(form_, core::DateTime::nowLocal());
                                       showState();
                                       // The home may still count as busy when this callback runs,
                                       // with the fields disabled. The focus is then left to the
                                       // busyChanged handler in followHome.
                                       if (home_.busy()) focusAfterSave_ = true;
                                       else description_->setFocus(Qt::OtherFocusReason);
                                       home_.floatingNotice(t("Lançamento salvo com sucesso neste aparelho."));
                                   });
    // When the run was not started nothing has changed, so no redraw is needed. form_ is emptied
    // by the success callback alone, so a failed save keeps what was typed.
    if (started) showState();
}

// Starts from a new form and carries over just the dates, the account and the instalment settings.
// The type, texts, amount and classification go back to what newEntryForm gives, and old error
// messages are cleared.
void EntryForm::clearForNewBusiness() {
    EntryFormState fresh = newEntryForm(form_.date);
    fresh.firstDue = form_.firstDue;
    fresh.paymentAccount = form_.paymentAccount;
    fresh.onTerm = form_.onTerm;
    fresh.instalments = form_.instalments;
    form_ = std::move(fresh);
    showErrors({});
    showState();
}

// The name is chosen by the kind of the renamed contact, not by the type on display. A supplier
// typed before switching to income is corrected too, although the field now shows the customer.
void EntryForm::followContactRename(bool isCustomer, const std::string& oldName, const std::string& newName) {
    std::string& field = isCustomer ? form_.customerName : form_.supplierName;
    field = followRename(field, oldName, newName);
    showState();
}

// The texts are set as part of showState, so a new language needs nothing more than a redraw.
void EntryForm::retranslate() { showState(); }

} // namespace app
