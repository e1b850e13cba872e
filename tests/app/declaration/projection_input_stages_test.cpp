// The stages that turn the counted books into the engine's input, each on
// its own: the confirmation stamp, the statement's figures and expenses, what
// a blue return adds, the asset rows and the preview's stand-ins.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/declaration/etax_ledger_rows.h"
#include "app/declaration/projection_asset_rows.h"
#include "app/declaration/projection_blue.h"
#include "app/declaration/projection_business_lines.h"
#include "app/declaration/projection_stamp.h"
#include "app/declaration/projection_stand_ins.h"
#include "app/reports/fiscal_view.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace {

using app::DeclarationLine;
using app::Entry;
using core::Json;
namespace projection = app::projection;

// The id doubles as the description, and each entry falls on the 10th of a month of 2026. The
// month matters to the monthly split, so other tests leave it at May.
Entry bookEntry(const std::string& id, std::int64_t amount, bool income, std::optional<std::string> category,
                int month = 5) {
    Entry e;
    e.id = id;
    e.description = id;
    e.amount = amount;
    e.isIncome = income;
    e.usage = app::Usage::commercial;
    e.date = core::DateTime::local(2026, month, 10, 12);
    e.category = std::move(category);
    return e;
}

// The mark repeated 32 times makes the id, so two assets with different marks never share one. Use
// starts on 2025-01-01 with a life of 8, which makes 2026 a whole year of use within that life
// unless a disposal cuts it short.
app::FixedAsset assetOf(char mark, std::int64_t cost, const char* method, const char* disposed = nullptr) {
    Json record = {{"id", "bem-" + std::string(32, mark) + ".json"},
                   {"name", std::string("Bem ") + mark},
                   {"kind", "machine"},
                   {"cost", cost},
                   {"purchaseDate", "2025-01-01"},
                   {"useDate", "2025-01-01"},
                   {"life", 8},
                   {"method", method},
                   {"confirmed", true}};
    // The two disposal keys are written together or not at all; an asset still held has neither
    // key, not a null one.
    if (disposed) {
        record["disposalDate"] = disposed;
        record["disposalReason"] = "sucata";
    }
    return app::FixedAsset::fromJson(record);
}

