/*
 * Drives the blue return dialog from an empty form to the saved JSON, and through the refusals in
 * between. fillBlue enters a complete return whose figures agree, and most tests then break one of
 * them or change the regime. The result shown in the dialog is worked out live from figures, the
 * worker's pay and the provision, and the closing balance sheet must match it. Field names carry
 * the meaning throughout: a problem label is its field's name plus "-problem", and a worker's
 * fields begin with the id the clock gave. Since editAoiro returns only when the dialog closes,
 * steps are registered first and end in a save or a reject.
 */
#include "app/sections/ui/etax_aoiro_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

using core::Json;

class AoiroDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
        parent = std::make_unique<QWidget>();
        // The starting point for the expected result: 3,000,000 less 600,000 of salary and 55,000
        // of provision gives 2,345,000.
        figures.businessIncome = 3000000;
        // The figures state a business and set nothing for rental, so a saved return has no rental
        // balance.
        figures.hasBusiness = true;
        figures.preferBlue = true;
    }
    void TearDown() override { AppLanguage::select("pt"); }

    static void choose(QDialog& dialog, const char* name, const char* value) {
        auto* box = child<QComboBox>(dialog, name);
        if (!box) return;
        const int index = box->findData(QString(value));
        box->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // sent by hand for the dialog to react. Events are drained afterwards because a choice can
        // add or drop fields that the next line looks up.
        emit box->activated(index);
        drainEvents();
    }
    static void tick(QDialog& dialog, const std::string& name) {
        if (auto* box = child<QCheckBox>(dialog, name.c_str())) box->setChecked(true);
        drainEvents();
    }
    static void type(QDialog& dialog, const std::string& name, const char* text) {
        // setText emits textChanged but not textEdited, so whatever the dialog does while these
        // tests type hangs on the former.
        if (auto* field = child<QLineEdit>(dialog, name.c_str())) field->setText(text);
    }
    static void click(QDialog& dialog, const char* name) {
        if (auto* button = child<QPushButton>(dialog, name)) button->click();
        drainEvents();
    }

    // "blue-BLUE-<id>-": the prefix of the (last) family worker's fields.
    static std::string workerPrefix(QDialog& dialog) {
        std::string worker;
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>(QRegularExpression("^blue-BLUE-[0-9]+-name$"))) {
            // Cuts "name" off the end, so "blue-BLUE-1780000000000000-name" leaves the prefix with
            // its last hyphen. Without a worker the result is an empty string.
            worker = field->objectName().chopped(4).toStdString();
        }
        return worker;
    }

    // Fills a 650,000 return with one family worker, a collective provision
    // and a business sheet that closes on the result before the deduction
    // (2,345,000); with mismatch the closing cash is one yen short.
    void fillBlue(QDialog& dialog, bool mismatch) {
        // The regime comes first because it decides which fields exist: the white one has no
        // button for adding workers.
        choose(dialog, "blue-regime", "650000");
        for (const char* key : {"approval_confirmed", "double_entry", "on_time", "balance_attached",
                                "electronic_requirement_confirmed", "balance_reviewed"}) {
            tick(dialog, std::string("blue-aoiro-") + key);
        }
        choose(dialog, "blue-electronic_route", "etax");
        click(dialog, "blue-add-worker");
        // The prefix holds an id taken from the clock, so it can only be read once the worker has
        // been added.
        const std::string worker = workerPrefix(dialog);
        type(dialog, worker + "name", "Hanako");
        type(dialog, worker + "birth", "1990-04-01");
        type(dialog, worker + "relation", "妻");
        type(dialog, worker + "months", "12");
        type(dialog, worker + "salary", "600000");
        type(dialog, worker + "bonus", "0");
        type(dialog, worker + "notified_limit", "600000");
        type(dialog, worker + "withholding", "0");
        for (const char* key : {"same_household", "exclusive", "notification_filed", "reasonable_salary_confirmed"}) {
            tick(dialog, worker + key);
        }
        // With this answer the salary isn't yet part of the expenses and is taken off the business
        // income.
        choose(dialog, (worker + "already_in_expenses").c_str(), "false");
        choose(dialog, "blue-provision-mode", "collective");
        type(dialog, "blue-provision-prior_reversal", "0");
        type(dialog, "blue-provision-eligible_receivables", "1000000");
        // Exactly 5.5% of the 1,000,000 of receivables, the highest provision allowed here.
        type(dialog, "blue-provision-requested", "55000");
        tick(dialog, "blue-provision-eligible_confirmed");
        // Blank amounts are refused even where nothing is owned or owed, so each one gets an
        // explicit zero before the real figures go in. The search also reaches fields in panels
        // that are closed.
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            if (field->objectName().startsWith("blue-balance.") && field->text().isEmpty()) field->setText("0");
        }
        type(dialog, "blue-balance.opening.assets-cash", "1000000");
        type(dialog, "blue-balance.opening-capital", "1000000");
        // Closing assets are 3,400,000 + 1,000,000 = 4,400,000. Against them stand liabilities of
        // 1,055,000, capital of 1,000,000 and the result of 2,345,000, which add up to the same.
        // With 3,399,999 in cash the sheet misses by one yen.
        type(dialog, "blue-balance.closing.assets-cash", mismatch ? "3399999" : "3400000");
        type(dialog, "blue-balance.closing.assets-accounts_receivable", "1000000");
        type(dialog, "blue-balance.closing.liabilities-allowance", "55000");
        type(dialog, "blue-balance.closing.liabilities-accounts_payable", "1000000");
        type(dialog, "blue-balance.closing-capital", "1000000");
    }

    std::int64_t now = 1'780'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    // Handed to editAoiro on each call; a test that needs other circumstances changes it before
    // opening the dialog.
    AoiroFigures figures;
    std::vector<Entry> entries;
    std::unique_ptr<QWidget> parent;
};

