/*
 * Drives the dialogs behind editExtendedFiscal as a user would, finding widgets by object name,
 * typing, clicking, and then checking the returned JSON. A dialog step is registered with
 * onNextDialog before the edit call or click that opens its dialog, so the lambdas read outside in
 * while the edit call at the bottom starts them. Strings captured inside the dialogs are compared
 * after the edit call returns. A save yields a JSON value, while a cancel or reject yields an
 * empty optional. The inherited rows take another route, through an editor callback that the test
 * replaces with a fake.
 */
#include "app/sections/ui/etax_extended_dialog.h"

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
#include "app/sections/section_frame.h"
#include "section_dialog_fixture.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Adds two static helpers to the shared fixture; parent and ids, used in the tests below, are
// inherited.
class ExtendedDialogTest : public SectionDialogFixture {
protected:
    // Fills the pension dialog with a pension of kindIndex withholding tax.
    static void fillPension(QDialog& record, int kindIndex, const char* tax) {
        // Selecting by position keeps the helper independent of the interface language, which the
        // refusal test switches between Portuguese and Japanese.
        child<QComboBox>(record, "pension-kind")->setCurrentIndex(kindIndex);
        fill(record, "payer", "Nenkin Kikou");
        fill(record, "address", "Tóquio");
        // Amounts are typed as text but come out of the save as numbers: "50000" in the social
        // field is later compared with the integer 50000.
        fill(record, "gross", "1200000");
        fill(record, "tax", tax);
        fill(record, "social", "50000");
        // The tick has to come before the save click, since the helper clicks save once and its
        // callers go straight on to the list step.
        child<QCheckBox>(record, "extended-record-confirmation")->setChecked(true);
        child<QPushButton>(record, "extended-record-save")->click();
    }

    // Returns an empty string while the label is hidden, so text left in a hidden label is not
    // taken for a message the user can see.
    static QString errorOf(QDialog& list) {
        auto* error = child<QLabel>(list, "extended-error");
        return error->isVisible() ? error->text() : QString();
    }

};

// Two rounds: the first adds a pension to a section without any, the second feeds that result back
// in, saves it without edits and expects identical JSON.
TEST_F(ExtendedDialogTest, APensionAddedIsSavedAndReopensUnchanged) {
    // An unrelated key goes in so that the test can check it survives an edit of the pensions.
    const core::Json given = {{"carryforward", core::Json::array()}};
    QString unconfirmed;
    onNextDialog([&](QDialog& list) {
        // The inherited annuity dialog is there by default.
        EXPECT_NE(list.findChild<QPushButton*>("extended-add-inherited"), nullptr);
        // Runs on the record dialog that the "extended-add" click below opens. The step for the
        // list is registered from inside it, after the record has been saved.
        onNextDialog([&](QDialog& record) {
            fillPension(record, 0, "0");
            onNextDialog([&](QDialog& again) {
                // The box does not disable the save: an unticked box is refused in words.
                child<QPushButton>(again, "extended-save")->click();
                unconfirmed = errorOf(again);
                child<QCheckBox>(again, "extended-confirmation")->setChecked(true);
                child<QPushButton>(again, "extended-save")->click();
            }, &record);
        }, &list);
        child<QPushButton>(list, "extended-add")->click();
    });
    // Starts the chain registered above and returns once the list has been saved, so unconfirmed
    // is filled in by the time it is compared.
    const std::optional<core::Json> saved = editExtendedFiscal(parent.get(), "pensions", given, "1950-04-01", ids);
    // Stops the test here on an empty result, because the lines below dereference the optional.
    ASSERT_TRUE(saved);
    EXPECT_EQ(unconfirmed.toStdString(), "Confira os comprovantes antes de concluir.");
    ASSERT_EQ((*saved)["pensions"].size(), 1u);
    // An exact id can be expected because the fixture's ids source gives a repeatable number, to
    // which the dialog adds the EXT prefix.
    EXPECT_EQ((*saved)["pensions"][0]["id"], "EXT1780000000000000");
    EXPECT_EQ((*saved)["pensions"][0]["social"], 50000);
    EXPECT_TRUE(saved->contains("carryforward"));

    onNextDialog([](QDialog& list) {
        onNextDialog([&list](QDialog& record) {
            EXPECT_EQ(child<QLineEdit>(record, "payer")->text(), "Nenkin Kikou");
            // The record is confirmed again before saving, although its fields are left as they
            // were loaded.
            child<QCheckBox>(record, "extended-record-confirmation")->setChecked(true);
            child<QPushButton>(record, "extended-record-save")->click();
            onNextDialog([](QDialog& again) {
                child<QCheckBox>(again, "extended-confirmation")->setChecked(true);
                child<QPushButton>(again, "extended-save")->click();
            }, &record);
        }, &list);
        // The number in the button name is the row index, so this opens the one pension saved in
        // the first round.
        child<QToolButton>(list, "extended-edit-0")->click();
    });
    const std::optional<core::Json> reopened = editExtendedFiscal(parent.get(), "pensions", *saved, "1950-04-01", ids);
    ASSERT_TRUE(reopened);
    // Comparing the dumps covers the whole document at once: the id must be kept rather than drawn
    // anew, and no field may be added, lost or changed in type.
    EXPECT_EQ(reopened->dump(), saved->dump());
}

