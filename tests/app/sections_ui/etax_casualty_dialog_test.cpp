/*
 * Drives the personal casualty editor the way a user would, through its list dialog and the record
 * dialog opened from it, and checks both the JSON returned and the messages shown.
 * editPersonalCasualties hands back its result only after the list has closed, so each test
 * registers its handler with onNextDialog before making the call. Inside the list's handler a
 * second one is registered for the record, and once the record closes a further handler saves or
 * dismisses the list. Refusals leave the record open, so those tests reject it themselves. The
 * parent widget and the id source come from the shared fixture.
 */
#include "app/sections/ui/etax_casualty_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
#include "support/layout_misfits.h"
#include "support/qt_app.h"

namespace app {
namespace {

class CasualtyDialogTest : public SectionDialogFixture {
protected:

};

TEST_F(CasualtyDialogTest, ARecordAddedIsSavedAndReopensUnchanged) {
    // An unrelated section goes in, so the test can show that saving adds the casualties beside it
    // and leaves the caller's own object untouched.
    const core::Json given = {{"pensions", core::Json::array()}};
    onNextDialog([this](QDialog& list) {
        onNextDialog([this, &list](QDialog& record) {
            // Index 1 is the entry whose data is "relative". It is chosen before owner_income is
            // filled, because that field stays hidden while the owner is "self".
            child<QComboBox>(record, "owner")->setCurrentIndex(1);
            fill(record, "date", "2026-07-10");
            fill(record, "asset_description", "Geladeira");
            fill(record, "value_before", "300000");
            fill(record, "recoverable_value", "50000");
            fill(record, "related_expenses", "0");
            fill(record, "insurance", "10000");
            fill(record, "owner_income", "620000");
            child<QCheckBox>(record, "casualty-confirmation")->setChecked(true);
            child<QPushButton>(record, "casualty-save")->click();
            // If the save was refused, a visible label in this colour carries the reason.
            // Reporting its text here tells more than the missing result would further down.
            for (QLabel* label : record.findChildren<QLabel*>()) {
                if (label->isVisible() && label->styleSheet().contains("b3261e")) ADD_FAILURE() << label->text().toStdString();
            }
            // With the record saved the list comes up again, and nothing is returned until the
            // list is saved as well. The record is passed along as the dialog this handler is not
            // meant for.
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "casualties-save")->click(); }, &record);
        }, &list);
        child<QPushButton>(list, "casualties-add")->click();
    });
    const std::optional<core::Json> saved = editPersonalCasualties(parent.get(), given, ids);
    ASSERT_TRUE(saved);
    EXPECT_EQ(given, (core::Json{{"pensions", core::Json::array()}}));
    ASSERT_EQ((*saved)["personal_casualties"].size(), 1u);
    const core::Json& record = (*saved)["personal_casualties"][0];
    // The exact id can be expected because the id source is handed in by the fixture.
    EXPECT_EQ(record["id"], "CAS-1780000000000000");
    EXPECT_EQ(record["date"], "2026-07-10");
    // The amounts were typed as text but are stored as numbers: "10000" comes back as 10000.
    EXPECT_EQ(record["insurance"], 10000);
    EXPECT_EQ(record["owner"], "relative");
    EXPECT_EQ(record["owner_income"], 620000);
    EXPECT_TRUE((*saved).contains("pensions"));

    // Reopened, the record's dialog shows what was saved; saving it again
    // (the box ticked anew) changes nothing.
    onNextDialog([this](QDialog& list) {
        EXPECT_NE(list.findChild<QLabel*>(), nullptr);
        onNextDialog([](QDialog& record) {
            EXPECT_EQ(child<QLineEdit>(record, "asset_description")->text(), "Geladeira");
            EXPECT_EQ(child<QComboBox>(record, "owner")->currentData().toString(), "relative");
            EXPECT_FALSE(child<QCheckBox>(record, "casualty-confirmation")->isChecked());
            child<QCheckBox>(record, "casualty-confirmation")->setChecked(true);
            child<QPushButton>(record, "casualty-save")->click();
        }, &list);
        // The number at the end of the button's name is the record's position in the list, counted
        // from 0.
        child<QToolButton>(list, "casualties-edit-0")->click();
        onNextDialog([](QDialog& again) { child<QPushButton>(again, "casualties-save")->click(); });
    });
    const std::optional<core::Json> reopened = editPersonalCasualties(parent.get(), *saved, ids);
    ASSERT_TRUE(reopened);
    // Comparing the two dumps covers every field at once, including the id, so editing a record
    // must keep its id and not issue a new one.
    EXPECT_EQ(reopened->dump(), saved->dump());
}

