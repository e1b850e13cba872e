/*
 * Exercises the inventory review and its stock losses through editFiscalInventory, working the
 * real widgets by object name. A loss is entered in a record dialog opened from the list, and the
 * test then continues on the list, where the review is confirmed and saved. The fixture's book
 * figures are passed to the edit calls and set the limit that a loss is measured against. Steps
 * are registered before the edit call that starts them, and results captured in the lambdas are
 * checked once it returns.
 */
#include "app/sections/ui/etax_inventory_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "section_dialog_fixture.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Holds the add-a-loss sequence and the book figures shared by the tests; parent and ids come from
// the base fixture.
class InventoryDialogTest : public SectionDialogFixture {
protected:
    // Adds one loss of quantity × 10,000 yen through the record dialog, then
    // runs after on the list.
    static void addLoss(QDialog& list, const char* quantity, std::function<void(QDialog&)> after) {
        // The callback is copied into the lambda because it runs later, after the record dialog
        // has been saved; list is held by reference and must stay alive until then.
        onNextDialog([quantity, after, &list](QDialog& record) {
            fill(record, "description", "Peças de reposição");
            fill(record, "cause", "Enchente, laudo 12");
            fill(record, "date", "2026-08-01");
            fill(record, "quantity", quantity);
            fill(record, "unit_cost", "10000");
            fill(record, "recoverable_value", "0");
            fill(record, "insurance", "0");
            auto* save = child<QPushButton>(record, "stock-loss-save");
            // Unticked, the save keeps the dialog and says why.
            save->click();
            EXPECT_TRUE(record.isVisible());
            // The expected text follows the current language, so the helper also serves the test
            // that loops over both.
            EXPECT_EQ(child<QLabel>(record, "stock-loss-error")->text().toStdString(),
                      AppLanguage::isJapanese() ? "上の確認欄にチェックしてください" : "Marque a confirmação acima");
            child<QCheckBox>(record, "stock-loss-confirmation")->setChecked(true);
            // With the box ticked the same click is accepted, and the caller's step is then
            // registered for the dialog that comes next.
            save->click();
            onNextDialog(after, &record);
        }, &list);
        // Comes last because it opens the record dialog that the step above is waiting for.
        child<QPushButton>(list, "inventory-add")->click();
    }

    // The closing stock of 100,000 is the limit the tests work around: 10 units at 10,000 use it
    // up exactly and are accepted, while 11 units come to 110,000 and are refused.
    const core::Json book = {{"opening_inventory", 50000}, {"closing_inventory", 100000}, {"other_revenue", 0}};
};

