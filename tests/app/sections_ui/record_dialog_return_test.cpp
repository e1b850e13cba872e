// Return in a record dialog does what its save button does: it runs the save
// and its checks. An unticked confirmation is said above the buttons, never
// a press that seems to do nothing; a ticked one saves the record.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "app/sections/ui/etax_extended_dialog.h"
#include "app/sections/ui/etax_inherited_annuity_dialog.h"
#include "app/sections/ui/etax_inventory_dialog.h"
#include "app/sections/ui/etax_salary_adjustment_dialog.h"
#include "app/sections/ui/etax_white_carry_dialog.h"
#include "section_dialog_fixture.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Adds nothing of its own: the parent window and the id clock used below come from the shared
// fixture.
class RecordDialogReturnTest : public SectionDialogFixture {};

// One row of the table that lets a single test body cover dialogs of different sections. The
// strings are the object names of widgets, so renaming a widget in a dialog means changing its row
// here.
struct RecordCase {
    const char* name;
    // Opens the record dialog's section; the list's add button, or none
    // when the section is the record dialog itself.
    std::function<void(QWidget*, RecordIdClock&)> open;
    // Null makes the test treat the first window as the record itself and expect no list before or
    // after it.
    const char* add;
    const char* confirmation;
    const char* error;
};

// Presses Return in the dialog's last text field that is shown.
void pressReturn(QDialog& dialog) {
    // Each match replaces the one before, so the last usable field wins. Hidden, disabled and
    // read-only fields are passed over, since a user could not be typing in them.
    QLineEdit* field = nullptr;
    for (QLineEdit* candidate : dialog.findChildren<QLineEdit*>()) {
        if (candidate->isVisibleTo(&dialog) && candidate->isEnabled() && !candidate->isReadOnly()) field = candidate;
    }
    // Ends this helper alone when no field is found. The caller carries on, and its own checks
    // then fail because no save has run.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
}

// Built before main starts, which works because the rows hold just literals and lambdas: no widget
// is created until a test calls open. The two extended sections share their widget names because
// the same editor shows both.
const RecordCase kRecords[] = {
    {"white carry loss", [](QWidget* p, RecordIdClock& ids) { editWhiteCarry(p, core::Json::object(), ids); },
     "white-carry-add", "white-loss-confirmation", "white-loss-error"},
    {"pension", [](QWidget* p, RecordIdClock& ids) { editExtendedFiscal(p, "pensions", core::Json::object(), "1950-04-01", ids); },
     "extended-add", "extended-record-confirmation", "extended-record-error"},
    {"self-medication purchase",
     [](QWidget* p, RecordIdClock& ids) { editExtendedFiscal(p, "self_medication", core::Json::object(), "", ids); },
     "extended-add", "extended-record-confirmation", "extended-record-error"},
    {"salary adjustment person", [](QWidget* p, RecordIdClock& ids) { editSalaryAdjustment(p, core::Json::object(), ids); },
     "salary-adjustment-add", "adjustment-person-confirmation", "adjustment-person-error"},
    {"stock loss",
     [](QWidget* p, RecordIdClock& ids) {
         editFiscalInventory(p, core::Json::object(),
                             core::Json{{"opening_inventory", 0}, {"closing_inventory", 0}, {"other_revenue", 0}}, ids);
     },
     "inventory-add", "stock-loss-confirmation", "stock-loss-error"},
    {"inherited annuity", [](QWidget* p, RecordIdClock& ids) { editInheritedAnnuity(p, nullptr, ids); }, nullptr,
     "annuity-confirmation", "annuity-error"},
};

