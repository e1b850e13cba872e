/*
 * Checks how tax figures become worksheet rows and how those rows are laid out for printing. A
 * DeclarationSummary, built directly or taken from a BlueTaxMirror, goes through worksheetRows
 * into pairs of label and amount, which taxWorksheetDocument turns into a table. Labels follow the
 * language chosen through AppLanguage; that choice outlasts a single test, so the tests that
 * select one end on "pt".
 */
#include "app/reports/tax_worksheet.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "report_entries.h"

namespace app {
namespace {

using L = DeclarationLine;
using test::bookEntry;

TEST(TaxWorksheetTest, WhiteRowsListValuedLinesWithMarkers) {
    AppLanguage::select("ja");
    const DeclarationSummary summary({bookEntry(true, 1000, "売上（収入）金額", 2025)}, 2025, {});
    const auto rows = worksheetRows(summary, TaxRegime::white, {}, nullptr);
    std::vector<std::string> labels;
    for (const auto& [label, amount] : rows) labels.push_back(label);
    EXPECT_EQ(labels.front(), "① 売上（収入）金額");
    EXPECT_EQ(rows.size(), 33u - 3); // depreciation, bad debts and family deduction pending
    EXPECT_EQ(rows.back(), (WorksheetRow{"㉑ 所得金額", 1000}));
    AppLanguage::select("pt");
    EXPECT_EQ(worksheetRows(summary, TaxRegime::white, {}, nullptr).front().first, "① 売上（収入）金額 · Vendas e serviços");
}

TEST(TaxWorksheetTest, BlueRowsSkipTotalsAndEndWithTwentyFourMonths) {
    AppLanguage::select("ja");
    const std::vector<Entry> entries{bookEntry(true, 600'000, "売上（収入）金額", 2025, 2),
                                     bookEntry(false, 900'000, "仕入金額", 2025, 3)};
    // A typed 0 is a value, so these two lines keep their rows. In the white test above the same
    // lines are absent from the map, and their rows are left out.
    const ManualValues manual{{L::depreciation, 0}, {L::badDebt, 0}};
    const BlueInputs inputs{{"reversals", 0}, {"allocations", 0}, {"familySalary", 0}, {"deduction", 100'000}};
    const BlueTaxMirror mirror(manual, {}, "Loja", inputs, entries, 2025);
    const auto rows = worksheetRows(mirror.summary(), TaxRegime::blue, inputs, &mirror);
    for (const auto& [label, amount] : rows) {
        EXPECT_NE(label, "計");
        EXPECT_NE(label, "専従者控除");
    }
    ASSERT_GE(rows.size(), 24u);
    // The tail is twelve pairs, sales then purchases, so month m has its sales at size - 24 + 2 *
    // (m - 1) and its purchases one further on. That puts February's sales at size - 22 and
    // March's purchases at size - 19.
    EXPECT_EQ(rows[rows.size() - 24], (WorksheetRow{tr("{0}月 · Vendas classificadas no mês", {"1"}), 0}));
    EXPECT_EQ(rows[rows.size() - 21], (WorksheetRow{tr("{0}月 · Compras classificadas no mês", {"2"}), 0}));
    EXPECT_EQ(rows[rows.size() - 22].second, 600'000);
    EXPECT_EQ(rows[rows.size() - 19].second, 900'000);
    const auto closing = std::find(rows.begin(), rows.end(), WorksheetRow{"専従者給与", 0});
    EXPECT_NE(closing, rows.end()); // typed as 0: listed
    const auto result = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first.starts_with("㊺"); });
    ASSERT_NE(result, rows.end());
    // 600,000 of sales less 900,000 of purchases; the 100,000 deduction does not deepen the loss.
    EXPECT_EQ(result->second, -300'000);

    const auto doc = taxWorksheetDocument("Loja", TaxRegime::blue, rows, 2025);
    const auto& table = std::get<pdf::Table>(doc.blocks[5]);
    const auto negative = std::find_if(table.rows.begin(), table.rows.end(),
                                       [](const auto& row) { return row[0].text.starts_with("㊺"); });
    EXPECT_EQ((*negative)[1].text, "-¥ 300,000");
    EXPECT_EQ((*negative)[1].face, pdf::Face::figures);
    EXPECT_EQ((*negative)[1].background, 0xFFFFE5E5u);
    EXPECT_EQ(table.rows.front()[1].background, 0u);
    AppLanguage::select("pt");
}

TEST(TaxWorksheetTest, BoldTextOutsideLatin1KeepsTheDocumentFont) {
    for (std::string_view text : {"-¥ 1.000", "Saldo negativo: -¥ 5", "Resultado líquido"})
        EXPECT_EQ(boldFaceFor(text), pdf::Face::figures) << text;
    // The sign in "−¥ 5" is U+2212, outside Latin-1, where the texts above use the ASCII hyphen; ¥
    // itself is inside Latin-1.
    for (std::string_view text : {"残高 −¥ 5", "−¥ 5", "Số dư âm"}) EXPECT_EQ(boldFaceFor(text), pdf::Face::bold) << text;
}

} // namespace
} // namespace app
