/*
 * Works the modal entry editor as a person would and checks what it hands to its save callback.
 * The editor does not return until its dialog closes, so a test first queues its steps with
 * onDialog() and then calls the fixture's open(), which gives true after an accepted save and
 * false after a cancel. Steps and callback share the fixture's fields: `saved` collects the
 * entries handed over, `answers` holds the replies to give, and `duringSave` runs in the middle of
 * a save.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/books/ui/entry_edit_dialog.h"
#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace {

const std::string kBank = "conta-00000000000000000000000000000001.json";
const std::string kCard = "conta-00000000000000000000000000000002.json";

// The optional key ties an activity to a fiscal category. Choosing that category in the dialog
// selects the activity with it; an activity without a key has no such link.
app::Activity activity(const std::string& id, const std::string& name, bool income,
                       std::optional<std::string> key = std::nullopt) {
    app::Activity a;
    a.id = id;
    a.portuguese = name;
    a.isIncome = income;
    a.fiscalCategory = std::move(key);
    return a;
}

// A complete expense: its category, activity and account are all found in the fixture's lists. The
// time 14:25 lets a test see whether an edit loses the time of day. Repeated calls give equal
// records, so a test can compare with a fresh one.
app::Entry storedExpense() {
    app::Entry e;
    e.id = "lancamento-0123456789abcdef0123456789abcdef.json";
    e.description = "Conta de luz";
    e.amount = 8000;
    e.date = core::DateTime::local(2026, 3, 10, 14, 25);
    e.category = "水道光熱費";
    e.activityId = "nta-水道光熱費";
    e.accountId = kBank;
    return e;
}

// Runs act once a modal dialog other than `outer` is shown; the caller
// then opens it. A dialog the steps left open fails the test instead of
// hanging it.
void onDialog(std::function<void(QDialog&)> act, QDialog* outer = nullptr) {
    // The steps run after onDialog() has returned, so they are moved into the closure. A failed
    // ASSERT inside them just ends the steps; the check afterwards then rejects the dialog, so its
    // event loop can finish.
    onNextDialog([act = std::move(act)](QDialog& dialog) {
        act(dialog);
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.reject();
        }
    }, outer);
}

// Moves a closed list to an item with the arrow keys, as a person would.
void choose(QDialog& dialog, const char* name, const QString& text) {
    auto* box = child<QComboBox>(dialog, name);
    if (!box) return;
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus();
    // Goes one item per key press, so from item 0 to item 2 it presses Down twice and item 1 is
    // selected on the way. The dialog reacts to that item too.
    while (box->currentIndex() != target) {
        const int before = box->currentIndex();
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        // A key that does not move the selection would keep this loop running forever.
        ASSERT_NE(box->currentIndex(), before);
    }
}

void retype(QDialog& dialog, const char* name, const QString& text) {
    auto* field = child<QLineEdit>(dialog, name);
    if (!field) return;
    field->setFocus();
    field->selectAll();
    // Backspace removes the selected text before typing. Without it an empty `text` would leave
    // the old value in place, since keyClicks() then sends no keys.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The text an input method confirms at once.
void commit(QDialog& dialog, const char* name, const QString& text) {
    auto* field = child<QLineEdit>(dialog, name);
    if (!field) return;
    // An input method delivers its text in one event, past the key press handling that retype()
    // uses. The text goes in at the cursor, so callers empty the field first.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// The values of a list's items; "" for the item that stands for none.
QStringList items(QComboBox* box) {
    QStringList values;
    for (int i = 0; i < box->count(); ++i) values << box->itemData(i).toString();
    return values;
}

class EntryEditDialogTest : public ::testing::Test {
protected:
    void SetUp() override { app::AppLanguage::select("pt"); }

    // The first list of names is for customers, offered for income; the second, after the
    // callback, is for suppliers, offered for expenses.
    bool open(const app::Entry& entry, std::optional<app::EntryGap> gap = std::nullopt, bool commercial = true) {
        const bool result = app::editEntry(
            &parent, accounts, activities, commercial, {"Mercado Sato", "Sato Ltda", "Ikeda"}, entry, gap,
            [this](const app::Entry& edited, const std::function<void(const std::optional<std::string>&)>& answer) {
                // Recorded before the reply is chosen, so a refused save is counted in `saved` as
                // well.
                saved.push_back(edited);
                if (duringSave) duringSave();
                // An empty queue accepts the save; a queued text refuses it and is shown as the
                // error. With one text queued, the first save is refused and the second accepted.
                if (answers.empty()) return answer(std::nullopt);
                const auto given = answers.front();
                answers.erase(answers.begin());
                answer(given);
            },
            {"Tepco", "Tokyo Gas"});
        QCoreApplication::processEvents(); // the dialog's content goes on the next turn
        return result;
    }

    // Comes first because a QApplication must exist before the parent widget is constructed.
    QApplication& qt = qtApp();
    QWidget parent;
    std::vector<app::MoneyAccount> accounts = {app::accountOf(kBank, "Banco Azul", app::AccountKind::bank),
                                               app::accountOf(kCard, "Cartão Ouro", app::AccountKind::credit)};
    // Two expense activities with keys and one income activity without: a list filtered by type
    // holds two or one of them, plus the item for none.
    std::vector<app::Activity> activities = {activity("nta-水道光熱費", "Água e luz", false, "水道光熱費"),
                                             activity("nta-旅費交通費", "Viagens", false, "旅費交通費"),
                                             activity("local-aulas", "Aulas", true)};
    std::vector<app::Entry> saved;
    std::vector<std::optional<std::string>> answers;
    std::function<void()> duringSave;
};

TEST_F(EntryEditDialogTest, EditsOnCreditAndSaves) {
    bool disabledWhileSaving = false;
    onDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Editar lançamento");
        EXPECT_TRUE(child<QPushButton>(dialog, "edit-type-expense")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dialog, "edit-instalments")->text(), "1");
        EXPECT_FALSE(child<QCheckBox>(dialog, "edit-on-credit")->isChecked());
        EXPECT_FALSE(child<QLineEdit>(dialog, "edit-instalments")->isVisible());
        retype(dialog, "edit-description", "  Luz de marco ");
        // Emptied first, or the committed digits would be added to the old 8000. The full-width
        // digits must then appear as plain "9000".
        retype(dialog, "edit-amount", "");
        commit(dialog, "edit-amount", QStringLiteral("９０００")); // as a Japanese input method sends it
        EXPECT_EQ(child<QLineEdit>(dialog, "edit-amount")->text(), "9000");
        choose(dialog, "edit-account", "Cartão Ouro · Cartão de crédito");
        EXPECT_TRUE(child<QCheckBox>(dialog, "edit-on-credit")->isChecked()) << "a card is paid later";
        EXPECT_TRUE(child<QLineEdit>(dialog, "edit-instalments")->isVisible());
        retype(dialog, "edit-instalments", "3");

        // Queued before the click, because the picker is modal too and the click does not return
        // until it closes. Passing the editor as `outer` keeps these steps from running on the
        // editor, which is already visible.
        onDialog([](QDialog& picker) {
            auto* calendar = picker.findChild<QCalendarWidget*>("date-picker");
            ASSERT_NE(calendar, nullptr);
            EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
            calendar->setSelectedDate(QDate(2026, 4, 30));
            QTest::mouseClick(picker.findChild<QPushButton*>("date-picker-ok"), Qt::LeftButton);
        }, &dialog);
        QTest::mouseClick(child<QPushButton>(dialog, "edit-first-due"), Qt::LeftButton);

        auto* save = child<QPushButton>(dialog, "edit-save");
        // Runs inside the save callback, before the reply, which is the one moment when both
        // buttons must be disabled. The result goes to a variable outside the steps and is checked
        // after open().
        duringSave = [&] {
            disabledWhileSaving = !save->isEnabled() && !child<QPushButton>(dialog, "edit-cancel")->isEnabled();
        };
        QTest::mouseClick(save, Qt::LeftButton);
        // The function refers to `save` and `dialog`, which are gone once these steps end, so it
        // is cleared here.
        duringSave = nullptr;
    });
    EXPECT_TRUE(open(storedExpense()));
    EXPECT_TRUE(disabledWhileSaving);
    ASSERT_EQ(saved.size(), 1u);
    const app::Entry& e = saved.front();
    EXPECT_EQ(e.id, storedExpense().id);
    EXPECT_EQ(e.description, "Luz de marco");
    EXPECT_EQ(e.amount, 9000);
    EXPECT_EQ(e.accountId, kCard);
    EXPECT_FALSE(e.cashMovement);
    // Three instalments from a first due date of 30 April fall one month apart: 30 April, 30 May
    // and 30 June.
    EXPECT_EQ(e.dueDates, (std::vector<core::DateTime>{core::DateTime::local(2026, 4, 30),
                                                       core::DateTime::local(2026, 5, 30),
                                                       core::DateTime::local(2026, 6, 30)}));
    EXPECT_EQ(e.date, storedExpense().date) << "the operation date was not touched";
    EXPECT_EQ(e.category, "水道光熱費");
}

TEST_F(EntryEditDialogTest, RefusalsKeepTheDialogOpen) {
    // One refusal is queued for two valid saves, so the dialog has to survive the first and close
    // on the second.
    answers = {std::string("Lançamento excluído.")};
    onDialog([&](QDialog& dialog) {
        retype(dialog, "edit-amount", "");
        auto* save = child<QPushButton>(dialog, "edit-save");
        QTest::mouseClick(save, Qt::LeftButton);
        auto* amountError = child<QLabel>(dialog, "edit-amount-error");
        EXPECT_TRUE(amountError->isVisible());
        EXPECT_EQ(amountError->text(), "Informe um valor maior que zero.");
        EXPECT_TRUE(saved.empty()) << "an invalid field never reaches the store";

        retype(dialog, "edit-amount", "500");
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_EQ(saved.size(), 1u);
        auto* error = child<QLabel>(dialog, "edit-error");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), "Lançamento excluído.");
        EXPECT_EQ(child<QLineEdit>(dialog, "edit-amount")->text(), "500") << "the input stays";
        EXPECT_TRUE(save->isEnabled());

        // The queue is empty by now, so this save is accepted and closes the dialog. That makes
        // two entries in `saved`: the refused one and this one.
        QTest::mouseClick(save, Qt::LeftButton);
    });
    EXPECT_TRUE(open(storedExpense()));
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(EntryEditDialogTest, PointsOutTheMissingClassification) {
    app::Entry entry = storedExpense();
    // With category and activity both gone and the gap passed to open(), the error must be visible
    // as soon as the dialog is shown, before any attempt to save.
    entry.category.reset();
    entry.activityId.reset();
    onDialog([&](QDialog& dialog) {
        EXPECT_EQ(child<QLabel>(dialog, "edit-gap")->text(),
                  QString::fromStdString(app::entryGapText(app::EntryGap::classification)));
        auto* error = child<QLabel>(dialog, "edit-category-error");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), "Escolha a classificação fiscal.");
        auto* category = child<QComboBox>(dialog, "edit-category");
        // choose() searches by label, so the label is first looked up from the key. The test then
        // does not depend on how the category is worded.
        choose(dialog, "edit-category", category->itemText(category->findData(QStringLiteral("旅費交通費"))));
        EXPECT_FALSE(error->isVisible());
        // The key brings its own activity along.
        EXPECT_EQ(child<QComboBox>(dialog, "edit-activity")->currentData().toString(), "nta-旅費交通費");
        QTest::mouseClick(child<QPushButton>(dialog, "edit-cancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(open(entry, app::EntryGap::classification));
    EXPECT_TRUE(saved.empty());
}

TEST_F(EntryEditDialogTest, TypeSwitchesTheListsAndTheNames) {
    app::Entry entry = storedExpense();
    // Starts on the credit card, which income may not use, so the switch of type has an account to
    // drop.
    entry.accountId = kCard;
    entry.cashMovement = false;
    onDialog([&](QDialog& dialog) {
        auto* activity = child<QComboBox>(dialog, "edit-activity");
        EXPECT_EQ(activity->itemText(0), "Sem classificação");
        EXPECT_EQ(items(activity), (QStringList{"", "nta-水道光熱費", "nta-旅費交通費"}));
        QTest::mouseClick(child<QPushButton>(dialog, "edit-type-income"), Qt::LeftButton);
        EXPECT_TRUE(child<QPushButton>(dialog, "edit-type-income")->isChecked());
        EXPECT_FALSE(child<QPushButton>(dialog, "edit-type-expense")->isChecked());
        EXPECT_EQ(items(activity), (QStringList{"", "local-aulas"}));
        // The stored category belongs to expenses, so it falls back to the item for none. The same
        // happens to the account, and the saved entry has neither.
        EXPECT_EQ(child<QComboBox>(dialog, "edit-category")->currentIndex(), 0);
        auto* account = child<QComboBox>(dialog, "edit-account");
        EXPECT_EQ(items(account), (QStringList{"", QString::fromStdString(kBank)}));
        EXPECT_EQ(account->itemText(1), "Banco Azul · Banco / cartão de débito");
        EXPECT_EQ(child<QComboBox>(dialog, "edit-account")->currentIndex(), 0) << "no income on a credit card";

        auto* contact = child<QLineEdit>(dialog, "edit-contact");
        contact->setFocus();
        // Lower case "sato" finds "Mercado Sato" and "Sato Ltda" but not "Ikeda": the match
        // ignores case and may lie anywhere in the name.
        QTest::keyClicks(contact, "sato");
        QAbstractItemView* popup = nullptr;
        // The suggestions are a window of their own, so they are sought among the top-level
        // widgets. The visibility test skips a list that exists but is closed.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "suggestion-options" && widget->isVisible()) {
                popup = qobject_cast<QAbstractItemView*>(widget);
            }
        }
        ASSERT_NE(popup, nullptr) << "customer names are suggested for income";
        ASSERT_EQ(popup->model()->rowCount(), 2);
        const QModelIndex second = popup->model()->index(1, 0);
        EXPECT_EQ(second.data().toString(), "Sato Ltda");
        // Item views take mouse events on their viewport, and visualRect() is given in its
        // coordinates.
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(second).center());
        EXPECT_EQ(contact->text(), "Sato Ltda");

        QTest::mouseClick(child<QPushButton>(dialog, "edit-save"), Qt::LeftButton);
    });
    EXPECT_TRUE(open(entry));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.front().isIncome);
    EXPECT_EQ(saved.front().contact, "Sato Ltda");
    EXPECT_EQ(saved.front().category, std::nullopt);
    EXPECT_EQ(saved.front().accountId, std::nullopt);
}

TEST_F(EntryEditDialogTest, HouseholdEntryHasNoOfficialKey) {
    app::Entry entry = storedExpense();
    entry.usage = app::Usage::personal;
    onDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>("edit-category"), nullptr);
        EXPECT_EQ(child<QComboBox>(dialog, "edit-activity")->itemText(0), "Sem categoria");
        onDialog([](QDialog& picker) {
            // The stored day again: the stored moment stays.
            QTest::mouseClick(picker.findChild<QPushButton*>("date-picker-ok"), Qt::LeftButton);
        }, &dialog);
        QTest::mouseClick(child<QPushButton>(dialog, "edit-date"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "edit-save"), Qt::LeftButton);
    });
    EXPECT_TRUE(open(entry, std::nullopt, false));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().date, entry.date);
    // Accepting the same day must not reset the time: the minute stays 25 from the stored 14:25.
    EXPECT_EQ(saved.front().date.minute(), 25);
    // The dialog has no field for the key here, yet the stored key must come through the save
    // unchanged.
    EXPECT_EQ(saved.front().category, "水道光熱費");
    EXPECT_EQ(saved.front().usage, app::Usage::personal);
}

} // namespace

namespace {

// Returns null when no list is open. rows() turns that into an empty list, so a comparison fails
// with a readable message instead of a crash.
QAbstractItemView* shownSuggestions() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "suggestion-options" && widget->isVisible()) {
            return qobject_cast<QAbstractItemView*>(widget);
        }
    }
    return nullptr;
}

// Reads the text shown in the first column, whereas items() reads the data behind the items of a
// combo box.
QStringList rows(QAbstractItemView* view) {
    QStringList names;
    for (int row = 0; view && row < view->model()->rowCount(); ++row) {
        names << view->model()->index(row, 0).data().toString();
    }
    return names;
}

TEST_F(EntryEditDialogTest, PastedAmountsAreFilteredAndCut) {
    struct Case {
        const char* name;
        QString pasted;
        QString shown;
        QString error;
    };
    // Separators stay as pasted, the yen sign is dropped and full-width characters become plain
    // ones. The thirteenth digit is cut off. The decimal part stays in the field, so that the
    // error on saving can refer to it.
    const std::vector<Case> cases = {
        {"thousands point", "1.200", "1.200", ""},
        {"yen sign", QString::fromUtf8("¥1200"), "1200", ""},
        {"full-width with comma", QString::fromUtf8("１，２００"), "1,200", ""},
        {"thirteen digits cut to twelve", "1234567890123", "123456789012", ""},
        {"a decimal part", "1.200,50", "1.200,50",
         "Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500)."},
    };
    onDialog([&](QDialog& dialog) {
        auto* amount = child<QLineEdit>(dialog, "edit-amount");
        auto* error = child<QLabel>(dialog, "edit-amount-error");
        // An empty description makes the dialog refuse each save, so it stays open for the next
        // case while the amount is still checked.
        retype(dialog, "edit-description", "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            amount->setFocus();
            amount->selectAll();
            QApplication::clipboard()->setText(c.pasted);
            amount->paste();
            EXPECT_EQ(amount->text(), c.shown);
            QTest::mouseClick(child<QPushButton>(dialog, "edit-save"), Qt::LeftButton); // refused: no description
            // A hidden label may still hold the text of an earlier error, so its text counts only
            // while it is visible. A null QString equals the empty one in the table.
            EXPECT_EQ(error->isVisible() ? error->text() : QString(), c.error);
        }
        dialog.reject();
    });
    EXPECT_FALSE(open(storedExpense()));
    EXPECT_TRUE(saved.empty());
}

TEST_F(EntryEditDialogTest, AnEmptyNameFieldOffersEveryNameOfTheType) {
    onDialog([&](QDialog& dialog) {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << "focus changes need the active window";
        auto* contact = child<QLineEdit>(dialog, "edit-contact");
        retype(dialog, "edit-contact", "");
        // retype() leaves the focus in the name field. The focus goes elsewhere and back because
        // the list is expected when the empty field gains it.
        child<QLineEdit>(dialog, "edit-description")->setFocus();
        contact->setFocus();
        EXPECT_EQ(rows(shownSuggestions()), (QStringList{"Tepco", "Tokyo Gas"})) << "suppliers for an expense";
        QTest::mouseClick(child<QPushButton>(dialog, "edit-type-income"), Qt::LeftButton);
        contact->setFocus();
        EXPECT_EQ(rows(shownSuggestions()), (QStringList{"Mercado Sato", "Sato Ltda", "Ikeda"}))
            << "the list follows the type at once";
        dialog.reject();
    });
    EXPECT_FALSE(open(storedExpense()));
}

TEST_F(EntryEditDialogTest, LongChoiceLabelsAreKeptWhole) {
    const std::string longName(80, 'B');
    // Changed before open(), which passes the accounts to the dialog.
    accounts.front().name = longName;
    onDialog([&](QDialog& dialog) {
        auto* account = child<QComboBox>(dialog, "edit-account");
        const int bank = account->findData(QString::fromStdString(kBank));
        ASSERT_GE(bank, 0);
        EXPECT_EQ(account->itemText(bank), QString::fromStdString(longName + " · Banco / cartão de débito"));
        // The tooltip repeats the full label, so the name can still be read where the box is too
        // narrow to show it.
        EXPECT_EQ(account->itemData(bank, Qt::ToolTipRole).toString(), account->itemText(bank));
        EXPECT_LE(dialog.width(), 900) << "a long label does not widen the dialog";
        dialog.reject();
    });
    EXPECT_FALSE(open(storedExpense()));
}

} // namespace