// Fills a record whose single fields are all acceptable but whose combination is not, so the
// refusal appears on the dialog's common error line and not under a field. The record is then
// rejected and the list cancelled, which makes the call return no value.
TEST_F(CasualtyDialogTest, ACalculatorRefusalShowsOnTheErrorLineAndNothingIsSaved) {
    const core::Json given = {{"personal_casualties", core::Json::array()}};
    for (const char* language : {"pt", "ja"}) {
        // The language is selected before the dialogs open, so both passes see them built in the
        // language under test.
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&](QDialog& list) {
            onNextDialog([&](QDialog& record) {
                fill(record, "date", "2026-02-10");
                fill(record, "asset_description", "Bicicleta");
                // Zeros count as answers, whereas blanks would be stopped by the field checks
                // first. The owner is left at its default, so no income is needed.
                for (const char* key : {"value_before", "recoverable_value", "related_expenses", "insurance"}) {
                    fill(record, key, "0");
                }
                // The five-year carry without the designation it needs.
                child<QCheckBox>(record, "five-year")->setChecked(true);
                child<QCheckBox>(record, "casualty-confirmation")->setChecked(true);
                child<QPushButton>(record, "casualty-save")->click();
                auto* error = child<QLabel>(record, "casualty-error");
                // A hidden label counts as no message, so text left in an invisible label cannot
                // satisfy the comparison below.
                shown = error->isVisible() ? error->text() : QString();
                EXPECT_TRUE(record.isVisible());
                // The refused record is still open and has to be closed here, otherwise the call
                // under test would go on waiting for it.
                record.reject();
                onNextDialog([](QDialog& again) { child<QPushButton>(again, "casualties-cancel")->click(); },
                             &record);
            }, &list);
            child<QPushButton>(list, "casualties-add")->click();
        });
        EXPECT_FALSE(editPersonalCasualties(parent.get(), given, ids));
        // The two expected texts are not translations of each other: the Portuguese one names the
        // rule that was broken, while the Japanese one asks in general terms to check the input.
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja"
                                           ? "入力内容を確認してください（必須項目・金額・日付・貸借の一致など）。"
                                           : "O prazo especial exige desastre legalmente designado e referência documental.");
    }
}

