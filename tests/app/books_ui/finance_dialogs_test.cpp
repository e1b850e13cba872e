/*
 * Drives the finance dialogs through their widgets, as a user would with keys and clicks, and
 * compares what they show and store with the expected result. Free helpers find widgets by object
 * name and act on them; the fixture wires a ledger, a background runner and a book snapshot into
 * the context given to each dialog. A test hands withDialog a script and a call that opens a
 * dialog: the script runs while the dialog is open, and the call's answer tells whether something
 * was saved. A successful save makes the runner's callback count a refresh and reread the book, so
 * assertions after the dialog use fresh data. The last test needs no ledger and checks pasted
 * amounts on a bare field.
 */
#include "app/books/ui/finance_dialogs.h"

#include <gtest/gtest.h>

#include <functional>

#include <QCalendarWidget>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/books/ui/finance_dialog.h"
#include "app/books/ui/finance_fields.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "support/data_root.h"
#include "support/dialogs.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace app {
namespace {

core::DateTime day(int year, int month, int d) { return core::DateTime::local(year, month, d); }

// Sends real key events instead of calling setText, so the field's own filtering of characters
// takes part. The old text is selected and deleted first; otherwise a first character that the
// field drops would leave the selection, and the old text, in place.
void type(QDialog& dialog, const char* name, const QString& text) {
    QLineEdit* field = child<QLineEdit>(dialog, name);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Presses "Salvar" and waits until the store's work on the worker ended.
void save(QDialog& dialog) {
    child<QPushButton>(dialog, "finance-dialog-save")->click();
    // The form can be destroyed while the event loop runs inside qWaitFor. The QPointer then turns
    // null and ends the wait, where a plain pointer would dangle. The wait gives up after five
    // seconds and fails the expectation.
    const QPointer<FinanceDialog> form = dialog.findChild<FinanceDialog*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form || !form->busy(); }, 5000));
}

// Gives an empty string when the line is hidden, so text left in a hidden label does not count as
// an error. isVisibleTo asks about the label relative to the dialog, which also works when the
// dialog itself is closed.
QString errorLine(QDialog& dialog) {
    QLabel* line = child<QLabel>(dialog, "finance-dialog-error");
    return line->isVisibleTo(&dialog) ? line->text() : QString();
}

QString fieldError(QDialog& dialog, const char* name) { return child<FinanceFormField>(dialog, name)->errorText(); }

// Returns the item texts in display order, so comparisons with this list check the order of the
// accounts as well as which ones are there.
QStringList offered(QDialog& dialog, const char* chooser) {
    QComboBox* combo = child<AccountChooser>(dialog, chooser)->comboBox();
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    return names;
}

// Picks an item as the user does: the chooser hands the choice on and the
// dialog rebuilds its content.
void choose(QDialog& dialog, const char* chooser, const QString& name) {
    QComboBox* combo = child<AccountChooser>(dialog, chooser)->comboBox();
    const int index = combo->findText(name);
    // A fatal assertion leaves just this helper; the calling script goes on with its next step.
    ASSERT_GE(index, 0) << name.toStdString();
    combo->setCurrentIndex(index);
    // Qt emits activated for user interaction alone, not for setCurrentIndex, so the signal has to
    // be sent by hand for the dialog to notice the choice.
    emit combo->activated(index);
}

// Presses a date button and picks the day in the date picker.
void pickDate(QDialog& dialog, const char* button, QDate date) {
    // The handler must be registered before the click at the end, because that click is what opens
    // the picker. The date is captured by value.
    onNextDialog([date](QDialog& picker) {
        auto* calendar = picker.findChild<QCalendarWidget*>("date-picker");
        ASSERT_NE(calendar, nullptr);
        // Every picked date also checks the picker's limits: 1 January 1900 to 31 December 2100.
        EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(2100, 12, 31));
        calendar->setSelectedDate(date);
        picker.findChild<QPushButton*>("date-picker-ok")->click();
    });
    child<QPushButton>(dialog, button)->click();
}

