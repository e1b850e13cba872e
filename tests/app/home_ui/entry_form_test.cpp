/*
 * Drives the entry form with simulated keys, clicks, pastes and input method events, then checks
 * the field texts, the form's state and the entries the home reads back. Input goes through the
 * widgets into the form, a save hands it to the store, and the books change on the event loop, so
 * saved entries are awaited before they are looked at. Expected texts are Portuguese, so a test
 * that selects another language must put Portuguese back. Records written straight to the ledger
 * are brought in with refreshAccounting and a wait.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QStringListModel>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/shell/ui/app_dialog.h"
#include "app/books/classifications.h"
#include "app/store/finance.h"
#include "app/i18n/app_language.h"
#include "app/home/ui/entry_form.h"
#include "entry_test_support.h"
#include "support/mnemonic_checks.h"
#include "support/qt_app.h"

namespace {

// Members are built in order before SetUp runs and destroyed in reverse: the application comes
// before the widgets, the data root before the home that opens on it, and the form goes away
// before the home whose context it was given.
class EntryFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::AppLanguage::select("pt");
        ASSERT_TRUE(waitOpened(home));
        form.resize(500, 900);
        // isVisible() is true only when the parents are shown too, so the checks on error labels
        // and hints need the form on screen.
        form.show();
    }
    // selectAll makes the first key replace the old text, and real key presses pass through the
    // field's own filtering, which setText would not test. An empty text sends no key and leaves
    // the field as it was.
    void type(const char* name, const QString& text) {
        QLineEdit* field = child<QLineEdit>(form, name);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(form, name), Qt::LeftButton); }

    QApplication& qt = qtApp();
    EntryDataRoot root;
    app::AccountingHome home;
    app::EntryForm form{home.context()};
};

TEST_F(EntryFormTest, RecordsAnExpenseAndResetsTheForm) {
    type("entry-description", "Conta de luz");
    type("entry-amount", "12a00");
    EXPECT_EQ(child<QLineEdit>(form, "entry-amount")->text(), "1200") << "only digits reach the amount";
    ASSERT_TRUE(form.state().currentCategory()) << "the description suggests the key";
    EXPECT_TRUE(child<QLabel>(form, "entry-category-hint")->isVisible());
    EXPECT_TRUE(app::isFilledButton(child<QPushButton>(form, "entry-save")));
    click("entry-save");
    ASSERT_TRUE(waitEntries(home, 1));
    const app::Entry& saved = home.books().entries.front();
    EXPECT_EQ(saved.description, "Conta de luz");
    EXPECT_EQ(saved.amount, 1200);
    EXPECT_FALSE(saved.isIncome);
    EXPECT_TRUE(saved.cashMovement);
    EXPECT_EQ(saved.category, app::suggestCategory("Conta de luz", false));
    EXPECT_EQ(home.lastNotice(), "Lançamento salvo com sucesso neste aparelho.");
    EXPECT_EQ(child<QLineEdit>(form, "entry-description")->text(), "");
    EXPECT_EQ(child<QLineEdit>(form, "entry-amount")->text(), "");
}

// The save's notice floats centred above the bottom edge, 16 clear of each
// side and at most 360 wide; the next plain notice spans the bottom again.
TEST_F(EntryFormTest, TheSaveNoticeFloats) {
    home.resize(430, 800);
    type("entry-description", "Conta de luz");
    type("entry-amount", "1200");
    click("entry-save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.lastNotice() == "Lançamento salvo com sucesso neste aparelho."; }));
    const QLabel* notice = child<QLabel>(home, "home-notice");
    // 430 wide gives min(398, 360) = 360 at x = 35; 300 wide gives min(268, 360) = 268 at x = 16,
    // so both the cap and the side margins are met.
    for (const int width : {430, 300}) {
        SCOPED_TRACE(width);
        home.resize(width, 800);
        home.frame().notices().show(home.lastNotice(), app::AccountingHome::NoticeKind::floating);
        // The fixture calls show() on the form and not on the home, so isVisible() would be false;
        // isVisibleTo asks only whether the notice would appear if the home did.
        EXPECT_TRUE(notice->isVisibleTo(&home));
        EXPECT_EQ(notice->width(), std::min(width - 32, 360));
        EXPECT_EQ(notice->x(), (width - notice->width()) / 2);
        // QRect::bottom() is top + height - 1, so a notice touching the edge of the 800 high home
        // has bottom 799; floating must stay above that, and the plain notice below must equal it.
        EXPECT_LT(notice->geometry().bottom(), home.height() - 1);
    }
    home.notice("Outro aviso");
    EXPECT_EQ(notice->geometry().bottom(), home.height() - 1);
}

TEST_F(EntryFormTest, RefusesMissingFieldsAndAsksForTheCategory) {
    click("entry-save");
    EXPECT_EQ(child<QLabel>(form, "entry-description-error")->text(), "Informe a descrição.");
    EXPECT_EQ(child<QLabel>(form, "entry-amount-error")->text(), "Informe um valor maior que zero.");

    type("entry-description", "Coisa qualquer");
    type("entry-amount", "500");
    // The case needs a description that suggests nothing; with a suggestion the save would pass
    // and the button below would not appear.
    ASSERT_FALSE(form.state().currentCategory());
    QPushButton* anyway = child<QPushButton>(form, "save-pending-anyway");
    EXPECT_FALSE(anyway->isVisible());
    // This save has a description and an amount, so only the category is lacking. The refusal
    // clears the earlier error, reveals the button and stores nothing.
    click("entry-save");
    EXPECT_FALSE(child<QLabel>(form, "entry-description-error")->isVisible());
    EXPECT_TRUE(child<QLabel>(form, "entry-category-error")->isVisible());
    ASSERT_TRUE(anyway->isVisible());
    EXPECT_TRUE(home.books().entries.empty());

    QTest::mouseClick(anyway, Qt::LeftButton);
    ASSERT_TRUE(waitEntries(home, 1));
    EXPECT_FALSE(home.books().entries.front().category);
    EXPECT_FALSE(anyway->isVisible());
}

TEST_F(EntryFormTest, RecordsAnIncomeOnCreditInThreeInstalments) {
    click("entry-type-income");
    EXPECT_TRUE(form.state().isIncome);
    type("entry-description", "Venda de produtos");
    type("entry-contact", "Cliente Sato");
    type("entry-amount", "30000");
    QCheckBox* onTerm = child<QCheckBox>(form, "entry-on-term");
    // A checkbox reacts only on its indicator and label, and the centre of a wide one can lie
    // beyond both, so the click goes 8 pixels from the left edge.
    QTest::mouseClick(onTerm, Qt::LeftButton, {}, QPoint(8, onTerm->height() / 2));
    ASSERT_TRUE(onTerm->isChecked());
    // 121 instalments are refused at the save, 3 are accepted. The wait for exactly one entry also
    // shows that the refused attempt stored nothing.
    type("entry-instalments", "121");
    click("entry-save");
    EXPECT_EQ(child<QLabel>(form, "entry-instalments-error")->text(), "Confira a quantidade e o valor das parcelas.");
    type("entry-instalments", "3");
    // Copied before the save, because a successful save resets the form and the expected dates
    // must start from the value that was saved.
    const core::DateTime firstDue = form.state().firstDue;
    click("entry-save");
    ASSERT_TRUE(waitEntries(home, 1));
    const app::Entry& saved = home.books().entries.front();
    EXPECT_TRUE(saved.isIncome);
    EXPECT_EQ(saved.contact, "Cliente Sato");
    EXPECT_FALSE(saved.cashMovement);
    EXPECT_TRUE(app::sameDays(saved.dueDates, app::monthlyDueDates(firstDue, 3)));
    // Type and term choice stay for the next entry.
    EXPECT_TRUE(form.state().isIncome);
    EXPECT_TRUE(onTerm->isChecked());
    EXPECT_EQ(child<QLineEdit>(form, "entry-instalments")->text(), "1");
    // The new customer is now proposed for incomes, not for expenses.
    auto* names = qobject_cast<QStringListModel*>(form.findChild<QCompleter*>()->model());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->stringList(), QStringList{"Cliente Sato"});
    // Switching the type refills the same model, so the pointer taken above still serves for the
    // second check.
    click("entry-type-expense");
    EXPECT_TRUE(names->stringList().isEmpty());
}

TEST_F(EntryFormTest, FollowsTheSelectedLanguage) {
    app::AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    app::AppLanguage::select("ja");
    // The form re-reads its texts on the next turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::test::drawnText(child<QPushButton>(form, "entry-save")->text()) == "取引を保存"; }, 5000));
    EXPECT_EQ(child<QPushButton>(form, "entry-save")->text(), "取引を保存");
    click("entry-save");
    EXPECT_EQ(child<QLabel>(form, "entry-description-error")->text(), "内容を入力してください。");
    app::AppLanguage::select("en");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::test::drawnText(child<QPushButton>(form, "entry-save")->text()) == "Save entry"; }, 5000));
    EXPECT_EQ(child<QPushButton>(form, "entry-save")->text(), "Save entry");
    // Language and tables are set through static calls and would carry over into later tests. The
    // text checks above use EXPECT, so a failed one still reaches this restoring step.
    app::AppLanguage::select("pt");
    app::AppLanguage::loadTables(std::filesystem::temp_directory_path() / "no-translation-tables");
}

} // namespace

namespace {

TEST_F(EntryFormTest, ACreditCardLocksTheTermAndAStoreRefusalKeepsTheInput) {
    app::MoneyAccount card;
    card.id = "conta-" + core::newRandomId() + ".json";
    card.name = "Cartão Azul";
    card.kind = app::AccountKind::credit;
    card.openingDate = core::DateTime::local(2090, 1, 1); // after today: the store refuses the date
    app::Ledger ledger = *home.ledger();
    ledger.saveAccount(card);
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().finance.accounts().size() == 1; }, 10000));

    auto* account = child<QComboBox>(form, "entry-account");
    ASSERT_EQ(account->count(), 2);
    account->setFocus();
    // A key on the closed box selects the next item and emits activated, as a person's choice
    // does; setCurrentIndex alone would not emit it.
    QTest::keyClick(account, Qt::Key_Down);
    auto* onTerm = child<QCheckBox>(form, "entry-on-term");
    EXPECT_TRUE(onTerm->isChecked());
    EXPECT_FALSE(onTerm->isEnabled());

    click("entry-type-income");
    EXPECT_EQ(account->count(), 1) << "a card is not offered for income";
    EXPECT_FALSE(form.state().paymentAccount);
    click("entry-type-expense");
    // Going to income dropped the card, so it has to be chosen again before the save.
    QTest::keyClick(account, Qt::Key_Down);

    type("entry-description", "Conta de luz");
    type("entry-amount", "5000");
    click("entry-save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy() && !home.lastNotice().isEmpty(); }, 10000));
    EXPECT_EQ(home.lastNotice(), "Confira a conta, sua data inicial e a forma de pagamento. Cartão de crédito deve "
                                 "ser registrado a pagar.");
    // A refusal by the store must cost the user nothing: no entry is added and the typed fields
    // stay, where a successful save empties them.
    EXPECT_TRUE(home.books().entries.empty());
    EXPECT_EQ(child<QLineEdit>(form, "entry-description")->text(), "Conta de luz");
    EXPECT_EQ(child<QLineEdit>(form, "entry-amount")->text(), "5000");
}

// An income of a rental classification shows the 区分 the classification
// fixes (賃貸料, which the plain list does not offer) and is saved with it.
TEST_F(EntryFormTest, ARentalIncomeShowsAndSavesItsOwnKey) {
    app::Ledger ledger = *home.ledger();
    const app::Activity rental = ledger.addActivity("Aluguel do apartamento", "アパート家賃", true, "", "賃貸料");
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto& all = home.session().activities();
        return std::any_of(all.begin(), all.end(), [&](const app::Activity& a) { return a.id == rental.id; });
    }, 10000));
    click("entry-type-income");
    auto* activity = child<QComboBox>(form, "entry-activity");
    const int index = activity->findData(QString::fromStdString(rental.id));
    ASSERT_GE(index, 0);
    activity->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for user choices, so the signal is
    // sent by hand to let the form react.
    emit activity->activated(index);
    auto* category = child<QComboBox>(form, "entry-category");
    EXPECT_EQ(category->currentText().toStdString(), app::categoryLabel(true, "賃貸料"));
    type("entry-description", "Aluguel de abril");
    type("entry-amount", "80000");
    click("entry-save");
    ASSERT_TRUE(waitEntries(home, 1));
    EXPECT_EQ(home.books().entries.front().category, std::optional<std::string>("賃貸料"));
}

} // namespace

TEST_F(EntryFormTest, InputMethodDigitsReachTheFormConverted) {
    // Full-width digits committed by a Japanese input method: the field shows
    // them converted, and the form must hold what the field shows.
    QLineEdit* field = child<QLineEdit>(form, "entry-amount");
    field->setFocus();
    // A commit from an input method arrives as one event and not as key presses, so a filter on
    // keys alone would miss it. sendEvent delivers it before returning, so no wait is needed.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("９０００"));
    QApplication::sendEvent(field, &commit);
    EXPECT_EQ(field->text(), "9000");
    EXPECT_EQ(form.state().amount, "9000");
}

namespace {

// What a paste does: the clipboard's text replaces the field's.
void paste(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QApplication::clipboard()->setText(text);
    field->paste();
}

TEST_F(EntryFormTest, AmountsAreReadAsWholeYenWhateverTheirForm) {
    struct Case {
        const char* name;
        bool pasted;
        QString input;
        QString shown;
        QString error; // after a save, empty when the amount passes
    };
    const QString cents = "Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500).";
    // A separator followed by three digits groups thousands: 1.500 passes. 12.5 and 1.500,00 have
    // one or two digits after the last separator and get the cents message. Pasted full-width
    // digits and commas are converted, and the yen sign and its space go. The thirteen digit paste
    // leaves the field empty, so the save reports a missing value rather than a cut-off number.
    const std::vector<Case> cases = {
        {"typed with a thousands point", false, "1.500", "1.500", ""},
        {"typed as Brazilian money", false, "1.500,00", "1.500,00", cents},
        {"pasted with commas", true, "12,000", "12,000", ""},
        {"pasted full-width", true, QString::fromUtf8("１２，０００"), "12,000", ""},
        {"pasted with the yen sign", true, QString::fromUtf8("¥ 1,234,567,890"), "1,234,567,890", ""},
        {"pasted eleven digits with separators", true, "10,000,000,000", "10,000,000,000", ""},
        {"pasted thirteen digits", true, "1234567890123", "", "Informe um valor maior que zero."},
        {"typed with cents", false, "12.5", "12.5", cents},
    };
    QLineEdit* field = child<QLineEdit>(form, "entry-amount");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes the empty result of a refused paste its own, not a matter of what
        // the case before left.
        field->clear();
        if (c.pasted) {
            paste(field, c.input);
        } else {
            type("entry-amount", c.input);
        }
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(form.state().amount, c.shown.toStdString());
        click("entry-save"); // no description: nothing is saved, every field is checked
        auto* error = child<QLabel>(form, "entry-amount-error");
        EXPECT_EQ(error->isVisible() ? error->text() : QString(), c.error);
    }
    ASSERT_TRUE(home.books().entries.empty());

    // The separator is only in the shown text; the stored amount is the integer 12000.
    paste(field, "12,000");
    type("entry-description", "Papel");
    form.save(true);
    ASSERT_TRUE(waitEntries(home, 1));
    EXPECT_EQ(home.books().entries.front().amount, 12000);
}

TEST_F(EntryFormTest, TheNameFieldOffersTheKnownNamesOfItsKind) {
    app::Ledger ledger = *home.ledger();
    ledger.addContact({"Sakura Papelaria", false, std::nullopt});
    ledger.addContact({"Sakamoto Vendas", true, std::nullopt});
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().contacts.size() == 2; }, 10000));

    QLineEdit* field = child<QLineEdit>(form, "entry-contact");
    ASSERT_NE(field->completer(), nullptr) << "the suggestions belong to the field";
    // sak matches both names when case is ignored, so only the entry's kind can bring the list
    // down to one.
    type("entry-contact", "sak");
    QAbstractItemView* popup = field->completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    ASSERT_EQ(popup->model()->rowCount(), 1) << "only suppliers for an expense";
    EXPECT_EQ(popup->model()->index(0, 0).data().toString(), "Sakura Papelaria");
    // The popup is a widget of its own, so the keys that choose a name go to it and not to the
    // field.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(field->text(), "Sakura Papelaria");
    EXPECT_EQ(form.state().supplierName, "Sakura Papelaria");
}

} // namespace