TEST_F(AoiroDialogTest, ABlueReturnWithAWorkerAndAProvisionIsSavedAndReopened) {
    // An unrelated key that must come through the save untouched.
    const Json given{{"rental_other", 1}};
    QString result;
    onNextDialog([&](QDialog& dialog) {
        // With no return stored, preferBlue makes the dialog open on the lowest blue level instead
        // of the white regime.
        EXPECT_EQ(child<QComboBox>(dialog, "blue-regime")->currentData().toString(), "100000");
        fillBlue(dialog, false);
        // Read before saving, while the dialog and its label still exist.
        result = child<QLabel>(dialog, "blue-balance-result")->text();
        click(dialog, "blue-save");
    });
    const std::optional<Json> saved = editAoiro(parent.get(), given, figures, entries, ids);
    ASSERT_TRUE(saved);
    EXPECT_EQ(result.toStdString(), "Resultado antes da dedução Aoiro: ¥2.345.000");
    const Json& aoiro = (*saved)["aoiro"];
    EXPECT_EQ((*saved)["rental_other"], 1);
    EXPECT_EQ(aoiro["deduction"], 650000);
    EXPECT_EQ(aoiro["electronic_route"], "etax");
    // No step chose this; it is the value the dialog starts with.
    EXPECT_EQ(aoiro["loss_action"], "carryforward");
    ASSERT_EQ(aoiro["workers"].size(), 1u);
    EXPECT_EQ(aoiro["workers"][0]["id"], "BLUE-" + std::to_string(now));
    EXPECT_EQ(aoiro["workers"][0]["salary"], 600000);
    EXPECT_EQ(aoiro["workers"][0]["relation"], "妻");
    EXPECT_EQ(aoiro["provision"]["requested"], 55000);
    EXPECT_EQ(aoiro["balance"]["closing"]["assets"]["cash"], 3400000);
    EXPECT_FALSE(aoiro.contains("rental_balance"));
    EXPECT_FALSE(given.contains("aoiro"));

    // Reopened: the same level and figures; saving again changes nothing.
    figures.preferBlue = false;
    onNextDialog([&](QDialog& dialog) {
        EXPECT_EQ(child<QComboBox>(dialog, "blue-regime")->currentData().toString(), "650000");
        EXPECT_EQ(child<QLineEdit>(dialog, ("blue-BLUE-" + std::to_string(now) + "-name").c_str())->text(), "Hanako");
        EXPECT_EQ(child<QComboBox>(dialog, "blue-provision-mode")->currentData().toString(), "collective");
        click(dialog, "blue-save");
    });
    const std::optional<Json> again = editAoiro(parent.get(), *saved, figures, entries, ids);
    ASSERT_TRUE(again);
    // The worker's id is part of the dump, so reopening must not draw a new one from the clock.
    EXPECT_EQ(again->dump(), saved->dump());

    // Back to white: the blue map is parked as it was.
    onNextDialog([&](QDialog& dialog) {
        choose(dialog, "blue-regime", "shiroiro");
        // The worker fields disappear with the blue regime, yet the data behind them has to
        // survive the save.
        EXPECT_EQ(dialog.findChild<QWidget*>("blue-add-worker"), nullptr);
        click(dialog, "blue-save");
    });
    const std::optional<Json> white = editAoiro(parent.get(), *saved, figures, entries, ids);
    ASSERT_TRUE(white);
    EXPECT_FALSE(white->contains("aoiro"));
    // Parked under another key, the blue return no longer applies but can still be brought back.
    EXPECT_EQ((*white)["aoiro_inactive"]["workers"], aoiro["workers"]);
}