// Members are built in the order of declaration and destroyed in reverse. The application and the
// temporary data root therefore exist before the ledger opens, and the runner goes away before the
// store it was given. Reordering the fields would break this.
class FinanceDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::select("pt");
        reread();
    }

    // Assigns into the same object, so the pointer to the book held by the context stays valid and
    // sees the new data. References into the old contents do not survive this call.
    void reread() { book = ledger.readFinance(); }

    MoneyAccount addAccount(const std::string& name, AccountKind kind, bool archived = false) {
        MoneyAccount account = accountOf(Ledger::newFinanceId("conta"), name, kind, 0, day(2025, 1, 1));
        ledger.saveAccount(account);
        // An archived account is stored twice under one id: first active, then with the flag set,
        // so the second call updates the record.
        if (archived) {
            account.archived = true;
            ledger.saveAccount(account);
        }
        reread();
        return account;
    }

    // The store gives the entry its own id.
    Entry addEntry(std::int64_t amount, bool onCredit) {
        // The passed id 0 is a placeholder, so tests must use the returned entry. The last
        // argument is the opposite of onCredit: true for a cash entry, false for a purchase on
        // credit.
        Entry entry = entryOf(0, onCredit ? "Compra de estoque" : "Material de escritório", amount, false,
                              day(2026, 1, 10), std::nullopt, !onCredit);
        // Three due dates one month apart: 10 February, 10 March and 10 April 2026. An amount of
        // 30,000 is thus split into instalments of 10,000.
        if (onCredit) entry.dueDates = monthlyDueDates(day(2026, 2, 10), 3);
        const Entry added = ledger.addEntry(entry);
        reread();
        return added;
    }

    // Opens a dialog with act running on it; answers what the dialog call answered.
    // A dialog that act left open (a failed step) is dismissed.
    bool withDialog(std::function<void(QDialog&)> act, const std::function<bool()>& open) {
        // Registered before open() runs, since the script has to act while that call is still
        // showing the dialog. Rejecting a dialog that is still visible lets open() return instead
        // of waiting for input that will not come.
        onNextDialog([act = std::move(act)](QDialog& dialog) {
            act(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
        return open();
    }

    QApplication& qt = qtApp();
    TempDataRoot root{"finance-dialogs"};
    std::optional<Ledger> store{Ledger::open()};
    // Refers to the value inside the optional, so the store must stay filled for as long as the
    // fixture lives.
    Ledger& ledger = *store;
    FinanceBook book;
    int refreshes = 0;
    // The callback rereads the book before it calls shown, so whatever runs there finds the stored
    // result. The counter rises with successful work; failed and refused saves leave it unchanged,
    // which the tests use to tell the two apart.
    BackgroundRunner runner{store,
                            [this](std::function<void()> shown) {
                                ++refreshes;
                                reread();
                                shown();
                            },
                            {}};
    FinanceContext context{nullptr, &runner, &book, Usage::commercial};
};

TEST_F(FinanceDialogsTest, FrameKeepsTheFormUntilASaveSucceeds) {
    // One outcome per save, in order: a file error, a refusal with its own text, and a success.
    std::vector<std::function<void()>> outcomes = {
        [] { throw core::FileSystemException("write failed", "/tmp/x"); },
        [] { throw Refusal("Confira a conta e sua data inicial."); },
        [] {},
    };
    int saves = 0;
    std::vector<std::string> texts;
    FinanceDialogParts parts;
    parts.title = "Transferir entre contas";
    parts.initialTexts = {{"amount", "120"}};
    parts.content = [](const FinanceTextFields& fields, const FinanceRebuild&) {
        auto* amount = new AmountField(fields.field("amount"), "Valor");
        amount->setObjectName("amount");
        return amount;
    };
    // Runs once for each accepted click, recording the text and picking the next outcome. The
    // local variables are captured by reference, which holds because withDialog returns before
    // they go out of scope.
    parts.save = [&](const FinanceTextFields& fields) -> BackgroundRunner::Work {
        texts.push_back(fields.text("amount"));
        // The outcome is copied into the work, so the worker does not touch the vector or the
        // counter. A fourth call would go past the three outcomes and make at() throw.
        return [outcome = outcomes.at(static_cast<std::size_t>(saves++))](Ledger&) -> std::function<void()> {
            outcome();
            return {};
        };
    };
    EXPECT_TRUE(withDialog(
        [](QDialog& dialog) {
            save(dialog);
            // A file error shows a general message without the exception's text or path, whereas a
            // Refusal's text appears as it is.
            EXPECT_EQ(errorLine(dialog), "Não foi possível salvar. Confira os dados e tente novamente.");
            // The letter is dropped while typing, so "1x5" becomes "15", the value recorded by the
            // second and third saves.
            type(dialog, "finance-field-amount", "1x5");
            save(dialog);
            EXPECT_EQ(errorLine(dialog), "Confira a conta e sua data inicial.");
            EXPECT_TRUE(dialog.isVisible());
            save(dialog);
            EXPECT_FALSE(dialog.isVisible());
            save(dialog);
        },
        [&] { return showFinanceDialog(context, std::move(parts)); }));
    EXPECT_EQ(texts, (std::vector<std::string>{"120", "15", "15"})) << "a click after the closing save stores nothing";
    // Three saves reached the store's work, but two of them threw, so a single refresh remains.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(FinanceDialogsTest, RegistersAccountsThroughTheEditor) {
    const bool saved = withDialog(
        [](QDialog& dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "finance-dialog-title")->text(), "Cadastrar conta");
            EXPECT_EQ(child<QComboBox>(dialog, "account-kind")->currentText(), "Banco / cartão de débito");
            EXPECT_EQ(child<QLineEdit>(dialog, "finance-field-opening")->text(), "0");
            // With the name still empty, validation stops the save at the field and the dialog
            // stays open.
            save(dialog);
            EXPECT_EQ(fieldError(dialog, "account-name"), "Informe o nome.");
            EXPECT_TRUE(dialog.isVisible());
            // The surrounding spaces are there to be trimmed: the stored name is "Banco Sakura".
            type(dialog, "finance-field-name", "  Banco Sakura ");
            save(dialog);
        },
        [&] { return editAccount(context, std::nullopt); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(book.accounts().size(), 1u);
    // A copy, because the next successful save replaces the book's contents while this account is
    // still needed for comparison.
    const MoneyAccount bank = book.accounts().front();
    EXPECT_EQ(bank.name, "Banco Sakura");
    EXPECT_EQ(bank.kind, AccountKind::bank);
    EXPECT_EQ(bank.opening, 0);
    // Without a picked date, the opening date is 1 January of the current year.
    EXPECT_EQ(bank.openingDate, day(core::DateTime::nowLocal().year(), 1, 1));
    EXPECT_EQ(bank.usage, Usage::commercial);
    EXPECT_FALSE(bank.shared);
    EXPECT_FALSE(bank.archived);

    // A credit card with its starting debt; the duplicate name is refused by
    // the store and the dialog keeps everything for the second attempt.
    EXPECT_TRUE(withDialog(
        [](QDialog& dialog) {
            // Differs from the stored "Banco Sakura" in letter case alone, so the later refusal
            // shows that names are compared without regard to case.
            type(dialog, "finance-field-name", "banco sakura");
            QComboBox* kind = child<QComboBox>(dialog, "account-kind");
            kind->setCurrentIndex(3);
            // Sent by hand because setCurrentIndex does not emit it. The combo box is looked up
            // again afterwards, since handling the choice can rebuild the content and replace the
            // widget.
            emit kind->activated(3);
            ASSERT_EQ(child<QComboBox>(dialog, "account-kind")->currentText(), "Cartão de crédito");
            // A lone minus sign can be typed, being the start of a negative amount, but it does
            // not pass validation.
            type(dialog, "finance-field-opening", "-");
            save(dialog);
            EXPECT_EQ(fieldError(dialog, "account-opening"), "Informe um valor inteiro em ienes.");
            type(dialog, "finance-field-opening", "-4a5.000");
            EXPECT_EQ(child<QLineEdit>(dialog, "finance-field-opening")->text(), "-45.000")
                << "letters dropped, the thousands point kept";
            pickDate(dialog, "account-opening-date", QDate(2025, 3, 1));
            EXPECT_TRUE(child<QPushButton>(dialog, "account-opening-date")->text().endsWith("01/03/2025"));
            save(dialog);
            EXPECT_EQ(errorLine(dialog), "Já existe uma conta ativa com esse nome neste modo.");
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(child<QLineEdit>(dialog, "finance-field-opening")->text(), "-45.000");
            type(dialog, "finance-field-name", "Rakuten Card");
            child<QCheckBox>(dialog, "account-shared")->setChecked(true);
            save(dialog);
        },
        [&] { return editAccount(context, std::nullopt); }));
    EXPECT_EQ(refreshes, 2);
    ASSERT_EQ(book.accounts().size(), 2u);
    const MoneyAccount* card = nullptr;
    for (const MoneyAccount& account : book.accounts()) {
        if (account.id != bank.id) card = &account;
    }
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->name, "Rakuten Card");
    EXPECT_EQ(card->kind, AccountKind::credit);
    // The point groups thousands, so "-45.000" is stored as -45,000 whole yen. With no movements
    // yet, the balance equals this opening value.
    EXPECT_EQ(card->opening, -45'000);
    EXPECT_EQ(card->openingDate, day(2025, 3, 1));
    EXPECT_TRUE(card->shared);
    EXPECT_EQ(book.balance(card->id), -45'000);
}

TEST_F(FinanceDialogsTest, EditingKeepsTheOpeningDataAndCanArchive) {
    MoneyAccount wallet;
    wallet.id = Ledger::newFinanceId("conta");
    wallet.name = "PayPay";
    wallet.kind = AccountKind::digital;
    wallet.openingDate = day(2025, 4, 1);
    wallet.opening = 12'000;
    // The editor has no step for these columns here. They are set so that the comparison of the
    // whole record at the end shows that editing carries untouched data through.
    wallet.csvColumns = {{"date", "取引日"}};
    ledger.saveAccount(wallet);
    reread();

    EXPECT_TRUE(withDialog(
        [](QDialog& dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "finance-dialog-title")->text(), "Editar conta");
            // findChild returns null for a missing widget, which is the expected result: an
            // existing account offers no controls for its kind or opening data, just a summary.
            EXPECT_EQ(dialog.findChild<QComboBox*>("account-kind"), nullptr) << "the kind is shown only";
            EXPECT_EQ(dialog.findChild<QWidget*>("account-opening"), nullptr);
            const QString summary = child<QLabel>(dialog, "account-opening-summary")->text();
            EXPECT_TRUE(summary.startsWith("Tipo: Carteira digital · PayPay e similares\nSaldo inicial")) << summary.toStdString();
            EXPECT_TRUE(summary.endsWith("01/04/2025")) << summary.toStdString();
            EXPECT_EQ(child<QLineEdit>(dialog, "finance-field-name")->text(), "PayPay");
            type(dialog, "finance-field-name", "PayPay loja");
            child<QCheckBox>(dialog, "account-archived")->setChecked(true);
            save(dialog);
        },
        [&] { return editAccount(context, wallet); }));
    ASSERT_EQ(book.accounts().size(), 1u);
    MoneyAccount expected = wallet;
    expected.name = "PayPay loja";
    expected.archived = true;
    EXPECT_EQ(book.accounts().front(), expected);
}

TEST_F(FinanceDialogsTest, SettlesAnOperationOnCreditThroughAPayingAccount) {
    // Of the three accounts, one can pay: the card and the archived account exist to be filtered
    // out of the chooser.
    const MoneyAccount bank = addAccount("Banco", AccountKind::bank);
    addAccount("Cartão", AccountKind::credit);
    addAccount("Antiga", AccountKind::bank, true);
    const Entry purchase = addEntry(30'000, true);
    MoneyMovement first;
    first.id = Ledger::newFinanceId("movimento");
    first.accountId = bank.id;
    first.entryId = purchase.id;
    // More than one instalment on purpose: 12,000 settles the first 10,000 and 2,000 of the
    // second. The second still has 8,000 open, which is the amount the dialog suggests.
    first.amount = 12'000;
    first.date = day(2026, 2, 1);
    ledger.saveMovement(first);
    reread();

    EXPECT_TRUE(withDialog(
        [&](QDialog& dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "finance-dialog-title")->text(), "Registrar pagamento");
            EXPECT_TRUE(child<QLabel>(dialog, "settle-summary")->text().startsWith("Compra de estoque\nTotal: "));
            EXPECT_EQ(child<QLineEdit>(dialog, "finance-field-amount")->text(), "8000")
                << "the open part of the second instalment";
            EXPECT_EQ(offered(dialog, "settle-account"), QStringList{"Banco"}) << "no card, no archived account";
            save(dialog);
            EXPECT_EQ(fieldError(dialog, "settle-account"), "Selecione uma conta.");
            // Read straight from the ledger, because the book would not show a stored movement
            // until the next refresh.
            EXPECT_EQ(ledger.readFinance().movements().size(), 1u);
            choose(dialog, "settle-account", "Banco");
            EXPECT_EQ(fieldError(dialog, "settle-account"), "") << "the flagged chooser is checked again";
            // One yen above what is owed: 30,000 less 12,000 leaves 18,000. The form accepts the
            // number, and the refusal appears on the dialog's error line instead of at the field.
            type(dialog, "finance-field-amount", "18001");
            save(dialog);
            EXPECT_EQ(errorLine(dialog),
                      "Confira a operação, o saldo a quitar e a conta de pagamento ou recebimento.");
            type(dialog, "finance-field-amount", "8000");
            // One day before the purchase of 10 January 2026, the nearest date that must be
            // refused.
            pickDate(dialog, "settle-date", QDate(2026, 1, 9));
            save(dialog);
            EXPECT_EQ(errorLine(dialog), "A quitação não pode ser anterior à data da operação. Confira as datas.");
            pickDate(dialog, "settle-date", QDate(2026, 3, 5));
            type(dialog, "finance-field-note", "  recibo 7 ");
            save(dialog);
        },
        [&] { return settleEntry(context, purchase); }));
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(book.movements().size(), 2u);
    // Finds the new movement by excluding the first one's id, so the test does not depend on the
    // order of the list.
    const MoneyMovement& second = book.movements().front().id == first.id ? book.movements().back()
                                                                         : book.movements().front();
    EXPECT_EQ(second.accountId, bank.id);
    EXPECT_EQ(second.entryId, purchase.id);
    EXPECT_EQ(second.amount, 8'000);
    EXPECT_EQ(second.date, day(2026, 3, 5));
    EXPECT_EQ(second.note, "recibo 7");
    EXPECT_FALSE(second.isIncome);
    // 30,000 less 12,000 and 8,000 leaves 10,000, the whole third instalment.
    EXPECT_EQ(book.remaining(purchase), 10'000);
}

TEST_F(FinanceDialogsTest, TransfersBetweenAccountsIncludingCards) {
    const MoneyAccount bank = addAccount("Banco", AccountKind::bank);
    const MoneyAccount card = addAccount("Cartão", AccountKind::credit);
    addAccount("Antiga", AccountKind::bank, true);

    // Closing without saving stores nothing and skips the refresh.
    EXPECT_FALSE(withDialog(
        [](QDialog& dialog) {
            type(dialog, "finance-field-amount", "500");
            child<QToolButton>(dialog, "finance-dialog-close")->click();
        },
        [&] { return transferBetweenAccounts(context); }));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(ledger.readFinance().movements().empty());

    EXPECT_TRUE(withDialog(
        [](QDialog& dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "finance-dialog-title")->text(), "Transferir entre contas");
            const QStringList both{"Banco", "Cartão"};
            EXPECT_EQ(offered(dialog, "transfer-source"), both);
            EXPECT_EQ(offered(dialog, "transfer-destination"), both);
            // Saving an untouched form flags all three fields at once, so validation does not stop
            // at the first error.
            save(dialog);
            EXPECT_EQ(fieldError(dialog, "transfer-source"), "Selecione uma conta.");
            EXPECT_EQ(fieldError(dialog, "transfer-destination"), "Selecione uma conta.");
            EXPECT_EQ(fieldError(dialog, "transfer-amount"), "Informe um valor inteiro em ienes.");
            choose(dialog, "transfer-source", "Banco");
            // Each field is valid by itself, but source and destination are the same account. That
            // is refused as a whole, on the error line.
            choose(dialog, "transfer-destination", "Banco");
            type(dialog, "finance-field-amount", "20000");
            save(dialog);
            EXPECT_EQ(errorLine(dialog), "Movimentação financeira inválida.");
            choose(dialog, "transfer-destination", "Cartão");
            EXPECT_EQ(child<AccountChooser>(dialog, "transfer-source")->comboBox()->currentText(), "Banco")
                << "choices survive the rebuild";
            save(dialog);
        },
        [&] { return transferBetweenAccounts(context); }));
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(book.movements().size(), 1u);
    EXPECT_EQ(book.movements().front().otherAccountId, card.id);
    // Both accounts opened at zero, so the transfer shows as equal and opposite balances: 20,000
    // leaves the bank and reaches the card.
    EXPECT_EQ(book.balance(bank.id), -20'000);
    EXPECT_EQ(book.balance(card.id), 20'000);
}

TEST_F(FinanceDialogsTest, LinksACashEntryToAnOfferedAccount) {
    const MoneyAccount bank = addAccount("Banco", AccountKind::bank);
    const MoneyAccount old = addAccount("Antiga", AccountKind::bank);
    addAccount("Cartão", AccountKind::credit);
    Entry entry = addEntry(4'800, false);
    // The link is made while the account is active, and the account is archived afterwards. This
    // gives an entry whose current account can no longer be chosen.
    ledger.assignEntryAccount(entry.id, old.id);
    MoneyAccount archived = old;
    archived.archived = true;
    ledger.saveAccount(archived);
    reread();
    // Fetched again so that the entry carries its link to the archived account. It is copied
    // because the save inside the dialog replaces the book.
    entry = *book.entry(entry.id);

    EXPECT_TRUE(withDialog(
        [](QDialog& dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "finance-dialog-title")->text(), "Vincular conta ao lançamento");
            EXPECT_TRUE(child<QLabel>(dialog, "assign-summary")->text().startsWith("Material de escritório · "));
            EXPECT_EQ(offered(dialog, "assign-account"), QStringList{"Banco"});
            // Index -1 means that nothing is selected. The dialog does not fall back to the one
            // account on offer, so saving requires an explicit choice.
            EXPECT_EQ(child<AccountChooser>(dialog, "assign-account")->comboBox()->currentIndex(), -1)
                << "the archived account of the entry is not offered";
            save(dialog);
            EXPECT_EQ(fieldError(dialog, "assign-account"), "Selecione uma conta.");
            choose(dialog, "assign-account", "Banco");
            save(dialog);
        },
        [&] { return assignEntryAccount(context, entry); }));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(book.entry(entry.id)->accountId, bank.id);
    EXPECT_EQ(book.movements().size(), 0u) << "a link makes no movement";
}

} // namespace
} // namespace app

