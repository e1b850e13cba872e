/*
 * Checks the dialogs for losses carried forward in a white return: a list of losses and a record
 * for each one. The record decides which fields to show from the year, the kind of loss and the
 * five-year extension, and refuses bad amounts itself before the list sees them. The list then
 * writes the losses under carryforward and returns the whole object with its other keys kept.
 * Handlers are chained from list to record and back to the list, and are set up before the
 * blocking edit call.
 */
#include "app/sections/ui/etax_white_carry_dialog.h"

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

class WhiteCarryDialogTest : public SectionDialogFixture {
protected:

};

// Covers a full round trip: a loss is entered with the extension, saved, opened again and saved
// once more. The extension brings in extra fields, so both the first save and the reopening have
// to carry them.
TEST_F(WhiteCarryDialogTest, AFiveYearLossIsSavedAndReopensUnchanged) {
    onNextDialog([&](QDialog& list) {
        onNextDialog([&](QDialog& record) {
            // Index 1 is the entry saved as 2024 below, so this test depends on the order and
            // range of the years offered.
            child<QComboBox>(record, "loss-year")->setCurrentIndex(1);
            fill(record, "original_loss", "500000");
            fill(record, "previously_used", "0");
            auto* date = child<QLineEdit>(record, "disaster_date");
            // The disaster date belongs to the extension and stays hidden until that box is
            // ticked.
            EXPECT_FALSE(date->isVisibleTo(&record));
            child<QCheckBox>(record, "five-year-extension")->setChecked(true);
            EXPECT_TRUE(date->isVisibleTo(&record));
            fill(record, "disaster_date", "2024-05-10");
            fill(record, "designation_reference", "令和6年政令");
            auto* save = child<QPushButton>(record, "white-loss-save");
            // Unticked, the save keeps the dialog and says why.
            save->click();
            EXPECT_TRUE(record.isVisible());
            EXPECT_EQ(child<QLabel>(record, "white-loss-error")->text().toStdString(), "Marque a confirmação acima");
            child<QCheckBox>(record, "white-loss-confirmation")->setChecked(true);
            save->click();
            // Set up after the save click, and still in time for the list that comes back once the
            // record is accepted.
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "white-carry-save")->click(); }, &record);
        }, &list);
        child<QPushButton>(list, "white-carry-add")->click();
    });
    // The pensions key stands for data of another section. It has to come back untouched, since
    // the caller receives the complete object and not just the losses.
    const std::optional<core::Json> saved = editWhiteCarry(parent.get(), core::Json{{"pensions", 1}}, ids);
    ASSERT_TRUE(saved);
    const core::Json& loss = (*saved)["carryforward"][0];
    EXPECT_EQ(loss["id"], "LOSS1780000000000000");
    EXPECT_EQ(loss["year"], 2024);
    // No field is set to this value directly: it follows from the ticked extension, with the kind
    // of loss left as the dialog opens.
    EXPECT_EQ(loss["special_basis"], "disaster_asset");
    EXPECT_EQ((*saved)["pensions"], 1);

    onNextDialog([](QDialog& list) {
        onNextDialog([&list](QDialog& record) {
            EXPECT_EQ(child<QLineEdit>(record, "designation_reference")->text(), "令和6年政令");
            // The record is saved again with no field changed, so any difference in the final
            // comparison comes from loading or storing.
            child<QCheckBox>(record, "white-loss-confirmation")->setChecked(true);
            child<QPushButton>(record, "white-loss-save")->click();
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "white-carry-save")->click(); }, &record);
        }, &list);
        child<QToolButton>(list, "white-carry-edit-0")->click();
    });
    const std::optional<core::Json> reopened = editWhiteCarry(parent.get(), *saved, ids);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->dump(), saved->dump());
}

// The amount used is one yen above the loss, 101 against 100, the smallest excess possible. The
// confirmation is ticked first, so the message must be about the amounts. Portuguese states that
// exact reason, while Japanese asks for the year, kind, amounts and disaster conditions to be
// checked.
TEST_F(WhiteCarryDialogTest, ARecordRefusalIsShownInTheSelectedLanguageAndNothingIsSaved) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&](QDialog& list) {
            onNextDialog([&](QDialog& record) {
                fill(record, "original_loss", "100");
                fill(record, "previously_used", "101");
                child<QCheckBox>(record, "white-loss-confirmation")->setChecked(true);
                child<QPushButton>(record, "white-loss-save")->click();
                auto* error = child<QLabel>(record, "white-loss-error");
                // An invisible label is read as empty, so a message that was set without being
                // shown does not pass.
                shown = error->isVisible() ? error->text() : QString();
                EXPECT_TRUE(record.isVisible());
                record.reject();
                // The list returns after the record is rejected and is left through its cancel
                // button, which must also give no value.
                onNextDialog([](QDialog& again) { child<QPushButton>(again, "white-carry-cancel")->click(); },
                             &record);
            }, &list);
            child<QPushButton>(list, "white-carry-add")->click();
        });
        EXPECT_FALSE(editWhiteCarry(parent.get(), core::Json::object(), ids));
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja"
                                           ? "損失の年分・種類・金額と特定非常災害の要件を確認してください。"
                                           : "O valor já compensado supera o prejuízo original.");
    }
}

// The box depends on three choices together: the extension, the year and the kind of loss. The
// extension reveals it, and year index 0 hides it again although the extension stays ticked.
TEST_F(WhiteCarryDialogTest, TheTenPercentBoxHidesWithTheYear) {
    onNextDialog([&](QDialog& list) {
        onNextDialog([&](QDialog& record) {
            auto* box = child<QCheckBox>(record, "ten-percent");
            EXPECT_FALSE(box->isVisibleTo(&record));
            child<QCheckBox>(record, "five-year-extension")->setChecked(true);
            EXPECT_TRUE(box->isVisibleTo(&record));
            child<QComboBox>(record, "loss-year")->setCurrentIndex(0);
            EXPECT_FALSE(box->isVisibleTo(&record));
            // The year moves away from index 0 before the kind changes, so the hidden box checked
            // next cannot be blamed on that year.
            child<QComboBox>(record, "loss-year")->setCurrentIndex(2);
            child<QComboBox>(record, "loss-kind")->setCurrentIndex(2);
            EXPECT_FALSE(box->isVisibleTo(&record));
            record.reject();
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &list);
        child<QPushButton>(list, "white-carry-add")->click();
    });
    EXPECT_FALSE(editWhiteCarry(parent.get(), core::Json::object(), ids));
}

} // namespace
} // namespace app