// Opens every record of the table in both languages. The records are left as they open, mostly
// unfilled, and the confirmation text is still the one expected, so a missing tick has to be
// reported ahead of any complaint about the fields.
TEST_F(RecordDialogReturnTest, ReturnWithTheConfirmationUntickedSaysSoAboveTheButtons) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const std::string expected =
            std::string(language) == "pt" ? "Marque a confirmação acima" : "上の確認欄にチェックしてください";
        for (const RecordCase& c : kRecords) {
            SCOPED_TRACE(std::string(c.name) + " " + language);
            // The checks sit in a handler that would be skipped in silence if the record did not
            // open. This flag turns that into a failure, and it is reset for each case.
            bool met = false;
            // Kept as a named function so that the same checks serve a record reached through a
            // list and one that opens directly.
            const std::function<void(QDialog&)> onRecord = [&](QDialog& record) {
                met = true;
                auto* box = child<QCheckBox>(record, c.confirmation);
                ASSERT_NE(box, nullptr);
                EXPECT_FALSE(box->isChecked());
                // Two wrong outcomes are told apart afterwards: a Return that closes the window
                // fails the visibility check, and one that does nothing leaves the error label
                // hidden.
                pressReturn(record);
                EXPECT_TRUE(record.isVisible()) << "nothing was saved";
                auto* error = child<QLabel>(record, c.error);
                ASSERT_NE(error, nullptr);
                EXPECT_TRUE(error->isVisibleTo(&record));
                EXPECT_EQ(error->text().toStdString(), expected);
                // The record stays open after the refusal, and open would not return until it is
                // closed.
                record.reject();
            };
            if (c.add) {
                onNextDialog([&](QDialog& list) {
                    onNextDialog([&](QDialog& record) {
                        onRecord(record);
                        // Rejecting the record brings the list back, so this path has one more
                        // window to close than the direct one.
                        onNextDialog([](QDialog& again) { again.reject(); }, &record);
                    }, &list);
                    child<QPushButton>(list, c.add)->click();
                });
            } else {
                onNextDialog(onRecord);
            }
            c.open(parent.get(), ids);
            EXPECT_TRUE(met);
        }
    }
}

// With the box ticked, Return in the field typed last saves the record into
// the list, as the save button does.
TEST_F(RecordDialogReturnTest, ReturnWithTheConfirmationTickedSavesTheRecord) {
    // Like the table above, but open hands back the saved object, and each case also knows how to
    // fill its record and how to finish the list.
    struct Filled {
        const char* name;
        std::function<std::optional<core::Json>(QWidget*, RecordIdClock&)> open;
        const char* add;
        std::function<void(QDialog&)> fillRecord;
        const char* confirmation;
        const char* listSave;
        // Null when the list can be saved without a confirmation of its own, as with the carried
        // losses. The pension list has one besides the box in its record.
        const char* listConfirmation;
        // The key of the saved object that holds the array of records.
        const char* savedKey;
    };
    const Filled cases[] = {
        {"white carry loss",
         [](QWidget* p, RecordIdClock& ids) { return editWhiteCarry(p, core::Json::object(), ids); }, "white-carry-add",
         [](QDialog& record) {
             child<QComboBox>(record, "loss-year")->setCurrentIndex(1);
             fill(record, "original_loss", "500000");
             fill(record, "previously_used", "0");
         },
         "white-loss-confirmation", "white-carry-save", nullptr, "carryforward"},
        {"pension",
         [](QWidget* p, RecordIdClock& ids) {
             return editExtendedFiscal(p, "pensions", core::Json::object(), "1950-04-01", ids);
         },
         "extended-add",
         [](QDialog& record) {
             child<QComboBox>(record, "pension-kind")->setCurrentIndex(0);
             fill(record, "payer", "Nenkin Kikou");
             fill(record, "address", "Tóquio");
             fill(record, "gross", "1200000");
             fill(record, "tax", "0");
             fill(record, "social", "50000");
         },
         "extended-record-confirmation", "extended-save", "extended-confirmation", "pensions"},
    };
    for (const Filled& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        onNextDialog([&](QDialog& list) {
            onNextDialog([&](QDialog& record) {
                c.fillRecord(record);
                child<QCheckBox>(record, c.confirmation)->setChecked(true);
                // The list comes back once the record is taken.
                onNextDialog([&](QDialog& again) {
                    closed = true;
                    if (c.listConfirmation) child<QCheckBox>(again, c.listConfirmation)->setChecked(true);
                    child<QPushButton>(again, c.listSave)->click();
                }, &record);
                // Return goes to the last usable field, without any click on the save button, so
                // the record can only be stored through the key.
                pressReturn(record);
                // If Return did not save, the failure is noted and the record closed by hand, so
                // that the test ends with a message instead of waiting forever on an open window.
                if (record.isVisible()) {
                    ADD_FAILURE() << "Return left the record dialog open";
                    record.reject();
                }
            }, &list);
            child<QPushButton>(list, c.add)->click();
        });
        const std::optional<core::Json> saved = c.open(parent.get(), ids);
        EXPECT_TRUE(closed);
        // Stops the test before the empty result is read in the next line.
        ASSERT_TRUE(saved);
        // Exactly one record is expected: zero would mean that Return saved nothing, and two that
        // a single press ran the save twice. The saved object is printed on failure to show which.
        EXPECT_EQ((*saved)[c.savedKey].size(), 1u) << saved->dump();
    }
}

} // namespace
} // namespace app
