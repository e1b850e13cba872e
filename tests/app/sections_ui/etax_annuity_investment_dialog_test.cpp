/*
 * Drives the inherited annuity and investment dialogs the way a user would, through their named
 * widgets, and checks the JSON they return. The edit functions return only once their dialog
 * closes, so each test registers its steps with onNextDialog before the call or click that opens
 * the dialog. Nested dialogs are handled by nested steps: the outer dialog, the row it opens, then
 * the outer one again. What a step sees is copied into locals and compared after the dialog has
 * gone. A step whose save is refused has to reject or cancel, or the edit call would not return.
 */
#include "app/sections/ui/etax_inherited_annuity_dialog.h"
#include "app/sections/ui/etax_investment_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "section_dialog_fixture.h"
#include "support/layout_misfits.h"
#include "support/mnemonic_checks.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Gives an empty text for a hidden label as well, so an old message that is no longer displayed
// doesn't count as an error.
QString shownError(QWidget& dialog, const char* name) {
    auto* error = child<QLabel>(dialog, name);
    return error && error->isVisible() ? error->text() : QString();
}

class SectionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget, which is why parent is created
        // here and not where it is declared.
        qtApp();
        AppLanguage::select("pt");
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override { AppLanguage::select("pt"); }

    std::int64_t now = 1'780'000'000'000'000;
    // Ids come from this fixed time, so the tests can name them in full.
    RecordIdClock ids{[this] { return now; }};
    std::unique_ptr<QWidget> parent;
};

// A ten-year fixed annuity from 2020 under the new rules with one payment.
void fillAnnuity(QDialog& dialog, std::function<void(QDialog&)> then) {
    fill(dialog, {{"payer", "Seguradora Sakura"}, {"address", "Tóquio"}, {"contract_reference", "C-1"},
                  {"gross", "120000"}, {"tax", "0"}, {"social", "0"}, {"start_date", "2020-04-01"},
                  {"contract_total", "1200000"}, {"contract_premiums_total", "900000"},
                  {"premium_payment_total", "1200000"}, {"inheritance_valuation", "720000"}, {"term_months", "120"},
                  {"policy_bonus", "0"}});
    // then is captured by value because this step may run after fillAnnuity has returned. The
    // dialog is captured by reference, as it stays open beneath the payment.
    onNextDialog([&dialog, then](QDialog& payment) {
        fill(payment, {{"date", "2026-04-01"}, {"months", "12"}, {"amount", "120000"}});
        child<QPushButton>(payment, "annuity-payment-save")->click();
        onNextDialog(then, &payment);
    }, &dialog);
    child<QPushButton>(dialog, "annuity-payments-add")->click();
}

// The payments' add button says what it adds, in each language.
TEST_F(SectionDialogsTest, TheAnnuitysAddButtonSaysItAddsAPayment) {
    for (const auto& [language, label] : {std::pair{"pt", "Adicionar pagamento"}, std::pair{"ja", "支払を追加"}}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&shown](QDialog& dialog) {
            // An ampersand in a Qt button text marks the shortcut letter and isn't drawn, so the
            // label is compared as the user sees it.
            shown = ::test::drawnText(child<QPushButton>(dialog, "annuity-payments-add")->text());
            dialog.reject();
        });
        editInheritedAnnuity(parent.get(), nullptr, ids);
        EXPECT_EQ(shown.toStdString(), label);
    }
}

TEST_F(SectionDialogsTest, AnInheritedAnnuityIsSavedAndReopensUnchanged) {
    onNextDialog([](QDialog& dialog) {
        // isVisibleTo asks whether the field would show inside the dialog, whatever the state of
        // the window itself. A new annuity starts without the question of sex.
        EXPECT_FALSE(child<QComboBox>(dialog, "annuity-sex")->isVisibleTo(&dialog));
        fillAnnuity(dialog, [](QDialog& again) {
            auto* save = child<QPushButton>(again, "annuity-save");
            // Unticked, the save keeps the dialog and says why.
            save->click();
            EXPECT_TRUE(again.isVisible());
            EXPECT_EQ(shownError(again, "annuity-error").toStdString(), "Marque a confirmação acima");
            child<QCheckBox>(again, "annuity-confirmation")->setChecked(true);
            save->click();
            // An accepted dialog hides itself and its labels, so the error reads as empty here; a
            // refusal would have left its text visible.
            EXPECT_EQ(shownError(again, "annuity-error"), QString());
        });
    });
    const std::optional<core::Json> saved = editInheritedAnnuity(parent.get(), nullptr, ids);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["id"], "ANN1780000000000000");
    EXPECT_EQ((*saved)["payments"].size(), 1u);

    onNextDialog([](QDialog& dialog) {
        // As with the losses, a stored annuity has to be confirmed again before it can be saved.
        EXPECT_FALSE(child<QCheckBox>(dialog, "annuity-confirmation")->isChecked());
        child<QCheckBox>(dialog, "annuity-confirmation")->setChecked(true);
        child<QPushButton>(dialog, "annuity-save")->click();
    });
    const std::optional<core::Json> reopened = editInheritedAnnuity(parent.get(), &*saved, ids);
    ASSERT_TRUE(reopened);
    // The equal dump covers the id too: the clock would have given a higher number, so the stored
    // one was kept.
    EXPECT_EQ(reopened->dump(), saved->dump());
}

