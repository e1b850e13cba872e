// The reports workspace figures a year as its stored return does: a blue
// return's assets under the blue rules, a white one's under the white rules.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/dealer_books_fixture.h"
#include "app/i18n/app_language.h"
#include "app/reports/ui/declaration_form.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/reports/ui/reports_workspace_grid.h"
#include "app/reports/ui/tax_preparation.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace dealer_test {
namespace {

class WorkspaceRegime : public DealerBook, public ::testing::WithParamInterface<Regime> {
protected:
    WorkspaceRegime() {
        qtApp();
        app::AppLanguage::select("pt");
    }

    // A sale, a telephone bill, the pay of a family worker, and a small
    // machine of 250,000 bought in March under the blue return's special
    // rule: on a blue return the machine is expensed whole in its first year
    // and the pay is the worker's salary, off the statement lines; on a white
    // one the rule does not apply and the asset waits for review, and the
    // pay has no line.
    void makeBooks() {
        app::Entry sale;
        sale.description = "Serviço";
        sale.amount = 1'000'000;
        sale.date = at(2026, 6, 1);
        sale.usage = app::Usage::commercial;
        sale.isIncome = true;
        sale.category = "売上（収入）金額";
        ledger.addEntry(sale);
        expense("通信費", 50'000, at(2026, 5, 1));
        expense("専従者給与", 240'000, at(2026, 7, 25));
        app::FixedAsset machine;
        machine.id = app::Ledger::newAssetId();
        machine.name = "Elevador";
        machine.kind = "machine";
        machine.cost = 250'000;
        machine.purchaseDate = civil(2026, 3, 1);
        machine.useDate = machine.purchaseDate;
        machine.life = 5;
        machine.method = app::DepreciationMethod::blueImmediate;
        machine.specialEligible = true;
        machine.confirmed = true;
        ledger.saveAsset(machine);
    }
};

TEST_P(WorkspaceRegime, TheGridAndPrepareFigureTheYearAsItsReturn) {
    const Regime regime = GetParam();
    makeBooks();
    ledger.saveDeclarationMirror(2026, draftFor(regime));

    const app::EtaxLedgerProjection projection = projected(regime);
    ASSERT_TRUE(projection.input());
    const std::optional<std::int64_t> filed = jsonYen(*projection.input(), "/business/depreciation");
    const std::optional<std::int64_t> reviewed = projection.summary().value(L::depreciation);
    EXPECT_EQ(filed.value_or(0), regime == Regime::white ? 0 : 250'000);

    const std::optional<bool> blue = app::storedReturnIsBlue(ledger, 2026);
    ASSERT_TRUE(blue);
    EXPECT_EQ(*blue, regime != Regime::white);
    const app::EntryList books = commercial();
    app::ReportsWorkspace workspace(app::WorkspacePage::declaration, books,
                                    [](const app::Entry&) { return std::string(); },
                                    [](const app::Entry& e) { return e.category.value_or(""); }, {}, books,
                                    ledger.readAssets(), app::VehicleLedger(ledger).readVehicles());
    workspace.setBlueReturnYears(*blue ? std::set<int>{2026} : std::set<int>{});
    workspace.waitForFigures();
    auto* form = workspace.findChild<app::DeclarationForm*>();
    ASSERT_TRUE(form);
    std::optional<std::int64_t> shown;
    std::string text;
    for (const app::GridCell& cell : form->canvas()->cells()) {
        if (cell.kind != app::GridCell::Kind::amount || cell.line != L::depreciation) continue;
        shown = cell.value;
        text = cell.text;
    }
    EXPECT_EQ(shown, reviewed);
    EXPECT_EQ(shown.value_or(0), filed.value_or(0));
    if (regime != Regime::white) {
        EXPECT_EQ(text, "¥ 250.000");
    }
    // The entries left to classify are the return's.
    const auto* toReview = workspace.findChild<QListView*>("workspace-unclassified");
    EXPECT_EQ(toReview ? toReview->model()->rowCount() : 0, int(projection.summary().unclassified().size()));
    EXPECT_EQ(projection.summary().unclassified().size(), regime == Regime::white ? 1u : 0u);

    // The tables' month-by-month business charge of the assets, the year's
    // total in its last column.
    app::ReportsWorkspace tables(app::WorkspacePage::tables, books, [](const app::Entry&) { return std::string(); },
                                 [](const app::Entry& e) { return e.category.value_or(""); }, {}, books,
                                 ledger.readAssets(), app::VehicleLedger(ledger).readVehicles());
    tables.setBlueReturnYears(*blue ? std::set<int>{2026} : std::set<int>{});
    tables.waitForFigures();
    auto* charges = tables.findChild<app::MonthlyGrid*>("grid-assets");
    ASSERT_TRUE(charges);
    EXPECT_EQ(charges->valueText(0, 12).toStdString(), regime == Regime::white ? "¥ 0" : "¥ 250.000");

    // The Prepare screen it opens starts on the return's regime, with the
    // same depreciation.
    std::optional<app::TaxRegime> prepared;
    std::optional<std::int64_t> preparedDepreciation;
    onNextDialog([&](QDialog& dialog) {
        if (auto* screen = dialog.findChild<app::TaxPreparation*>()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 20000));
            prepared = screen->regime();
            preparedDepreciation = screen->summary().value(L::depreciation);
        }
        dialog.reject();
    });
    auto* prepare = workspace.findChild<QPushButton*>("workspace-prepare");
    ASSERT_TRUE(prepare);
    prepare->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared.has_value(); }, 20000));
    EXPECT_EQ(*prepared, regime == Regime::white ? app::TaxRegime::white : app::TaxRegime::blue);
    EXPECT_EQ(preparedDepreciation.value_or(0), filed.value_or(0));
}

