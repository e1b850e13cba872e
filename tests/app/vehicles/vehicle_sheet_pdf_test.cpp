/*
 * Builds the printable sheet of one vehicle from a VehicleAccount and a FinanceBook and checks its
 * texts, table and page, with no file written or PDF rendered. The helpers take the returned
 * document apart: paragraphs gathers the running text, tableOf finds the operations table, and has
 * looks for one exact line. The cases differ in the vehicle's purpose and operations, in the
 * settlements held by the finance book and in the selected language. The language is state shared
 * by the whole process, so the fixture sets it before each test and restores it afterwards.
 */
#include "app/vehicles/vehicle_sheet_pdf.h"

#include <variant>

#include "app/i18n/app_language.h"
#include "support/money_records.h"
#include "vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::Entry;
using app::FinanceBook;
using app::VehicleAccount;
using app::VehiclePurpose;

// Keeps document order and skips blocks of other kinds, so front() is the first paragraph even if
// another kind of block stands before it.
std::vector<std::string> paragraphs(const app::pdf::Document& doc) {
    std::vector<std::string> texts;
    for (const auto& block : doc.blocks)
        if (const auto* p = std::get_if<app::pdf::Paragraph>(&block)) texts.push_back(p->text);
    return texts;
}

// The reference points into doc, which must outlive it. A document without a table throws, so the
// test fails there instead of reading a missing table.
const app::pdf::Table& tableOf(const app::pdf::Document& doc) {
    for (const auto& block : doc.blocks)
        if (const auto* t = std::get_if<app::pdf::Table>(&block)) return *t;
    throw std::logic_error("no table");
}

// Compares whole paragraphs: a line that only contains the text does not count.
bool has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class VehicleSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        app::AppLanguage::select("pt");
    }
    // The Japanese test switches the language, and TearDown runs even after a failed assertion, so
    // the next test starts in Portuguese again.
    void TearDown() override { app::AppLanguage::select("pt"); }
};