TEST_F(AoiroDialogTest, BlankFieldsAndAnUnbalancedSheetKeepTheDialogOpen) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        bool stayed = false;
        QString fieldMessage;
        bool fieldShown = false;
        QString error;
        onNextDialog([&](QDialog& dialog) {
            // Saving straight after the choice of regime leaves the balance fields blank, which
            // must be told apart from a typed zero.
            choose(dialog, "blue-regime", "550000");
            click(dialog, "blue-save");
            // A blank field inside the closed balance panel blocks the save
            // too, and its panel opens so that the problem is seen.
            auto* problem = child<QLabel>(dialog, "blue-balance.opening.assets-cash-problem");
            fieldMessage = problem ? problem->text() : QString();
            fieldShown = problem && problem->isVisibleTo(&dialog);
            // The same dialog goes on after the refusal. All fields are filled now, so the
            // unbalanced sheet is the only thing left to refuse.
            fillBlue(dialog, true);
            click(dialog, "blue-save");
            error = child<QLabel>(dialog, "blue-error")->text();
            stayed = dialog.isVisible();
            dialog.reject();
        });
        EXPECT_FALSE(editAoiro(parent.get(), Json::object(), figures, entries, ids));
        EXPECT_TRUE(stayed);
        const bool ja = std::string(language) == "ja";
        EXPECT_EQ(fieldMessage.toStdString(), ja ? "入力してください。ゼロも入力" : "Informe o dado; zero deve ser explícito");
        EXPECT_TRUE(fieldShown) << "the problem is drawn where the user sees it";
        EXPECT_EQ(error.toStdString(),
                  ja ? "入力内容を確認してください（必須項目・金額・日付・貸借の一致など）。"
                     : "Balanço não fecha: Ativo = Passivo + Capital + resultado antes da dedução Aoiro.");
    }
}

TEST_F(AoiroDialogTest, AnAmountBeyondAMoneyFieldIsRefusedUnderItsFieldWhileThePreviewGoesOn) {
    // Each field the live preview reads, typed with sixteen digits.
    QString workerSalary;
    std::vector<std::pair<std::string, QString>> problems;
    QString result;
    bool stayed = false;
    onNextDialog([&](QDialog& dialog) {
        fillBlue(dialog, false);
        std::string worker;
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>(QRegularExpression("^blue-BLUE-[0-9]+-name$"))) {
            worker = field->objectName().chopped(4).toStdString();
        }
        const std::vector<std::string> fields{"blue-provision-prior_reversal", worker + "salary", worker + "bonus"};
        for (const std::string& name : fields) {
            // The preview recalculates inside setText, so an amount it couldn't read would throw
            // right here. The number would fit in 64 bits; it is the field's own, lower limit that
            // refuses it.
            EXPECT_NO_THROW(type(dialog, name, "1234567890123456")) << name;
        }
        click(dialog, "blue-save");
        stayed = dialog.isVisible();
        // All three amounts are wrong at once, and each must have its own message after a single
        // save.
        for (const std::string& name : fields) {
            auto* problem = child<QLabel>(dialog, (name + "-problem").c_str());
            problems.emplace_back(name, problem ? problem->text() : QString());
        }
        // Once valid amounts are back the preview must reach 2,345,000 again, so the bad values
        // left nothing behind.
        EXPECT_NO_THROW(type(dialog, "blue-provision-prior_reversal", "0"));
        EXPECT_NO_THROW(type(dialog, worker + "salary", "600000"));
        EXPECT_NO_THROW(type(dialog, worker + "bonus", "0"));
        result = child<QLabel>(dialog, "blue-balance-result")->text();
        dialog.reject();
    });
    EXPECT_FALSE(editAoiro(parent.get(), Json::object(), figures, entries, ids));
    EXPECT_TRUE(stayed);
    for (const auto& [name, text] : problems) EXPECT_EQ(text.toStdString(), "Use ienes inteiros") << name;
    EXPECT_EQ(result.toStdString(), "Resultado antes da dedução Aoiro: ¥2.345.000");
}

