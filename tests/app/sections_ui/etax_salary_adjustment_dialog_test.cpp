/*
 * Drives the salary adjustment windows the way a user would and checks both the JSON that comes
 * back and the refusals shown on the way. The edit call returns its result once the windows are
 * closed, so a test registers its handlers first and makes the call last. The handlers nest in the
 * order the windows appear: the list, a person's record, then the list again. Locals captured by
 * reference are still alive because the handlers run inside that call. Each chain must end in an
 * accepted save or a reject, or the call would keep waiting.
 */
#include "app/sections/ui/etax_salary_adjustment_dialog.h"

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

class SalaryAdjustmentDialogTest : public SectionDialogFixture {
protected:
    // Fills a record that the person dialog accepts: with income 0 and the special disability
    // ticked, the spouse meets the conditions, so a later refusal can come from the list alone.
    // Relation index 1 is the spouse entry, and the index depends on the order of the combo box.
    // The confirmation has to be ticked before the save click, since an unticked one keeps the
    // record open.
    static void fillSpouse(QDialog& record, const char* name) {
        fill(record, "name", name);
        fill(record, "birth", "1985-01-02");
        fill(record, "income", "0");
        child<QComboBox>(record, "adjustment-relation")->setCurrentIndex(1);
        child<QCheckBox>(record, "special-disability")->setChecked(true);
        child<QCheckBox>(record, "adjustment-person-confirmation")->setChecked(true);
        child<QPushButton>(record, "adjustment-person-save")->click();
    }

};

TEST_F(SalaryAdjustmentDialogTest, APersonAbroadIsSavedAndReopensUnchanged) {
    onNextDialog([&](QDialog& list) {
        // Registered before the add button is clicked, because that click brings up the record
        // this handler is meant for. The last argument passes the window already open, here the
        // list.
        onNextDialog([&](QDialog& record) {
            fill(record, "name", "Ana");
            fill(record, "birth", "2016-05-01");
            fill(record, "income", "0");
            auto* country = child<QLineEdit>(record, "country");
            // isVisibleTo asks whether the field would show inside the record, whatever the state
            // of the window itself. The country is hidden while the person is resident and appears
            // when that box is cleared.
            EXPECT_FALSE(country->isVisibleTo(&record));
            child<QCheckBox>(record, "resident")->setChecked(false);
            EXPECT_TRUE(country->isVisibleTo(&record));
            fill(record, "country", "Brasil");
            fill(record, "remittance_yen", "400000");
            auto* paper = child<QCheckBox>(record, "paper-presentation");
            // The tick is set while the box is still shown and then hidden by the next one. The
            // saved person must hold false for it, so a tick left in a hidden box does not reach
            // the JSON.
            paper->setChecked(true);
            child<QCheckBox>(record, "already-presented")->setChecked(true);
            EXPECT_FALSE(paper->isVisibleTo(&record));
            child<QCheckBox>(record, "adjustment-person-confirmation")->setChecked(true);
            child<QPushButton>(record, "adjustment-person-save")->click();
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "salary-adjustment-save")->click(); }, &record);
        }, &list);
        child<QPushButton>(list, "salary-adjustment-add")->click();
    });
    const std::optional<core::Json> saved = editSalaryAdjustment(parent.get(), core::Json::object(), ids);
    ASSERT_TRUE(saved);
    const core::Json& person = (*saved)["salary_adjustment"]["persons"][0];
    EXPECT_EQ(person["id"], "ADJ1780000000000000");
    // The text "400000" typed in the field is stored as a number, not as a string.
    EXPECT_EQ(person["remittance_yen"], 400000);
    EXPECT_EQ(person["already_employer_presented"], true);
    EXPECT_EQ(person["paper_presentation_confirmed"], false);

    onNextDialog([](QDialog& list) {
        onNextDialog([&list](QDialog& record) {
            EXPECT_EQ(child<QLineEdit>(record, "country")->text(), "Brasil");
            EXPECT_FALSE(child<QCheckBox>(record, "resident")->isChecked());
            // Ticked again before saving the edit, so the step works whether or not the record
            // reopens with the box set.
            child<QCheckBox>(record, "adjustment-person-confirmation")->setChecked(true);
            child<QPushButton>(record, "adjustment-person-save")->click();
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "salary-adjustment-save")->click(); }, &record);
        }, &list);
        child<QToolButton>(list, "salary-adjustment-edit-0")->click();
    });
    const std::optional<core::Json> reopened = editSalaryAdjustment(parent.get(), *saved, ids);
    ASSERT_TRUE(reopened);
    // Comparing the full text of both objects catches a field that the edit lost, changed or
    // stored as another type, beyond the few checked one by one above.
    EXPECT_EQ(reopened->dump(), saved->dump());
}