TEST_F(VehicleSheetTest, MarginOnlyOnceRealised) {
    const app::Vehicle stock = vehicleOf('a', VehiclePurpose::resale);
    const app::Vehicle customer = vehicleOf('c', VehiclePurpose::customer);
    const std::string inStock = "Em estoque. O resultado da venda ainda não foi realizado.";
    struct Case {
        const char* label;
        app::Vehicle vehicle;
        std::vector<Entry> entries;
        std::string expected;
    };
    // The margin is sales less purchase: 1,000,000 − 900,000 gives 100,000, and a disposal at 0
    // gives −900,000. A customer's car is not stock waiting for a sale, so even without entries it
    // shows a margin of 0.
    const std::vector<Case> cases = {
        {"bought, not sold", stock, {operationOf(stock, "purchase", 900'000, at(2026, 3, 1))}, inStock},
        {"sold",
         stock,
         {operationOf(stock, "purchase", 900'000, at(2026, 3, 1)), operationOf(stock, "sale", 1'000'000, at(2026, 4, 1))},
         "Margem antes de despesas gerais e impostos: ¥ 100.000"},
        {"written off",
         stock,
         {operationOf(stock, "purchase", 900'000, at(2026, 3, 1)), operationOf(stock, "disposal", 0, at(2026, 4, 1))},
         "Margem antes de despesas gerais e impostos: −¥ 900.000"},
        {"customer without entries", customer, {}, "Margem antes de despesas gerais e impostos: ¥ 0"},
    };
    for (const Case& c : cases) {
        const auto texts = paragraphs(app::vehicleSheetDocument(VehicleAccount(c.vehicle, c.entries), FinanceBook{}));
        EXPECT_TRUE(has(texts, c.expected)) << c.label;
        // The two sentences exclude each other: the one about stock may appear only in the case
        // that expects it.
        EXPECT_EQ(has(texts, inStock), c.expected == inStock) << c.label;
    }
}

TEST_F(VehicleSheetTest, OpenAmountOnlyForCreditOperations) {
    const app::Vehicle car = vehicleOf('a', VehiclePurpose::customer);
    Entry cash = operationOf(car, "service", 50'000, at(2026, 3, 1));
    cash.contact = "Sato";
    // An entry with cashMovement false is open until settled. Here 100,000 less the 30,000 settled
    // leaves 70,000, while the cash service above gets an empty cell.
    Entry credit = operationOf(car, "cost", 100'000, at(2026, 3, 2));
    credit.cashMovement = false;
    Entry overpaid = operationOf(car, "sale", 40'000, at(2026, 3, 3));
    overpaid.id = "lancamento-" + hex('e') + ".json";
    // The 45,000 settled exceeds the 40,000 owed; the open amount stops at 0 and does not turn
    // negative.
    overpaid.cashMovement = false;
    Entry moved = operationOf(car, "purchase", 90'000, at(2026, 3, 4));
    moved.cashMovement = false;
    // The open amount starts from accountAmount and not from amount: 60,000 − 10,000 leaves
    // 50,000, where the full 90,000 would leave 80,000.
    moved.accountAmount = 60'000; // the rest came as a trade-in
    const std::string account = app::idOf("conta", 1);
    const FinanceBook book({}, {app::settlementOf(1, credit, 30'000, at(2026, 3, 5), account),
                                app::settlementOf(2, overpaid, 45'000, at(2026, 3, 5), account),
                                app::settlementOf(3, moved, 10'000, at(2026, 3, 5), account)},
                           {});
    // The entries go in newest first, while the rows below are expected by date, oldest first.
    const auto doc = app::vehicleSheetDocument(VehicleAccount(car, {moved, overpaid, credit, cash}), book);
    const auto& table = tableOf(doc);
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.columns[3].title, "A pagar / receber");
    const std::vector<std::string> open = {"", "¥ 70.000", "¥ 0", "¥ 50.000"};
    for (std::size_t r = 0; r < open.size(); ++r) {
        EXPECT_EQ(table.rows[r][3].text, open[r]) << r;
    }
    // The cell holds description, contact and category on three lines. An entry without a contact
    // keeps its empty middle line, as the next row shows.
    EXPECT_EQ(table.rows[0][1].text, "service • Prius 2019\nSato\n売上（収入）金額");
    EXPECT_EQ(table.rows[1][1].text, "cost • Prius 2019\n\n修繕費");
    EXPECT_EQ(table.rows[0][2].text, "¥ 50.000");
}

TEST_F(VehicleSheetTest, JapaneseSheetKeepsTheProductTitle) {
    app::AppLanguage::select("ja");
    app::Vehicle car = vehicleOf('a', VehiclePurpose::resale, "プリウス");
    car.notes = "傷あり";
    const auto doc = app::vehicleSheetDocument(
        VehicleAccount(car, {operationOf(car, "purchase", 900'000, at(2026, 3, 1))}), FinanceBook{});
    const auto texts = paragraphs(doc);
    EXPECT_EQ(texts.front(), "Tolvek Veículos");
    // The amounts are grouped with commas in Japanese, where the Portuguese sheet uses points.
    for (const char* line : {"仕入: ¥ 900,000", "費用: ¥ 0", "売上: ¥ 0", "在庫保有中。販売利益はまだ実現していません。", "傷あり",
                             "社内管理台帳。車両利益は税額や事業全体の最終所得ではありません。"}) {
        EXPECT_TRUE(has(texts, line)) << line;
    }
    const auto& table = tableOf(doc);
    EXPECT_EQ(table.columns[0].title, "日付");
    EXPECT_EQ(table.columns[2].title, "金額（円）");
    EXPECT_EQ(table.columns[3].title, "支払・回収残高");
}

TEST_F(VehicleSheetTest, PageAndFileName) {
    const auto doc = app::vehicleSheetDocument(VehicleAccount(vehicleOf('a', VehiclePurpose::resale), {}), FinanceBook{});
    // A4 in points: 210 mm / 25.4 × 72 = 595.2756 and 297 mm gives 841.8898. The margin of 56.6929
    // is 20 mm.
    EXPECT_NEAR(doc.page.width, 595.2756, 1e-3);
    EXPECT_NEAR(doc.page.height, 841.8898, 1e-3);
    EXPECT_NEAR(doc.page.margin, 56.6929, 1e-3);
    // Only the first eight characters after "veiculo-" reach the file name; the 24 that follow and
    // the ending are dropped.
    EXPECT_EQ(app::vehicleSheetFileName("veiculo-0123abcd" + std::string(24, 'f') + ".json"), "Tolvek-Revavade-0123abcd.pdf");
}

} // namespace