// With a rental section in the stored return, the rent, the repair linked to
// the section and the let flat's depreciation are the rental statement's: the
// grid, the tables and Prepare show the business as the return files it.
TEST_P(WorkspaceRegime, TheGridTablesAndPrepareLeaveTheRentalToItsSection) {
    const Regime regime = GetParam();
    makeBooks();
    // 3,000,000 straight line over 22 years: 138,000 a year.
    const LetFlat flat = letFlat(600'000, at(2026, 11, 30), 30'000, at(2026, 8, 1), 3'000'000, civil(2024, 2, 1));
    Json draft = draftFor(regime);
    draft["input"]["extra"]["extensions2026"]["rental"] = {{"expense_entry_ids", {flat.repairId}},
                                                          {"asset_ids", {flat.flatId}}};
    ledger.saveDeclarationMirror(2026, draft);

    app::EtaxLedgerProjection projection(app::Ledger(root_), 2026, draft, false);
    projection.load();
    ASSERT_TRUE(projection.input());
    EXPECT_EQ(projection.rentalEntries().size(), 2u);
    const std::optional<app::StoredReturnBasis> basis = app::storedReturnBasis(ledger, 2026);
    ASSERT_TRUE(basis && basis->rental);
    const std::set<int> blueYears = basis->blue ? std::set<int>{2026} : std::set<int>{};
    const std::map<int, app::RentalSection> rentals{{2026, *basis->rental}};
    const app::EntryList books = commercial();
    const auto workspaceOn = [&](app::WorkspacePage page) {
        auto workspace = std::make_unique<app::ReportsWorkspace>(
            page, books, [](const app::Entry&) { return std::string(); },
            [](const app::Entry& e) { return e.category.value_or(""); }, std::function<void(int)>{}, books,
            ledger.readAssets(), app::VehicleLedger(ledger).readVehicles());
        workspace->setBlueReturnYears(blueYears);
        workspace->setRentalSections(rentals);
        workspace->waitForFigures();
        return workspace;
    };

    // Every entry line of the grid and its depreciation as the return's.
    const auto workspace = workspaceOn(app::WorkspacePage::declaration);
    auto* form = workspace->findChild<app::DeclarationForm*>();
    ASSERT_TRUE(form);
    std::map<L, std::string> shown;
    for (const app::GridCell& cell : form->canvas()->cells()) {
        if (cell.kind != app::GridCell::Kind::amount || !cell.line) continue;
        const L line = *cell.line;
        if (!app::isEntryLine(line) && line != L::depreciation) continue;
        shown[line] = cell.text;
        EXPECT_EQ(cell.value, projection.summary().value(line)) << app::lineInfo(line).name;
    }
    EXPECT_EQ(shown[L::sales], "¥ 1.000.000");
    EXPECT_EQ(shown[L::repairs], "¥ 0");
    EXPECT_EQ(shown[L::depreciation], regime == Regime::white ? "" : "¥ 250.000");
    const auto* toReview = workspace->findChild<QListView*>("workspace-unclassified");
    EXPECT_EQ(toReview ? toReview->model()->rowCount() : 0, int(projection.summary().unclassified().size()))
        << "the rent is not the business's to classify";

    // The tables' business charge of the assets: the flat's is the rental's.
    const auto tables = workspaceOn(app::WorkspacePage::tables);
    auto* charges = tables->findChild<app::MonthlyGrid*>("grid-assets");
    ASSERT_TRUE(charges);
    EXPECT_EQ(charges->valueText(0, 12).toStdString(), regime == Regime::white ? "¥ 0" : "¥ 250.000");

    // Prepare, opened from the grid, figures the same business.
    std::optional<std::int64_t> preparedDepreciation, preparedRepairs;
    std::size_t preparedUnclassified = 0;
    bool opened = false;
    onNextDialog([&](QDialog& dialog) {
        if (auto* screen = dialog.findChild<app::TaxPreparation*>()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 20000));
            preparedDepreciation = screen->summary().value(L::depreciation);
            preparedRepairs = screen->summary().value(L::repairs);
            preparedUnclassified = screen->summary().unclassified().size();
            opened = true;
        }
        dialog.reject();
    });
    auto* prepare = workspace->findChild<QPushButton*>("workspace-prepare");
    ASSERT_TRUE(prepare);
    prepare->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000));
    EXPECT_EQ(preparedDepreciation.value_or(0), jsonYen(*projection.input(), "/business/depreciation").value_or(0));
    EXPECT_EQ(preparedRepairs.value_or(0), 0);
    EXPECT_EQ(preparedUnclassified, projection.summary().unclassified().size());
}

INSTANTIATE_TEST_SUITE_P(Regimes, WorkspaceRegime, ::testing::Values(Regime::white, Regime::blue10),
                         [](const auto& info) { return std::string(info.param == Regime::white ? "white" : "blue"); });

} // namespace
} // namespace dealer_test