namespace app {
namespace {

// Pastes each text into a new field and checks first what remains visible, then whether it
// validates. The limit counts digits, not characters: "10,000,000,000" has 14 characters but 11
// digits and is kept whole, while 14 plain digits lose the last one.
TEST(AmountFieldInput, PastesKeepEveryDigitUpToThirteen) {
    // There is no fixture here, so the application has to be created before the first widget.
    qtApp();
    AppLanguage::select("pt");
    // An empty error means that the text must pass validation. In the case with cents the text
    // stays visible as pasted and is rejected by validation, not silently turned into another
    // amount.
    struct Case {
        const char* name;
        bool allowSign;
        QString pasted;
        QString shown;
        QString error;
    };
    const std::vector<Case> cases = {
        {"separators are not characters", false, "10,000,000,000", "10,000,000,000", ""},
        {"thirteen digits with the yen sign", false, QString::fromUtf8("¥ 1,234,567,890,123"), "1,234,567,890,123", ""},
        {"a longer paste is cut", false, "12345678901234", "1234567890123", ""},
        {"a negative opening balance", true, "-999.999.999.999", "-999.999.999.999", ""},
        {"cents", true, "-1.500,00", "-1.500,00",
         "Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500)."},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure message, as all cases share the same assertions.
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* line = new QLineEdit;
        auto* field = new AmountField(line, "Valor", c.allowSign, &window);
        window.show();
        line->setFocus();
        QApplication::clipboard()->setText(c.pasted);
        // Goes through the clipboard because a paste inserts the text as one piece, unlike the
        // single key events used by the dialog tests.
        line->paste();
        EXPECT_EQ(line->text(), c.shown);
        EXPECT_EQ(field->validate(), c.error.isEmpty());
        // Read after validate(), the call that decides on the error.
        EXPECT_EQ(field->errorText(), c.error);
    }
}

} // namespace
} // namespace app