// The stamp is the hash of the whole document it confirms, however it is
// streamed: every part of the books counts, the confirmation's own record
// does not.
TEST(ProjectionStages, TheStampIsTheHashOfTheWholeDocumentItConfirms) {
    // A business share of 40 brings in the one key of an entry that is optional in the document
    // below.
    Entry shared = bookEntry("e-1", 1'000, false, "雑費");
    shared.businessPercent = 40;
    // The quotes, the tab, the backslash, the newline and the control character all need escaping
    // in JSON. A streamed stamp that escapes any of them differently from core::compactJson gives
    // another hash.
    Entry odd = bookEntry("odd \"id\"\t", -5, true, "a\"b\\c\n\u0001");
    odd.usage = app::Usage::personal;
    // With no category the document carries a null under that key, so leaving the key out would
    // change the stamp.
    Entry uncategorised = bookEntry("e-3", 7, false, std::nullopt);
    app::Vehicle vehicle;
    vehicle.id = "veiculo-" + std::string(32, 'c') + ".json";
    vehicle.name = "Kei truck";

    // These books have no business, so the company is null while the lists stay present and empty.
    app::DeclarationBooks empty;
    app::DeclarationBooks full;
    full.business = app::Business{"Oficina Sato", std::nullopt, app::Usage::commercial};
    full.entries = app::EntryList(std::vector<Entry>{shared, odd, uncategorised, bookEntry("e-4", 3, true, "雑費")});
    full.assets = {assetOf('a', 400'000, "linear")};
    full.vehicles = {vehicle};
    full.fiscalYear = {{"incomeProfile", 1}};

    // The reference is built in one piece, and the stamp must match its text byte for byte. A key
    // added to, renamed in or dropped from the stamped document has to change here as well, or the
    // hashes part.
    const auto document = [](int year, const app::DeclarationBooks& books, const Json& draft) {
        Json entries = Json::array();
        for (const Entry& e : books.entries) {
            Json item = {{"id", e.id},
                         {"value", e.amount},
                         {"date", e.date.toLocal().toIso8601String()},
                         {"category", e.category ? Json(*e.category) : Json()},
                         {"usage", app::usageName(e.usage)}};
            // Unlike the category, an unset share leaves no key behind.
            if (e.businessPercent) item["business_percent"] = *e.businessPercent;
            entries.push_back(std::move(item));
        }
        Json assets = Json::array();
        for (const app::FixedAsset& a : books.assets) assets.push_back(a.toJson());
        Json vehicles = Json::array();
        for (const app::Vehicle& v : books.vehicles) vehicles.push_back(v.toJson());
        return Json{{"year", year},
                    {"company", books.business ? Json(books.business->name) : Json()},
                    {"entries", std::move(entries)},
                    {"assets", std::move(assets)},
                    {"vehicles", std::move(vehicles)},
                    {"fiscal", books.fiscalYear},
                    {"draft", draft}};
    };
    const Json draft = {{"scope_confirmed", true}, {"input", {{"declaration_kind", "salary"}}}};
    // The draft of the second case is a JSON null, which must enter the document as null and not
    // as an empty map.
    struct Case {
        const char* name;
        int year;
        const app::DeclarationBooks* books;
        Json draft;
    } cases[] = {
        {"nothing in the books", 2026, &empty, Json::object()},
        {"a draft that is no map", 2025, &empty, nullptr},
        {"every part of the books", 2026, &full, draft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projection::confirmationStamp(c.year, *c.books, c.draft),
                  core::wifiFingerprint(core::compactJson(document(c.year, *c.books, c.draft))))
            << c.name;

    // Confirming writes these two keys into the draft. If they counted, storing the stamp would
    // alter the very document it confirms and it could never match again.
    Json confirmed = draft;
    confirmed["last_operation"] = {{"kind", "confirm"}};
    confirmed["confirmed_stamp"] = "abc";
    EXPECT_EQ(projection::confirmationStamp(2026, full, confirmed), projection::confirmationStamp(2026, full, draft));
    // The same books and draft under another year must not pass for confirmed.
    EXPECT_NE(projection::confirmationStamp(2025, full, draft), projection::confirmationStamp(2026, full, draft));
}

// The business map and the expenses are the statement's lines; a blue
// return's family pay joins the expenses once.
TEST(ProjectionStages, TheBusinessFiguresAndExpensesAreTheStatementsLines) {
    using L = DeclarationLine;
    // Rent 100, misc 50 and outsourcing 70 add up to the 220 expected as expenses without
    // depreciation; the 300 of stock is a purchase and stays out of them.
    const std::vector<Entry> books{bookEntry("sale", 1'000, true, "売上（収入）金額"),
                                   bookEntry("stock", 300, false, "仕入金額"),
                                   bookEntry("rent", 100, false, "地代家賃"),
                                   bookEntry("misc", 50, false, "雑費"),
                                   bookEntry("outsourced", 70, false, "外注工賃")};
    // The 20 of depreciation differs on purpose from the 400 passed below: the figures must show
    // the argument and leave the statement's own depreciation out of the 220.
    const app::DeclarationSummary lines(books, 2026,
                                        {{L::openingInventory, 10}, {L::depreciation, 20}});
    const auto figures = [](Json depreciation) {
        return Json{{"sales", 1'000},     {"other_revenue", 0},
                    {"household_consumption", 0}, {"opening_inventory", 10},
                    {"purchases", 300},   {"closing_inventory", 0},
                    {"expenses_excluding_depreciation", 220}, {"depreciation", std::move(depreciation)}};
    };
    EXPECT_EQ(projection::businessFigures(lines, 400), figures(400));
    // Depreciation not yet known is written as null, which keeps it apart from a real 0.
    EXPECT_EQ(projection::businessFigures(lines, std::nullopt), figures(nullptr));

    // The family pay {30, 10} moves two figures by different amounts: misc rises by its first
    // number, 50 + 30 = 80, and the expenses total by its second, 220 + 10 = 230.
    struct Case {
        const char* name;
        std::optional<projection::FamilyPay> pay;
        std::int64_t misc, expensesExcludingDepreciation;
    } cases[] = {
        {"a white return", std::nullopt, 50, 220},
        {"a blue return's family pay", projection::FamilyPay{30, 10}, 80, 230},
    };
    for (const Case& c : cases) {
        // The call changes the input in place, so each case starts from a new one; otherwise the
        // family pay would land on figures already changed. The foreign key kept must survive,
        // while the typed rent of 999 gives way to the books' 100.
        Json input = {{"business", figures(400)},
                      {"details", {{"expenses", {{"kept", 1}, {"rent", 999}}}}},
                      {"extra", Json::object()}};
        projection::addExpenseLines(input, lines, c.pay);
        EXPECT_EQ(input["details"]["expenses"],
                  (Json{{"kept", 1}, {"rent", 100}, {"repairs", 0}, {"supplies", 0}, {"travel", 0},
                        {"utilities", 0}, {"misc", c.misc}}))
            << c.name;
        // Bad debts are null because no value was given for that line, whereas the lines that
        // merely have no entries are 0.
        EXPECT_EQ(input["extra"]["extra_expenses"],
                  (Json{{"outsourcing", 70}, {"bad_debts", nullptr}, {"interest", 0}, {"business_taxes", 0},
                        {"shipping", 0}, {"communications", 0}, {"advertising", 0}, {"entertainment", 0},
                        {"property_insurance", 0}, {"employee_welfare", 0}}))
            << c.name;
        EXPECT_EQ(input["business"]["expenses_excluding_depreciation"], c.expensesExcludingDepreciation) << c.name;
    }
    // Expenses that are text instead of a map are refused with a TypeError, not overwritten.
    Json broken = {{"business", figures(400)}, {"details", {{"expenses", "x"}}}, {"extra", Json::object()}};
    EXPECT_THROW(projection::addExpenseLines(broken, lines, std::nullopt), core::TypeError);
}

// A blue return reports its activity, holds its balance sheet to the asset
// report and splits the sales and purchases by month.
TEST(ProjectionStages, TheBlueReturnsBalanceAndMonthsFollowTheBooks) {
    // A null or absent figure counts as no activity, and so does 0. Purchases of -3 count as
    // activity, so the test is for a figure other than zero, not above it.
    for (const auto& [business, active] :
         {std::pair{Json{{"sales", 0}, {"purchases", nullptr}}, false}, std::pair{Json{{"sales", 0}, {"purchases", -3}}, true},
          std::pair{Json::object(), false}})
        EXPECT_EQ(projection::businessActive(business), active) << business.dump();

    // The vehicles stand at 0 in the report and are missing from the stored groups that agree with
    // it, so a group may be left out when its amount is 0.
    const std::vector<std::pair<std::string, std::int64_t>> report{{"machines", 300}, {"vehicles", 0}};
    struct Case {
        const char* name;
        Json stored;
        bool agrees;
    } cases[] = {
        {"the groups as the report", {{"machines", 300}}, true},
        {"a null group counts as 0", {{"machines", 300}, {"land", nullptr}}, true},
        {"a group the report lacks", {{"machines", 300}, {"tools", 5}}, false},
        {"a group other than the report", {{"machines", 299}}, false},
        {"nothing typed", nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(projection::balanceSideAgrees(c.stored, report), c.agrees) << c.name;
    // With nothing in the report, nothing typed agrees; the same null fails above, where the
    // report holds 300 of machines.
    EXPECT_TRUE(projection::balanceSideAgrees(nullptr, {}));

    // The two January sales must add up to 1,500, and the June expense is neither a sale nor a
    // purchase, so June stays at 0 for both.
    const std::vector<Entry> books{bookEntry("jan", 1'000, true, "売上（収入）金額", 1),
                                   bookEntry("jan-2", 500, true, "売上（収入）金額", 1),
                                   bookEntry("dec", 300, false, "仕入金額", 12),
                                   bookEntry("other", 77, false, "雑費", 6)};
    const Json monthly = projection::monthlyFigures(app::DeclarationSummary(books, 2026, {}));
    ASSERT_EQ(monthly.size(), 12U);
    // The array starts at January, so index 0 is month 1 and index 11 is December. Months without
    // entries still have a row of zeros.
    for (std::size_t month = 0; month < 12; ++month) {
        const Json expected = {{"sales", month == 0 ? 1'500 : 0}, {"purchases", month == 11 ? 300 : 0}};
        EXPECT_EQ(monthly[month], expected) << month + 1;
    }
}

// The business's rows leave out the rental's assets and those not
// depreciated over the year; the disposals are the year's, relief sources
// excepted.
TEST(ProjectionStages, TheAssetRowsEachTakeTheirOwnAssets) {
    const app::FixedAsset machine = assetOf('a', 400'000, "linear");
    const app::FixedAsset small = assetOf('b', 80'000, "immediate");
    const app::FixedAsset rented = assetOf('c', 600'000, "linear");
    const app::FixedAsset scrapped = assetOf('d', 300'000, "linear", "2026-05-01");
    // This asset is kept out of the view built next, so the report has no row for it; it serves
    // the last check on disposals.
    app::FixedAsset source = assetOf('e', 300'000, "linear", "2026-04-01");
    source.fiscalRelief = Json{{"role", "source"}};
    const auto view = app::FiscalView::ofBooks({machine, small, rented, scrapped}, app::EntryList(), {}, 2026, false,
                                               std::nullopt);
    // The report is borrowed from the view, which must stay alive for as long as the report is
    // read.
    const app::AssetInventoryReport& report = view->assetReport();
    const std::set<std::string> rental{rented.id};
    const auto ids = [](const Json& rows) {
        std::vector<std::string> out;
        for (const Json& row : rows) out.push_back(row.at("id").get<std::string>());
        return out;
    };
    const auto rowIds = [](const std::vector<const app::AssetYear*>& rows) {
        std::vector<std::string> out;
        for (const app::AssetYear* row : rows) out.push_back(row->asset.id);
        return out;
    };

    const projection::BusinessAssetRows business = projection::businessAssetRows(report, rental, 2026);
    // The small asset drops out for its immediate method and the rented one for its id. The
    // scrapped machine stays, since it was still in use for part of 2026.
    EXPECT_EQ(ids(business.rows), (std::vector<std::string>{machine.id, scrapped.id}));
    for (const Json& row : business.rows) EXPECT_EQ(row.at("year"), 2026);
    EXPECT_EQ(business.useHistory, Json::array());
    // With no rental ids the rented asset comes back between the other two, in the order the
    // assets were given to the view.
    EXPECT_EQ(ids(projection::businessAssetRows(report, {}, 2026).rows),
              (std::vector<std::string>{machine.id, rented.id, scrapped.id}));

    // Being named as a rental is not enough: the small asset is in the set too, but its immediate
    // method keeps it out.
    EXPECT_EQ(rowIds(projection::rentalAssetRows(report, {rented.id, small.id})),
              std::vector<std::string>{rented.id});

    const auto disposed = projection::disposedAssetRows({machine, scrapped}, report, 2026);
    ASSERT_TRUE(disposed);
    EXPECT_EQ(rowIds(*disposed), std::vector<std::string>{scrapped.id});
    // When the year has no disposal to report, the result holds no value at all, as opposed to an
    // empty list.
    EXPECT_FALSE(projection::disposedAssetRows({machine, scrapped}, report, 2025));
    EXPECT_FALSE(projection::disposedAssetRows({machine, source}, report, 2026));
}

// A preview stands in for the employees' share of the wages and for the
// rents the typed rows do not make.
TEST(ProjectionStages, ThePreviewStandsInForTheRowsLeftOpen) {
    struct WageCase {
        const char* name;
        projection::WageLine wages;
        std::optional<Json> rows;
    } wageCases[] = {
        {"white, the whole line", {500, false, false, 0, 0}, Json::array({app::standInWage(500)})},
        {"white, no wages", {0, false, true, 0, 0}, Json::array()},
        {"blue, the line less the family pay", {500, true, true, 200, 50}, Json::array({app::standInWage(350)})},
        {"blue, the family pay makes the line", {200, true, true, 200, 0}, Json::array()},
        {"blue, unsound links", {500, true, false, 200, 0}, std::nullopt},
        {"blue, family pay over the line", {100, true, true, 200, 0}, std::nullopt},
    };
    for (const WageCase& c : wageCases) EXPECT_EQ(projection::standInWageRows(c.wages), c.rows) << c.name;

    struct RentCase {
        const char* name;
        Json profile;
        std::int64_t rent;
        std::optional<Json> rents;
    } rentCases[] = {
        {"typed rows make the rent", {{"rents", {{{"deductible", 60}}, {{"deductible", 40}}}}}, 100, std::nullopt},
        {"typed rows short of the rent", {{"rents", {{{"deductible", 60}}}}}, 100,
         Json::array({app::standInRent(100)})},
        {"no rows, a rent", Json::object(), 100, Json::array({app::standInRent(100)})},
        {"rows without a rent", {{"rents", {{{"deductible", 60}}}}}, 0, Json::array()},
        {"no rows, no rent", Json::object(), 0, std::nullopt},
    };
    for (const RentCase& c : rentCases) EXPECT_EQ(projection::standInRents(c.profile, c.rent), c.rents) << c.name;
    EXPECT_THROW(projection::standInRents(Json{{"rents", {7}}}, 100), core::TypeError);
}

} // namespace