// Both spouses pass their own record dialog; the repeat is found when the list is saved. That
// takes five windows in a row: list, first record, list, second record, list.
TEST_F(SalaryAdjustmentDialogTest, ASecondSpouseIsRefusedBeforeTheListCloses) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&](QDialog& list) {
            onNextDialog([&](QDialog& first) {
                fillSpouse(first, "Bia");
                onNextDialog([&](QDialog& again) {
                    onNextDialog([&](QDialog& second) {
                        fillSpouse(second, "Cida");
                        onNextDialog([&](QDialog& last) {
                            child<QPushButton>(last, "salary-adjustment-save")->click();
                            auto* error = child<QLabel>(last, "salary-adjustment-error");
                            // A hidden label counts as no message, so a text that was set but not
                            // shown fails the comparison below.
                            shown = error->isVisible() ? error->text() : QString();
                            // The refused save leaves the list open, so the test closes it itself,
                            // and the call then returns no value.
                            last.reject();
                        }, &second);
                    }, &again);
                    child<QPushButton>(again, "salary-adjustment-add")->click();
                }, &first);
            }, &list);
            child<QPushButton>(list, "salary-adjustment-add")->click();
        });
        EXPECT_FALSE(editSalaryAdjustment(parent.get(), core::Json::object(), ids));
        // The two languages differ in detail: Portuguese names the repeated spouse, while Japanese
        // asks for relation, age, income and disability class to be checked.
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja" ? "続柄・年齢・所得・障害区分を確認してください。"
                                                                      : "Cônjuge informado mais de uma vez no ajuste salarial.");
    }
}

// Caio, born in 2003, has income 0 and no special disability ticked, and the relation is left as
// the dialog opens. Ana in the first test is accepted with the same relation and income but was
// born in 2016, so age is what separates the two. The confirmation is ticked so that its own
// message cannot stand in for this one.
TEST_F(SalaryAdjustmentDialogTest, APersonWhoDoesNotQualifyIsRefusedInTheirDialog) {
    QString shown;
    onNextDialog([&](QDialog& list) {
        onNextDialog([&](QDialog& record) {
            fill(record, "name", "Caio");
            fill(record, "birth", "2003-06-01");
            fill(record, "income", "0");
            child<QCheckBox>(record, "adjustment-person-confirmation")->setChecked(true);
            child<QPushButton>(record, "adjustment-person-save")->click();
            auto* error = child<QLabel>(record, "adjustment-person-error");
            shown = error->isVisible() ? error->text() : QString();
            record.reject();
            // Rejecting the record leads back to the list, which has to be rejected as well before
            // the edit call can return.
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &list);
        child<QPushButton>(list, "salary-adjustment-add")->click();
    });
    EXPECT_FALSE(editSalaryAdjustment(parent.get(), core::Json::object(), ids));
    EXPECT_EQ(shown.toStdString(),
              "O familiar não atende às condições do ajuste: confira a renda, a idade e a deficiência especial.");
}

} // namespace
} // namespace app
