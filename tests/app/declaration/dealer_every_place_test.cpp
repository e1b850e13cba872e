// One dealer's books holding every kind of vehicle operation, made through
// the store and the vehicle book, read in every place that shows or files
// their figures, on a white return, a blue one of 100,000 and a blue one of
// 650,000 with its balance sheet: every place gives the same purchases,
// stock at both ends, revenue and result, and those are the books' own.

#include <fstream>
#include <string>
#include <unordered_set>

#include "app/store/vehicle_cost_kinds.h"
#include "app/vehicles/vehicle_operations.h"
#include "dealer_books_fixture.h"

namespace dealer_test {
namespace {

// The figures each place is compared on.
struct Figures {
    std::optional<std::int64_t> sales, ownUse, opening, purchases, closing, costOfSales, before;

    friend bool operator==(const Figures&, const Figures&) = default;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
    const auto show = [&](const char* name, const std::optional<std::int64_t>& v) {
        out << name << '=' << (v ? std::to_string(*v) : std::string("none")) << ' ';
    };
    show("sales", f.sales);
    show("ownUse", f.ownUse);
    show("opening", f.opening);
    show("purchases", f.purchases);
    show("closing", f.closing);
    show("costOfSales", f.costOfSales);
    show("before", f.before);
    return out;
}

Figures ofSummary(const app::DeclarationSummary& s) {
    return {s.value(L::sales), s.value(L::ownUse), s.value(L::openingInventory), s.value(L::purchases),
            s.value(L::closingInventory), s.value(L::costOfSales), s.value(L::beforeDeduction)};
}

Figures ofMirror(const app::WhiteTaxMirror& m) {
    return {m.value(L::sales), m.value(L::ownUse), m.value(L::openingInventory), m.value(L::purchases),
            m.value(L::closingInventory), m.value(L::costOfSales), m.value(L::beforeDeduction)};
}

Figures ofGrid(const std::vector<app::GridCell>& cells) {
    const auto at = [&](L line) -> std::optional<std::int64_t> {
        for (const app::GridCell& cell : cells)
            if (cell.kind == app::GridCell::Kind::amount && cell.line == line) return cell.value;
        return std::nullopt;
    };
    return {at(L::sales), at(L::ownUse), at(L::openingInventory), at(L::purchases), at(L::closingInventory),
            at(L::costOfSales), at(L::beforeDeduction)};
}

// The worksheet's row of a line, by its label (the blue worksheet leaves the
// totals out, so those stay none there).
Figures ofWorksheet(const std::vector<app::WorksheetRow>& rows, bool blue) {
    const auto at = [&](L line) -> std::optional<std::int64_t> {
        const auto& info = app::lineInfo(line);
        const std::string head =
            blue ? std::string(info.japanese) : std::string(info.marker) + " " + std::string(info.japanese);
        for (const auto& [label, value] : rows)
            if (label == head || label.starts_with(head + " · ")) return value;
        return std::nullopt;
    };
    return {at(L::sales), at(L::ownUse), at(L::openingInventory), at(L::purchases), at(L::closingInventory),
            at(L::costOfSales), at(L::beforeDeduction)};
}

class EveryPlace : public DealerBook, public ::testing::WithParamInterface<Regime> {
protected:
    // The books, begun in 2025. Their 2026 figures, worked out from what is
    // recorded:
    //   opening stock: the Civic of the opening (700,000) and the Swift
    //     bought in December 2025 (600,000) = 1,300,000;
    //   purchases: Accord 1,000,000 + its capitalised costs 40,000 + Fit on
    //     credit 800,000 + Golf 500,000 + the Wagon R taken in 300,000 + Demio
    //     200,000 + Mira 150,000 + Vitz 400,000 + the owner's Tanto into stock
    //     250,000 + Cube 444,000 − the Civic moved to own assets 700,000
    //     = 3,384,000 (the Note bought and deleted counts nothing);
    //   closing stock: Fit 800,000 + Wagon R 300,000 + Tanto 250,000 + Cube
    //     444,000 (its withdrawal undone) = 1,794,000;
    //   sales: Swift 900,000 + Accord on credit 1,800,000 + Golf 900,000 +
    //     service 120,000 + Demio disposed for 50,000 + Mira scrapped for 0
    //     = 3,770,000; own use: the Vitz at 380,000;
    //   cost of sales 1,300,000 + 3,384,000 − 1,794,000 = 2,890,000;
    //   expenses: the period costs 65,000 + telephone 90,000 + the Civic's
    //     depreciation 700,000 × 0.167 = 116,900 → 271,900;
    //   result 3,770,000 + 380,000 − 2,890,000 − 271,900 = 988,100.
    void makeBooks() {
        const app::Vehicle civic = openingCar("Civic", 700'000, 2025);
        const app::Vehicle swift = stockCar("Swift");
        buy(swift, 600'000, at(2025, 12, 10));
        sell(swift, 900'000, at(2026, 1, 15));
        toOwnAssets(civic, civil(2026, 1, 20));

        const app::Vehicle accord = stockCar("Accord");
        buy(accord, 1'000'000, at(2026, 3, 1));
        int day = 2;
        std::int64_t amount = 1'000;
        for (const app::VehicleCostKind& kind : app::vehicleCostKinds()) {
            cost(accord, std::string(kind.account), amount, at(2026, 3, day++), kind.stockCost);
            amount += 1'000;
        }
        sell(accord, 1'800'000, at(2026, 9, 1), true);
        // Its buyer pays in January: a settlement of the next year moves
        // nothing of this one.
        settle(app::VehicleLedger::vehicleOperationId(accord.id, "sale"), 1'800'000, true, at(2027, 1, 29));

        const app::Vehicle fit = stockCar("Fit");
        buy(fit, 800'000, at(2026, 4, 1), true);
        settle(app::VehicleLedger::vehicleOperationId(fit.id, "purchase"), 800'000, false, at(2027, 1, 30));
        service(fit, 120'000, at(2026, 4, 2));

        const app::Vehicle golf = stockCar("Golf");
        buy(golf, 500'000, at(2026, 4, 10));
        sellWithTradeIn(golf, 900'000, newVehicle(app::VehiclePurpose::resale, "Wagon R"), 300'000,
                        at(2026, 5, 1));

        const app::Vehicle demio = stockCar("Demio");
        buy(demio, 200'000, at(2026, 2, 1));
        dispose(demio, 50'000, at(2026, 6, 1));
        const app::Vehicle mira = stockCar("Mira");
        buy(mira, 150'000, at(2026, 2, 2));
        dispose(mira, 0, at(2026, 6, 2));

        const app::Vehicle vitz = stockCar("Vitz");
        buy(vitz, 400'000, at(2026, 3, 3));
        toOwnUse(vitz, 380'000, at(2026, 7, 1));
        const app::Vehicle tanto = privateCar("Tanto");
        intoStock(tanto, 250'000, at(2026, 7, 2));

        const app::Vehicle note = stockCar("Note");
        buy(note, 333'000, at(2026, 8, 1));
        book.deleteVehicleOperation(app::VehicleLedger::vehicleOperationId(note.id, "purchase"));
        const app::Vehicle cube = stockCar("Cube");
        buy(cube, 444'000, at(2026, 8, 2));
        toOwnUse(cube, 400'000, at(2026, 8, 3));
        life.undoVehiclePurpose(storedVehicle(cube.id));

        expense("通信費", 90'000, at(2026, 10, 1));
    }

    // All in cash but the Accord's sale (receivable), the Fit (payable), the
    // Tanto (the owner's contribution) and the Vitz (the owner's drawing);
    // the Accord and the Fit are settled through the bank in 2027.
    // Cash: 5,000,000 + receipts 900,000 + 600,000 + 120,000 + 50,000 −
    // payments 1,000,000 + 105,000 + 500,000 + 200,000 + 150,000 + 400,000 +
    // 444,000 + 90,000 = 3,781,000. Closing assets 3,781,000 + 1,800,000 +
    // 1,794,000 + the Civic's book value 583,100 + drawings 380,000 =
    // 8,338,100 = 800,000 + 250,000 + capital 6,300,000 + result 988,100.
    static Balance balance() {
        return {{{"assets", {{"cash", 5'000'000}, {"inventory", 1'300'000}}},
                 {"liabilities", {{"accounts_payable", 0}}},
                 {"capital", 6'300'000}},
                {{"assets",
                  {{"cash", 3'781'000},
                   {"accounts_receivable", 1'800'000},
                   {"inventory", 1'794'000},
                   {"vehicles", 583'100},
                   {"owner_drawings", 380'000}}},
                 {"liabilities", {{"accounts_payable", 800'000}, {"owner_contribution", 250'000}}},
                 {"capital", 6'300'000}}};
    }

    // The record of an operation of a vehicle the books hold no record of
    // (deleted, or not yet received from another device), as the store
    // keeps it; its id.
    std::string strayOperation(const char* kind, std::int64_t amount, const char* date) {
        const std::string id = "lancamento-" + std::string(32, 'e') + ".json";
        const Json record = {{"description", std::string(kind) + " • Corolla"}, {"amount", amount},
                             {"isIncome", false}, {"date", date}, {"usage", "commercial"},
                             {"category", "仕入金額"}, {"accountId", nullptr}, {"cashMovement", true},
                             {"vehicleId", "veiculo-" + std::string(32, 'e') + ".json"}, {"vehicleKind", kind},
                             {"vehicleStockCost", true}, {"wifiRevision", 1}};
        std::ofstream(root_ / id, std::ios::binary) << core::compactJson(record);
        return id;
    }

    // Every place that shows the books' figures, each as the user reads it:
    // the Vehicles screen's stock and the view's movements of it, the
    // statement lines and their grid, the Prepare screen with its worksheet
    // and mirror, and the declaration's review and engine input.
    // With the return's rental section, each place reads it as the screens do.
    std::map<std::string, Figures> shownPlaces(Regime regime, const Figures& books,
                                               const app::EtaxLedgerProjection& projection,
                                               const std::optional<app::RentalSection>& rental = std::nullopt) {
        const bool blue = regime != Regime::white;
        std::map<std::string, Figures> places;
        const std::vector<app::Vehicle> vehicles = app::VehicleLedger(ledger).readVehicles();

        const std::vector<app::Entry> shown = app::bookedVehicleEntries(entries(), vehicles);
        const auto view = app::FiscalView::ofBooks(ledger.readAssets(), commercial(), vehicles, 2026, blue, rental);
        const app::VehicleStockMovements& stock = view->vehicleStock();
        EXPECT_EQ(stock.opening, app::vehicleInventory(shown, app::endOfYearBefore(2026)));
        EXPECT_EQ(stock.closing, app::vehicleInventory(shown, app::endOfYearBefore(2027)));
        EXPECT_EQ(stock.opening, books.opening);
        EXPECT_EQ(stock.closing, books.closing);
        EXPECT_EQ(stock.opening + stock.bought + stock.entered - stock.sold - stock.toAssets - stock.toOwnUse,
                  stock.closing);
        EXPECT_EQ(stock.toAssets, 700'000);
        EXPECT_EQ(stock.toOwnUse, 400'000);
        EXPECT_EQ(stock.sold, 600'000 + 1'040'000 + 500'000 + 200'000 + 150'000) << "the scrapped Mira left stock too";

        // The statement lines and their grid, as the reports workspace reads them.
        const auto grid = app::FiscalView::ofBooks(ledger.readAssets(), commercial(), vehicles, 2026, false, rental);
        const app::DeclarationSummary lines(grid->statement(), {{L::depreciation, grid->businessDepreciation()}});
        places["statement lines"] = ofSummary(lines);
        places["grid"] = ofGrid(app::statementGrid(lines));

        // The Prepare screen, its worksheet and mirrors, nothing typed but 0s.
        app::ManualValues typed{{L::ownUse, 0}, {L::openingInventory, 0}, {L::closingInventory, 0}, {L::badDebt, 0}};
        if (!blue) typed[L::familyDeduction] = 0;
        const app::ManualValues manual = app::effectiveAdjustments(typed, true, view->businessDepreciation());
        const app::DeclarationSummary prepare(view->preparationStatement(), manual);
        places["prepare"] = ofSummary(prepare);
        const app::MirrorAssetRows assetRows = app::preparationAssetRows(view->assetReport(), true, blue, rental);
        for (const app::AssetYear& row : assetRows.rows)
            EXPECT_FALSE(rental && rental->assetIds.contains(row.asset.id)) << "a rental asset on the business mirror";
        if (blue) {
            const app::BlueTaxMirror mirror(manual, assetRows, "Auto Yamamoto", {}, view->blueEntries());
            places["blue mirror"] = ofMirror(mirror.base());
            EXPECT_EQ(mirror.inputs().at("asset.inventory.opening"), books.opening);
            EXPECT_EQ(mirror.inputs().at("asset.inventory.closing"), books.closing) << "no scrapped car on the balance";
            Figures sheet = ofWorksheet(app::worksheetRows(prepare, app::TaxRegime::blue, {}, &mirror), true);
            EXPECT_EQ(sheet.costOfSales, std::nullopt);
            sheet.costOfSales = books.costOfSales;
            sheet.before = books.before;
            places["worksheet"] = sheet;
        } else {
            places["white mirror"] = ofMirror(app::WhiteTaxMirror(prepare, 2026, assetRows));
            places["worksheet"] = ofWorksheet(app::worksheetRows(prepare, app::TaxRegime::white, {}, nullptr), false);
        }

        places["review"] = ofSummary(projection.summary());
        EXPECT_TRUE(projection.input());
        if (const auto& input = projection.input()) {
            const auto in = [&](const char* key) { return jsonYen(*input, std::string("/business/") + key); };
            places["engine input"] = {in("sales"), in("household_consumption"), in("opening_inventory"),
                                      in("purchases"), in("closing_inventory"), books.costOfSales, books.before};
        }
        return places;
    }
};

TEST_P(EveryPlace, AgreesOnTheBooksFigures) {
    const Regime regime = GetParam();
    const bool blue = regime != Regime::white;
    makeBooks();
    const Figures books{3'770'000, 380'000, 1'300'000, 3'384'000, 1'794'000, 2'890'000, 988'100};

    // The declaration: its review, its engine input, the return and its paper.
    const std::optional<Balance> sheet = regime == Regime::blue65 ? std::optional(balance()) : std::nullopt;
    const app::EtaxLedgerProjection projection = projected(regime, sheet);
    std::map<std::string, Figures> places = shownPlaces(regime, books, projection);
    ASSERT_TRUE(projection.input());
    ASSERT_TRUE(projection.result());
    const Json& input = *projection.input();
    const Json& result = *projection.result();
    EXPECT_EQ(Json(projection.issues()), Json::array());
    const auto in = [&](const char* key) { return jsonYen(input, std::string("/business/") + key); };
    const std::string before = blue ? "/tax/values/aoiro_business_before_deduction" : "/tax/values/business_income";
    const std::int64_t revenue = *jsonYen(result, "/tax/values/business_revenue");
    places["return"] = {revenue - *in("household_consumption"), in("household_consumption"), in("opening_inventory"),
                        in("purchases"), in("closing_inventory"), books.costOfSales, jsonYen(result, before)};
    ASSERT_TRUE(result.contains("paper_document")) << result["issues"];
    const std::string& paper = result["paper_document"].get_ref<const std::string&>();
    const auto tag = [&](const char* code) -> std::optional<std::int64_t> {
        const auto text = tagText(paper, code);
        if (!text) return std::nullopt;
        return std::stoll(*text);
    };
    if (blue) {
        places["paper"] = {books.sales, books.ownUse, tag("AMF00120"), tag("AMF00130"), tag("AMF00150"),
                           tag("AMF00160"), books.before};
        EXPECT_EQ(tag("AMF00990"), books.purchases) << "the months' purchases";
    } else {
        places["paper"] = {tag("AIG00030"), tag("AIG00040"), tag("AIG00080"), tag("AIG00090"), tag("AIG00110"),
                           tag("AIG00120"), tag("AIG00370")};
    }

    for (const auto& [place, figures] : places) EXPECT_EQ(figures, books) << place;
}

// An operation whose vehicle record is gone counts in no place: each shows
// the books' figures without it, and the return waits for its review.
TEST_P(EveryPlace, AnOperationOfAVehicleWithoutItsRecordCountsInNoPlace) {
    const Regime regime = GetParam();
    makeBooks();
    const std::string stray = strayOperation("purchase", 500'000, "2026-11-02T03:00:00.000Z");
    const Figures books{3'770'000, 380'000, 1'300'000, 3'384'000, 1'794'000, 2'890'000, 988'100};

    const std::optional<Balance> sheet = regime == Regime::blue65 ? std::optional(balance()) : std::nullopt;
    const app::EtaxLedgerProjection projection = projected(regime, sheet);
    EXPECT_EQ(projection.unbookedVehicleOperations(), std::unordered_set<std::string>{stray});
    EXPECT_FALSE(projection.accountingReady());
    const std::map<std::string, Figures> places = shownPlaces(regime, books, projection);
    for (const auto& [place, figures] : places) EXPECT_EQ(figures, books) << place;
}

// A flat let beside the dealing, with its section in the return: the rent, the
// repair linked to the section and the flat's depreciation are the rental
// statement's (不動産所得). Every place shows the dealer's figures alone, and
// the return carries the rental on its own section, nothing lost.
TEST_P(EveryPlace, ARentalSectionTakesItsIncomeExpensesAndAssetOutOfTheBusinessInEveryPlace) {
    const Regime regime = GetParam();
    makeBooks();
    // 6,000,000 straight line over 22 years (0.046): 276,000 a year.
    const LetFlat flat = letFlat(960'000, at(2026, 12, 25), 45'000, at(2026, 9, 10), 6'000'000, civil(2024, 1, 5));
    const Figures books{3'770'000, 380'000, 1'300'000, 3'384'000, 1'794'000, 2'890'000, 988'100};

    // The balance sheet holds the flat at its book value (5,448,000 after 2024
    // and 2025, 5,172,000 at the end of 2026); its year's charge is the
    // rental's, so it leaves the business as a drawing.
    std::optional<Balance> sheet;
    if (regime == Regime::blue65) {
        sheet = balance();
        sheet->opening["assets"]["buildings"] = 5'448'000;
        sheet->opening["capital"] = 6'300'000 + 5'448'000;
        sheet->closing["assets"]["buildings"] = 5'172'000;
        sheet->closing["assets"]["owner_drawings"] = 380'000 + 276'000;
        sheet->closing["capital"] = 6'300'000 + 5'448'000;
    }
    Json draft = draftFor(regime, sheet);
    draft["input"]["extra"]["extensions2026"]["rental"] = {
        {"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
        {"properties", {{{"id", "p1"}, {"kind", "apartment"}, {"use", "residential"}, {"address", "名古屋市中区栄2-2"},
                         {"tenant_name", "佐藤"}, {"tenant_address", "名古屋市中区栄2-2"}, {"contract_from", "2026-01"},
                         {"contract_to", "2027-12"}, {"rent_periods", {{{"months", 12}, {"monthly", 80'000}}}}}}},
        {"expense_entry_ids", {flat.repairId}}, {"asset_ids", {flat.flatId}}};
    const std::optional<app::RentalSection> rental = app::declarationRental(draft);
    ASSERT_TRUE(rental);
    app::EtaxLedgerProjection projection(app::Ledger(root_), 2026, draft, false);
    projection.load();
    EXPECT_EQ(Json(projection.issues()), Json::array());
    const std::map<std::string, Figures> places = shownPlaces(regime, books, projection, rental);
    for (const auto& [place, figures] : places) EXPECT_EQ(figures, books) << place;

    ASSERT_TRUE(projection.input());
    const Json& section = (*projection.input())["extra"]["extensions2026"]["rental"];
    EXPECT_EQ(section["ledger_totals"]["rent"], 960'000);
    EXPECT_EQ(section["expenses"]["repairs"], 45'000);
    ASSERT_EQ(section["depreciation_rows"].size(), 1u);
    EXPECT_EQ(section["depreciation_rows"][0]["deductible"], 276'000);
    EXPECT_EQ(projection.businessDepreciation(), 116'900);
}

INSTANTIATE_TEST_SUITE_P(Regimes, EveryPlace, ::testing::Values(Regime::white, Regime::blue10, Regime::blue65),
                         [](const auto& info) {
                             switch (info.param) {
                             case Regime::white: return std::string("white");
                             case Regime::blue10: return std::string("blue100k");
                             case Regime::blue65: return std::string("blue650k");
                             }
                             return std::string();
                         });

} // namespace
} // namespace dealer_test