TEST_F(SectionDialogsTest, AnAnnuityRefusalShowsOnTheErrorLineAndNothingIsSaved) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&shown](QDialog& dialog) {
            fillAnnuity(dialog, [&shown](QDialog& again) {
                // One yen more than the payment of 120,000 is enough for the refusal. Portuguese
                // shows the precise cause, Japanese a fixed sentence listing what to check.
                fill(again, {{"policy_bonus", "120001"}});
                child<QCheckBox>(again, "annuity-confirmation")->setChecked(true);
                child<QPushButton>(again, "annuity-save")->click();
                shown = shownError(again, "annuity-error");
                EXPECT_TRUE(again.isVisible());
                again.reject();
            });
        });
        EXPECT_FALSE(editInheritedAnnuity(parent.get(), nullptr, ids));
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja"
                                           ? "契約・証明書の支払総額、適用区分と各支払の年月日・月数・金額を確認してください。"
                                           : "Bonificação superior ao pagamento da pensão.");
    }
}

TEST_F(SectionDialogsTest, AnInvestmentsSectionIsSavedAndReopensUnchanged) {
    // A section the dialog doesn't edit, there to show that it survives saving and removal.
    const core::Json given = {{"pensions", core::Json::array()}};
    onNextDialog([](QDialog& dialog) {
        // With no investments stored there is nothing to remove, so the button doesn't exist at
        // all.
        EXPECT_EQ(dialog.findChild<QPushButton*>("investment-remove"), nullptr);
        onNextDialog([&dialog](QDialog& row) {
            fill(row, {{"investment-payer", "Toyota"}, {"investment-address", "Aichi"}, {"investment-gross", "1000"}});
            child<QCheckBox>(row, "investment-separate_taxation")->setChecked(true);
            child<QCheckBox>(row, "investment-certificate_confirmed")->setChecked(true);
            child<QPushButton>(row, "investment-row-save")->click();
            // The third step is registered after the row's save was clicked and acts on the list,
            // where the portfolio itself is confirmed.
            onNextDialog([](QDialog& again) {
                child<QCheckBox>(again, "investment-confirmed")->setChecked(true);
                child<QPushButton>(again, "investment-save")->click();
                EXPECT_EQ(shownError(again, "investment-error"), QString());
            }, &row);
        }, &dialog);
        child<QPushButton>(dialog, "investment-add-dividends")->click();
    });
    const std::optional<core::Json> saved = editInvestments(parent.get(), given, ids);
    ASSERT_TRUE(saved);
    const core::Json& dividend = (*saved)["investments"]["dividends"][0];
    EXPECT_EQ(dividend["id"], "dividend-1780000000000000");
    // The tax was never typed; the blank field is stored as an explicit zero.
    EXPECT_EQ(dividend["national_withholding"], 0);
    EXPECT_TRUE((*saved).contains("pensions"));

    // Unlike the annuity, the portfolio keeps its confirmation in the stored section, so it can be
    // saved again without a new tick.
    onNextDialog([](QDialog& dialog) { child<QPushButton>(dialog, "investment-save")->click(); });
    const std::optional<core::Json> reopened = editInvestments(parent.get(), *saved, ids);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->dump(), saved->dump());

    onNextDialog([](QDialog& dialog) { child<QPushButton>(dialog, "investment-remove")->click(); });
    // Removing takes out the whole investments key, which leaves exactly the map from before the
    // first save.
    EXPECT_EQ(editInvestments(parent.get(), *saved, ids)->dump(), given.dump());
}

TEST_F(SectionDialogsTest, AnInvestmentsRefusalIsShownInTheUsersLanguageAndNothingIsSaved) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&shown](QDialog& dialog) {
            // Nothing was entered and the confirmation is unticked, which is the first thing the
            // dialog asks for.
            child<QPushButton>(dialog, "investment-save")->click();
            shown = shownError(dialog, "investment-error");
            EXPECT_TRUE(dialog.isVisible());
            child<QPushButton>(dialog, "investment-cancel")->click();
        });
        EXPECT_FALSE(editInvestments(parent.get(), core::Json::object(), ids));
        EXPECT_EQ(shown.toStdString(),
                  std::string(language) == "ja"
                      ? "株式・配当の入力内容を確認してください（確認欄・口座・取引・配当・繰越損失など）。"
                      : "Confirme que a carteira está completa e que os valores não estão duplicados em outra "
                        "declaração ou no livro profissional.");
    }
}

