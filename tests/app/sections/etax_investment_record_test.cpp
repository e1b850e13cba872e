/*
 * Covers the investments section: its row kinds (account, operation, dividend and prior loss), the
 * lines that describe rows, and saving or removing the section. A row form pairs typed texts with
 * a Json row that holds the choices. Saving checks the texts, converts them and adds the kind's
 * fixed values and an id. The section save works on a form opened from the return's data and
 * throws while the portfolio is unconfirmed.
 */
#include "app/sections/etax_investment_record.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "support/user_refusals.h"

namespace app {
namespace {

struct InvestmentRecord : ::testing::Test {
    std::int64_t now = 1'780'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    void SetUp() override { AppLanguage::select("pt"); }
    // Some tests switch to Japanese, and the selection outlives a test. Resetting it here also
    // covers one that stops early.
    void TearDown() override { AppLanguage::select("pt"); }
};

TEST_F(InvestmentRecord, NewRowsStartFromTheirDefaultsAndSaveTheirFixedValues) {
    InvestmentRowForm account = investmentRowForm(investmentKind("account"), nullptr);
    EXPECT_EQ(account.texts.at("national_withholding"), "0");
    EXPECT_EQ(account.row.dump(),
              (core::Json{{"account_kind", "withholding"}, {"broker_type", "securities"}, {"office_type", "head"},
                          {"certificate_confirmed", false}})
                  .dump());
    // The other three problems below come from texts that start blank. Withholding starts at "0"
    // and branch is optional, so neither is reported.
    account.texts["broker"] = "";
    EXPECT_EQ(saveInvestmentRow(investmentKind("account"), account, ids).problems,
              (SectionProblems{{"address", "Preencha; se nenhum, informe 0"},
                               {"broker", "Preencha; se nenhum, informe 0"},
                               {"cost", "Preencha; se nenhum, informe 0"},
                               {"proceeds", "Preencha; se nenhum, informe 0"}}));
    // Shows the clean-up on saving: the broker loses its spaces, "0012" becomes the number 12 and
    // the blank branch is left out. The row saves although certificate_confirmed is still false.
    account.texts = {{"broker", " Nomura "}, {"branch", ""}, {"address", "Tóquio"}, {"proceeds", "0012"},
                     {"cost", "5"}, {"national_withholding", "0"}};
    const core::Json saved = *saveInvestmentRow(investmentKind("account"), account, ids).record;
    EXPECT_EQ(saved["id"], "account-1780000000000000");
    EXPECT_EQ(saved["broker"], "Nomura");
    EXPECT_EQ(saved["proceeds"], 12);
    EXPECT_FALSE(saved.contains("branch"));

    InvestmentRowForm dividend = investmentRowForm(investmentKind("dividend"), nullptr);
    dividend.texts = {{"payer", "Toyota"}, {"address", "Aichi"}, {"gross", "1000"}, {"national_withholding", "153"},
                      {"debt_interest", ""}};
    const core::Json paid = *saveInvestmentRow(investmentKind("dividend"), dividend, ids).record;
    // The year, listed and nisa values are not typed on the form; the save adds them for this
    // kind.
    EXPECT_EQ(paid["year"], 2026);
    EXPECT_EQ(paid["listed"], true);
    EXPECT_EQ(paid["nisa"], false);
    EXPECT_FALSE(paid.contains("debt_interest"));
    dividend.texts["gross"] = "-1";
    EXPECT_EQ(saveInvestmentRow(investmentKind("dividend"), dividend, ids).problems.at("gross"),
              "Informe um inteiro não negativo");
}

TEST_F(InvestmentRecord, APriorLossChoosesItsYearAsTextAndStoresANumber) {
    const core::Json stored = {{"id", "prior-1"}, {"year", 2024}, {"loss", 100}, {"previously_used", 0}, {"extra", "kept"}};
    InvestmentRowForm form = investmentRowForm(investmentKind("prior"), &stored);
    // The year is held as text while it is being chosen and turns back into a number on saving.
    // Storing the text would change the type of the record's year.
    EXPECT_EQ(form.row["year"], "2024");
    const core::Json saved = *saveInvestmentRow(investmentKind("prior"), form, ids).record;
    EXPECT_EQ(saved["year"], 2024);
    // The stored row had no nisa key, so an edited row gets the fixed values too, while its id and
    // unknown keys are kept.
    EXPECT_EQ(saved["nisa"], false);
    EXPECT_EQ(saved["id"], "prior-1");
    EXPECT_EQ(saved["extra"], "kept");
    EXPECT_EQ(investmentLine(investmentKind("prior"), saved), "2024 · ¥ 100");
}

TEST_F(InvestmentRecord, OperationLinesNameTheirKindAndMarket) {
    const InvestmentKind& kind = investmentKind("operation");
    const core::Json buy = {{"date", "2026-02-01"}, {"type", "buy"}, {"security", "Sony"}, {"quantity", 10},
                            {"amount", 30000}, {"class", "listed"}, {"nisa", false}};
    EXPECT_EQ(investmentLine(kind, buy), "2026-02-01 · Compra · Sony × 10 · ¥ 30000 · cotada");
    core::Json nisa = buy;
    // A NISA operation shows that mark in place of its market class, even though the row still
    // says listed.
    nisa["nisa"] = true;
    EXPECT_EQ(investmentLine(kind, nisa), "2026-02-01 · Compra · Sony × 10 · ¥ 30000 · NISA");
    AppLanguage::select("ja");
    core::Json unlisted = buy;
    unlisted["class"] = "unlisted";
    unlisted["type"] = "sell";
    // Japanese changes more than the words: the separator before the market class differs as well.
    EXPECT_EQ(investmentLine(kind, unlisted), "2026-02-01 · 譲渡 · Sony × 10 · ¥ 30000・一般");
}

TEST_F(InvestmentRecord, SavingChecksTheSectionAndRemovingLeavesTheRest) {
    const core::Json given = {{"pensions", core::Json::array()}, {"investments", {{"confirmed", false}, {"accounts", core::Json::array()}}}};
    InvestmentForm form = investmentForm(given);
    EXPECT_TRUE(form.hadSection);
    // A null section counts as absent, whereas one that is present but unconfirmed counts as
    // existing.
    EXPECT_FALSE(investmentForm({{"investments", nullptr}}).hadSection);
    const std::string unconfirmed = refusalOrParseErrorOf([&] { saveInvestments(form); });
    EXPECT_EQ(unconfirmed,
              "Confirme que a carteira está completa e que os valores não estão duplicados em outra declaração ou no livro "
              "profissional.");
    // The error line speaks the user's language: in Japanese the dialog's own text.
    AppLanguage::select("ja");
    EXPECT_EQ(sectionFailureText(core::FormatException(unconfirmed), kInvestmentRefusalJapanese),
              std::string(kInvestmentRefusalJapanese));
    AppLanguage::select("pt");
    form.confirmed = true;
    const core::Json saved = saveInvestments(form);
    // Lists the stored section lacked are written as empty arrays, so a saved section has all
    // four.
    EXPECT_EQ(saved["investments"].dump(),
              (core::Json{{"confirmed", true}, {"accounts", core::Json::array()}, {"operations", core::Json::array()},
                          {"dividends", core::Json::array()}, {"prior_losses", core::Json::array()}})
                  .dump());
    // Removal drops the whole investments key and keeps the rest of the return's data, here the
    // pensions.
    EXPECT_EQ(removeInvestments(form).dump(), (core::Json{{"pensions", core::Json::array()}}).dump());
    EXPECT_TRUE(given.contains("investments"));
}

} // namespace
} // namespace app