// What the record cannot hold is refused under its own field, in every
// language: the field says why, the dialog stays with what was typed, and
// nothing reaches the list.
TEST_F(CasualtyDialogTest, WhatTheRecordCannotHoldIsRefusedUnderItsField) {
    // The key does double duty: it names the input field, and with "-problem" appended it names
    // the label beneath that field.
    struct Case {
        const char* key;
        const char* text;
        const char* portuguese;
        const char* japanese;
    };
    // Each text breaks one rule. 2026-02-31 is no calendar day, and 2025-12-31 is a real day in
    // the wrong year, yet both get the same message. The description has 32 characters against a
    // limit of 24, and 300001 is one more than the 300000 typed as value_before.
    const std::vector<Case> cases = {
        {"date", "2026-02-31", "Informe uma data de 2026", "2026年の日付を入力"},
        {"date", "2025-12-31", "Informe uma data de 2026", "2026年の日付を入力"},
        {"asset_description", "Geladeira duplex inox 480 litros", "Use no máximo 24 caracteres",
         "24文字以内で入力してください"},
        {"recoverable_value", "300001", "O valor recuperável não pode passar do valor antes do sinistro",
         "損害後の残存価額が損害直前の時価を超えています"},
    };
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.key + " " + c.text);
            QString problem, error, kept;
            bool stayed = false;
            onNextDialog([&](QDialog& list) {
                onNextDialog([&](QDialog& record) {
                    fill(record, "date", "2026-07-10");
                    fill(record, "asset_description", "Geladeira");
                    fill(record, "value_before", "300000");
                    for (const char* key : {"recoverable_value", "related_expenses", "insurance"}) fill(record, key, "0");
                    // The bad text goes in last, over the acceptable value already there, so that
                    // exactly one field is at fault when the record is saved.
                    fill(record, c.key, c.text);
                    child<QCheckBox>(record, "casualty-confirmation")->setChecked(true);
                    child<QPushButton>(record, "casualty-save")->click();
                    stayed = record.isVisible();
                    // The temporary string built for the name lives until the end of this
                    // statement, so its c_str() stays valid throughout the lookup.
                    auto* under = child<QLabel>(record, (std::string(c.key) + "-problem").c_str());
                    problem = under->isVisible() ? under->text() : QString();
                    auto* line = child<QLabel>(record, "casualty-error");
                    error = line->isVisible() ? line->text() : QString();
                    kept = child<QLineEdit>(record, c.key)->text();
                    record.reject();
                    onNextDialog([](QDialog& again) { child<QPushButton>(again, "casualties-cancel")->click(); },
                                 &record);
                }, &list);
                child<QPushButton>(list, "casualties-add")->click();
            });
            EXPECT_FALSE(editPersonalCasualties(parent.get(), core::Json::object(), ids));
            EXPECT_TRUE(stayed);
            EXPECT_EQ(problem.toStdString(), std::string(language) == "ja" ? c.japanese : c.portuguese);
            // A problem shown under its field must not be repeated on the common error line.
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            // The refused text must still stand as typed: the long description, for example, is
            // not cut down to 24 characters.
            EXPECT_EQ(kept.toStdString(), c.text);
        }
    }
}

// Saves a record nobody has touched. The blank date must be marked with the request to fill it in,
// and a hidden field must not be marked at all.
TEST_F(CasualtyDialogTest, ABlankFieldIsMarkedUnderIt) {
    onNextDialog([&](QDialog& list) {
        onNextDialog([&](QDialog& record) {
            child<QPushButton>(record, "casualty-save")->click();
            auto* problem = child<QLabel>(record, "date-problem");
            EXPECT_TRUE(problem->isVisible());
            EXPECT_EQ(problem->text().toStdString(), "Preencha; se nenhum, informe 0");
            // The relative's income is hidden for the owner "self" and never judged.
            EXPECT_FALSE(child<QLabel>(record, "owner_income-problem")->isVisible());
            record.reject();
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &list);
        child<QPushButton>(list, "casualties-add")->click();
    });
    EXPECT_FALSE(editPersonalCasualties(parent.get(), core::Json::object(), ids));
}

} // namespace
} // namespace app

namespace app {
namespace {

// The list and the record are as tall as what they show (or scroll): no
// empty band above their buttons.
TEST_F(CasualtyDialogTest, TheListAndTheRecordAreAsTallAsTheirControls) {
    int listEmpty = -1, recordEmpty = -1;
    onNextDialog([&](QDialog& list) {
        // The list closes only once its record has shown: closed at once, the
        // queued add never opened the record, whose watcher was left to
        // close the next test's first dialog.
        onNextDialog([&](QDialog& record) {
            // Pending layout work is carried out first, because measured earlier the scroll area
            // might not have its final size.
            QCoreApplication::processEvents();
            if (auto* scroll = record.findChild<QScrollArea*>()) recordEmpty = emptyBelowContent(*scroll);
            record.reject();
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &list);
        QCoreApplication::processEvents();
        if (auto* scroll = list.findChild<QScrollArea*>()) listEmpty = emptyBelowContent(*scroll);
        child<QPushButton>(list, "casualties-add")->click();
    });
    // Both dialogs are rejected, so the return value says nothing here and only the two
    // measurements matter.
    editPersonalCasualties(parent.get(), core::Json{{"pensions", core::Json::array()}}, ids);
    EXPECT_LT(listEmpty, 48) << "the list";
    EXPECT_LT(recordEmpty, 48) << "the record";
}

} // namespace
} // namespace app