// The field a refusal of the engine names is marked under it in every
// language; the error line keeps the cause (pt) or the fixed sentence (ja).
TEST_F(AoiroDialogTest, TheFieldTheEngineRefusesIsMarkedUnderItInEachLanguage) {
    // "@" stands for the prefix of the worker's fields in the dialog.
    const std::string worker = "@";
    struct Case {
        const char* name;
        bool mismatch;
        std::vector<std::pair<std::string, const char*>> typed;
        std::string marked;
        const char* cause;
    };
    // Each case changes one figure of a return that would pass, three of them by the least that
    // breaks a rule or a little more. The provision of 60,000 also lowers the result to 2,340,000
    // and so unbalances the sheet, but the refusal that shows is the one about the limit.
    const std::vector<Case> cases = {
        {"a worker of five months", false, {{worker + "months", "5"}}, worker + "months",
         "Confira identidade, idade, dedicação exclusiva, notificação e salários familiares. / "
         "専従者・届出・支払を確認してください。"},
        {"a worker under fifteen", false, {{worker + "birth", "2015-01-01"}}, worker + "birth",
         "Confira identidade, idade, dedicação exclusiva, notificação e salários familiares. / "
         "専従者・届出・支払を確認してください。"},
        {"withholding beyond the pay", false, {{worker + "withholding", "600001"}}, worker + "withholding",
         "Retenção superior ao salário e bônus pagos."},
        {"a provision beyond its limit", false, {{"blue-provision-requested", "60000"}}, "blue-provision-requested",
         "A provisão excede o limite de5,5%/3,3%."},
        {"a closing sheet one yen short", true, {}, "blue-balance.closing-capital",
         "Balanço não fecha: Ativo = Passivo + Capital + resultado antes da dedução Aoiro."},
    };
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const bool ja = std::string(language) == "ja";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.name);
            QString error;
            QString mark;
            bool markShown = false;
            std::vector<std::string> othersMarked;
            onNextDialog([&](QDialog& dialog) {
                fillBlue(dialog, c.mismatch);
                const std::string prefix = workerPrefix(dialog);
                // Turns "@months" into the full name of the worker's field; names without the sign
                // are used as they are.
                const auto named = [&prefix](std::string name) {
                    return name.starts_with("@") ? prefix + name.substr(1) : name;
                };
                for (const auto& [name, text] : c.typed) type(dialog, named(name), text);
                click(dialog, "blue-save");
                error = child<QLabel>(dialog, "blue-error")->text();
                auto* problem = child<QLabel>(dialog, (named(c.marked) + "-problem").c_str());
                mark = problem ? problem->text() : QString();
                markShown = problem && problem->isVisibleTo(&dialog);
                // Gathers the other visible marks, since a refusal must point to one field and not
                // spread over its neighbours.
                for (QLabel* other : dialog.findChildren<QLabel*>(QRegularExpression("-problem$"))) {
                    if (other->isVisibleTo(&dialog) && other != problem) {
                        othersMarked.push_back(other->objectName().toStdString());
                    }
                }
                dialog.reject();
            });
            EXPECT_FALSE(editAoiro(parent.get(), Json::object(), figures, entries, ids));
            EXPECT_EQ(error.toStdString(), ja ? "入力内容を確認してください（必須項目・金額・日付・貸借の一致など）。" : c.cause);
            EXPECT_EQ(mark.toStdString(), ja ? "この項目を確認してください。" : "Confira este campo.");
            EXPECT_TRUE(markShown);
            // The message is only evaluated when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(othersMarked.empty()) << othersMarked.front();
        }
    }
}

// A marked field loses its mark once it is typed into.
TEST_F(AoiroDialogTest, AMarkedFieldIsClearedByTyping) {
    // Both flags start at the opposite of what is expected, so the test fails if its steps never
    // run.
    bool markedBefore = false;
    bool markedAfter = true;
    onNextDialog([&](QDialog& dialog) {
        fillBlue(dialog, false);
        const std::string months = workerPrefix(dialog) + "months";
        type(dialog, months, "5");
        click(dialog, "blue-save");
        markedBefore = child<QLabel>(dialog, (months + "-problem").c_str())->isVisibleTo(&dialog);
        // No save follows: typing alone has to take the mark away, before the new value has been
        // judged again.
        type(dialog, months, "12");
        markedAfter = child<QLabel>(dialog, (months + "-problem").c_str())->isVisibleTo(&dialog);
        dialog.reject();
    });
    EXPECT_FALSE(editAoiro(parent.get(), Json::object(), figures, entries, ids));
    EXPECT_TRUE(markedBefore);
    EXPECT_FALSE(markedAfter);
}

TEST_F(AoiroDialogTest, UnconfirmedBooksStopBlueButNotWhite) {
    // The books are confirmed outside this dialog, so nothing typed in it can lift the refusal;
    // only leaving the blue regime can.
    figures.booksConfirmed = false;
    QString error;
    onNextDialog([&](QDialog& dialog) {
        fillBlue(dialog, false);
        click(dialog, "blue-save");
        error = child<QLabel>(dialog, "blue-error")->text();
        choose(dialog, "blue-regime", "shiroiro");
        click(dialog, "blue-save");
    });
    const std::optional<Json> white = editAoiro(parent.get(), Json::object(), figures, entries, ids);
    ASSERT_TRUE(white);
    EXPECT_TRUE(error.startsWith("Confirme estoque, mercadoria retirada para uso próprio"));
    // The map passed in was empty, so the parked 650,000 comes from what was typed in this dialog
    // and not from an earlier save.
    EXPECT_EQ((*white)["aoiro_inactive"]["deduction"], 650000);
}

} // namespace
} // namespace app