// Saves a loss equal to the whole closing stock, then reopens the result and saves it again
// without edits, expecting the same JSON.
TEST_F(InventoryDialogTest, ALossAddedIsSavedAndReopensUnchanged) {
    const core::Json given = {{"pensions", core::Json::array()}};
    onNextDialog([&](QDialog& list) {
        // Portuguese formatting groups thousands with a dot.
        EXPECT_EQ(child<QLabel>(list, "book-closing_inventory")->text(), "¥ 100.000");
        // Index 2 is the entry whose stored value is "fifo", as the saved review shows further
        // down.
        child<QComboBox>(list, "inventory-method")->setCurrentIndex(2);
        addLoss(list, "10", [](QDialog& again) {
            auto* save = child<QPushButton>(again, "inventory-save");
            // On the list the save button stays disabled until the confirmation is ticked, unlike
            // the record dialog, whose save can be clicked and answers with a message.
            EXPECT_FALSE(save->isEnabled());
            child<QCheckBox>(again, "inventory-confirmation")->setChecked(true);
            save->click();
        });
    });
    const std::optional<core::Json> saved = editFiscalInventory(parent.get(), given, book, ids);
    ASSERT_TRUE(saved);
    // The edit must work on a copy: the caller's JSON is unchanged even after a successful save.
    EXPECT_EQ(given, (core::Json{{"pensions", core::Json::array()}}));
    ASSERT_EQ((*saved)["inventory_disasters"].size(), 1u);
    EXPECT_EQ((*saved)["inventory_disasters"][0]["id"], "STOCK1780000000000000");
    EXPECT_EQ((*saved)["inventory_disasters"][0]["quantity"], 10);
    EXPECT_EQ((*saved)["inventory_review"]["method"], "fifo");
    // The user did not type this figure; it is carried over from the book into the saved review.
    EXPECT_EQ((*saved)["inventory_review"]["closing_inventory"], 100000);

    onNextDialog([](QDialog& list) {
        // Compares the stored code rather than the label, which would depend on the language.
        EXPECT_EQ(child<QComboBox>(list, "inventory-method")->currentData().toString(), "fifo");
        onNextDialog([&list](QDialog& record) {
            EXPECT_EQ(child<QLineEdit>(record, "description")->text(), "Peças de reposição");
            // A stored loss comes back without its confirmation, so it must be ticked again on
            // each edit.
            EXPECT_FALSE(child<QCheckBox>(record, "stock-loss-confirmation")->isChecked());
            child<QCheckBox>(record, "stock-loss-confirmation")->setChecked(true);
            child<QPushButton>(record, "stock-loss-save")->click();
            onNextDialog([](QDialog& again) {
                child<QCheckBox>(again, "inventory-confirmation")->setChecked(true);
                child<QPushButton>(again, "inventory-save")->click();
            }, &record);
        }, &list);
        child<QToolButton>(list, "inventory-edit-0")->click();
    });
    const std::optional<core::Json> reopened = editFiscalInventory(parent.get(), *saved, book, ids);
    ASSERT_TRUE(reopened);
    // Equal dumps show that the loss kept its id and that no value changed on the way through the
    // widgets.
    EXPECT_EQ(reopened->dump(), saved->dump());
}

// Enters 11 units at 10,000, which is 110,000 against a closing stock of 100,000. The record
// dialog accepts this; the refusal comes when the list is saved.
TEST_F(InventoryDialogTest, ALossBeyondTheClosingInventoryIsRefusedOnTheErrorLine) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&](QDialog& list) {
            addLoss(list, "11", [&](QDialog& again) {
                child<QCheckBox>(again, "inventory-confirmation")->setChecked(true);
                child<QPushButton>(again, "inventory-save")->click();
                auto* error = child<QLabel>(again, "inventory-error");
                // A hidden label counts as no message, so the comparison below fails if the text
                // is set but not shown.
                shown = error->isVisible() ? error->text() : QString();
                EXPECT_TRUE(again.isVisible());
                // The refused list is still open and has to be cancelled before
                // editFiscalInventory can return its empty result.
                child<QPushButton>(again, "inventory-cancel")->click();
            });
        });
        EXPECT_FALSE(editFiscalInventory(parent.get(), core::Json::object(), book, ids));
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja" ? "棚卸残高、損失と補償金の計上状況を確認してください。"
                                                                      : "Saldo de estoque insuficiente ou desconhecido.");
    }
}

// Toggles the insurance box in a new loss and watches the dependent field, then backs out of both
// dialogs without saving.
TEST_F(InventoryDialogTest, TheEntryReferenceShowsOnlyWhileTheIndemnityIsBooked) {
    onNextDialog([&](QDialog& list) {
        onNextDialog([&](QDialog& record) {
            auto* reference = child<QLineEdit>(record, "insurance_entry_id");
            // isVisibleTo asks whether the field would show if the record dialog were shown, so
            // the answer depends on the field's own state and not on whether the window is already
            // on screen.
            EXPECT_FALSE(reference->isVisibleTo(&record));
            child<QCheckBox>(record, "insurance-in-revenue")->setChecked(true);
            EXPECT_TRUE(reference->isVisibleTo(&record));
            // Guards against the box revealing too much: this other conditional field must stay
            // hidden.
            EXPECT_FALSE(child<QLineEdit>(record, "designation_reference")->isVisibleTo(&record));
            record.reject();
            // Rejecting the record brings the user back to the list, which needs its own reject to
            // end the edit.
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &list);
        child<QPushButton>(list, "inventory-add")->click();
    });
    EXPECT_FALSE(editFiscalInventory(parent.get(), core::Json::object(), book, ids));
}

} // namespace
} // namespace app