// The row or box a refusal of the shares section names is marked where the
// user sees it, in each language; the error line keeps its text.
TEST_F(SectionDialogsTest, TheRowTheSharesRefusalNamesIsMarked) {
    const core::Json buy = {{"id", "b"}, {"type", "buy"}, {"class", "listed"}, {"nisa", false},
                            {"security", "ACME"}, {"records_confirmed", true}, {"quantity", 10},
                            {"date", "2025-01-10"}, {"amount", 1000}};
    // The sale copies the security and class of the purchase, so both belong to one holding: 11
    // sold against 10 bought. It is second in the list, hence the mark on operations-1.
    core::Json sell = buy;
    sell["id"] = "s";
    sell["type"] = "sell";
    sell["date"] = "2026-03-01";
    sell["quantity"] = 11;
    sell["counterparty"] = "Corretora Alfa, Tóquio";
    sell["through_eligible_broker"] = true;
    // marked is the object name of the label that must show the mark, pt and ja are its texts, and
    // cause is the error line in Portuguese.
    struct Case {
        const char* name;
        core::Json section;
        const char* marked;
        const char* pt;
        const char* ja;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"a sale beyond the holding", {{"confirmed", true}, {"operations", core::Json::array({buy, sell})}},
         "investment-problem-operations-1", "Quantidade: Confira este campo.", "数量：この項目を確認してください。",
         "Venda de ACME supera a quantidade registrada: cadastre as compras anteriores (inclusive de outros anos)."},
        {"a dividend without its payer",
         {{"confirmed", true},
          {"dividends", core::Json::array({{{"id", "d"}, {"year", 2026}, {"certificate_confirmed", true},
                                            {"listed", true}, {"separate_taxation", true}, {"payer", " "},
                                            {"address", "Aichi"}, {"gross", 1000}}})}},
         "investment-problem-dividends-0", "Pagador: Confira este campo.", "支払者：この項目を確認してください。",
         "Informe o pagador do dividendo e o local."},
        {"the portfolio not confirmed", {{"confirmed", false}}, "investment-confirmed-problem", "Confira este campo.",
         "この項目を確認してください。",
         "Confirme que a carteira está completa e que os valores não estão duplicados em outra declaração ou no "
         "livro profissional."},
    };
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const bool ja = std::string(language) == "ja";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.name);
            QString shown;
            QString mark;
            onNextDialog([&](QDialog& dialog) {
                child<QPushButton>(dialog, "investment-save")->click();
                shown = shownError(dialog, "investment-error");
                // findChild returns null when the label doesn't exist. The mark then stays empty
                // and the comparison below reports it.
                auto* problem = dialog.findChild<QLabel*>(c.marked);
                mark = problem && problem->isVisibleTo(&dialog) ? problem->text() : QString();
                child<QPushButton>(dialog, "investment-cancel")->click();
            });
            // The faulty sections are passed in as stored data, so the refusal arises from
            // pressing save alone, with nothing typed.
            EXPECT_FALSE(editInvestments(parent.get(), core::Json{{"investments", c.section}}, ids));
            EXPECT_EQ(shown.toStdString(),
                      ja ? "株式・配当の入力内容を確認してください（確認欄・口座・取引・配当・繰越損失など）。" : c.cause);
            EXPECT_EQ(mark.toStdString(), ja ? c.ja : c.pt);
        }
    }
}

} // namespace
} // namespace app

namespace app {
namespace {

// The investments and a dividend's row are as tall as what they show (or
// scroll): no empty band above their buttons.
TEST_F(SectionDialogsTest, TheInvestmentsAndADividendAreAsTallAsTheirControls) {
    int listEmpty = -1, rowEmpty = -1, listHeight = 0, rowHeight = 0;
    // The list is measured first, then its add button opens the row, which is measured in turn.
    // Rejecting the row brings the list back, so one more step must reject that as well.
    onNextDialog([&](QDialog& list) {
        onNextDialog([&](QDialog& row) {
            // The layout only settles once pending events have run; measured earlier, the heights
            // could still change.
            QCoreApplication::processEvents();
            if (auto* scroll = row.findChild<QScrollArea*>()) rowEmpty = emptyBelowContent(*scroll);
            rowHeight = row.height();
            row.reject();
            onNextDialog([](QDialog& again) { again.reject(); }, &row);
        }, &list);
        QCoreApplication::processEvents();
        if (auto* scroll = list.findChild<QScrollArea*>()) listEmpty = emptyBelowContent(*scroll);
        listHeight = list.height();
        child<QPushButton>(list, "investment-add-dividends")->click();
    });
    parent->resize(1120, 1000);
    parent->show();
    editInvestments(parent.get(), core::Json{{"pensions", core::Json::array()}}, ids);
    EXPECT_LT(listEmpty, 48) << listEmpty << " px empty in the list " << listHeight << " tall";
    EXPECT_LT(rowEmpty, 48) << rowEmpty << " px empty in the dividend " << rowHeight << " tall";
}

} // namespace
} // namespace app