// Runs the same refused pension in both languages and checks the message, that the dialog stays
// open, and that cancelling returns nothing.
TEST_F(ExtendedDialogTest, ACalculatorRefusalShowsOnTheErrorLineAndNothingIsSaved) {
    for (const char* language : {"pt", "ja"}) {
        // Chosen before the dialogs are built, so that their texts come up in this language.
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&](QDialog& list) {
            onNextDialog([&](QDialog& record) {
                // Kind index 2 with a tax of 1 passes the record dialog but is refused when the
                // list is saved; the first test's index 0 with a tax of 0 goes through.
                fillPension(record, 2, "1");
                onNextDialog([&](QDialog& again) {
                    child<QCheckBox>(again, "extended-confirmation")->setChecked(true);
                    child<QPushButton>(again, "extended-save")->click();
                    // Read right after the click and before the cancel, while the label is still
                    // on screen.
                    shown = errorOf(again);
                    EXPECT_TRUE(again.isVisible());
                    // A refused save leaves the list open, so it has to be closed here for
                    // editExtendedFiscal to return.
                    child<QPushButton>(again, "extended-cancel")->click();
                }, &record);
            }, &list);
            child<QPushButton>(list, "extended-add")->click();
        });
        EXPECT_FALSE(editExtendedFiscal(parent.get(), "pensions", core::Json::object(), "1950-04-01", ids));
        // Portuguese names the exact cause, whereas Japanese shows a general request to check the
        // input and the certificates.
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja" ? "入力内容と証明書を確認してください。"
                                                                      : "Confirme a pensão isenta de sobrevivência/incapacidade.");
    }
}

// Saves three times on the way to success: without an issuer, with an issuer but no purchase, and
// with both.
TEST_F(ExtendedDialogTest, SelfMedicationNeedsItsIssuerAndAPurchase) {
    QString issuerProblem;
    QString noPurchase;
    onNextDialog([&](QDialog& list) {
        // Ticked first, so that the two refusals are about the issuer and the purchase and not
        // about the confirmation.
        child<QCheckBox>(list, "extended-confirmation")->setChecked(true);
        child<QPushButton>(list, "extended-save")->click();
        // A missing issuer is reported on the field's own label, unlike the missing purchase,
        // which goes to the general error line.
        auto* problem = child<QLabel>(list, "health-action-issuer-problem");
        issuerProblem = problem->isVisible() ? problem->text() : QString();
        fill(list, "health-action-issuer", "Clínica Sakura");
        child<QPushButton>(list, "extended-save")->click();
        noPurchase = errorOf(list);
        onNextDialog([&](QDialog& record) {
            fill(record, "date", "2026-03-10");
            fill(record, "provider", "Farmácia Sakura");
            fill(record, "product", "Analgésico");
            fill(record, "paid", "30000");
            fill(record, "compensated", "0");
            child<QCheckBox>(record, "extended-record-confirmation")->setChecked(true);
            child<QPushButton>(record, "extended-record-save")->click();
            // Just the save is clicked here: the tick and the issuer entered before the record was
            // opened must still hold when the list is back.
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "extended-save")->click(); }, &record);
        }, &list);
        child<QPushButton>(list, "extended-add")->click();
    });
    const std::optional<core::Json> saved =
        editExtendedFiscal(parent.get(), "self_medication", core::Json::object(), "", ids);
    EXPECT_EQ(issuerProblem.toStdString(), "Preencha este campo");
    EXPECT_EQ(noPurchase.toStdString(), "Adicione ao menos uma compra elegível antes de escolher a automedicação.");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["self_medication"]["health_action_issuer"], "Clínica Sakura");
    // The test never touches this choice, so the value is what the dialog saves by default.
    EXPECT_EQ((*saved)["self_medication"]["health_action_kind"], "employer_check");
    EXPECT_EQ((*saved)["self_medication"]["receipts"][0]["product"], "Analgésico");
}

// Checks that both editing and adding an inherited annuity call the supplied editor, and that
// rejecting the list afterwards discards what the editor returned.
TEST_F(ExtendedDialogTest, InheritedRowsGoToTheirOwnDialog) {
    const core::Json inherited = {{"id", "ANN1"}, {"kind", "inherited"}, {"payer", "Seguradora"}};
    std::vector<std::string> opened;
    // Stands in for the real annuity dialog. It gets a null record for an addition and a pointer
    // to the existing one for an edit, and logs which of the two happened.
    InheritedAnnuityEditor editor = [&opened](QWidget*, const core::Json* record) -> std::optional<core::Json> {
        opened.push_back(record ? recordText(*record, "id") : "new");
        core::Json changed = record ? *record : core::Json{{"id", "ANN2"}, {"kind", "inherited"}};
        changed["payer"] = "Seguradora Nova";
        return changed;
    };
    // Both clicks can follow each other directly because the fake editor returns at once without
    // opening a dialog.
    onNextDialog([](QDialog& list) {
        child<QToolButton>(list, "extended-edit-0")->click();
        child<QPushButton>(list, "extended-add-inherited")->click();
        onNextDialog([](QDialog& again) { again.reject(); });
    });
    EXPECT_FALSE(editExtendedFiscal(parent.get(), "pensions", core::Json{{"pensions", {inherited}}}, "1950-04-01",
                                    ids, editor));
    // The order matters: "ANN1" from the edit of row 0 first, then "new" from the addition, which
    // arrived with a null record.
    EXPECT_EQ(opened, (std::vector<std::string>{"ANN1", "new"}));
}

} // namespace
} // namespace app
