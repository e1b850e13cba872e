/*
 * Checks the document that cashFlowReportDocument builds from entries: the result line, the header
 * with and without a logo, the page, the table's shading and cells, and the file names. Each test
 * selects a language first, because the expected label and the face of the result line depend on
 * it. Blocks are found by position, the result line by its index and the table as the last one.
 */
#include "app/reports/report_pdf.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "report_entries.h"

namespace app {
namespace {

// std::get throws if the fifth block is not a paragraph. The reference points into the document
// and must not outlive it.
const pdf::Paragraph& resultLine(const pdf::Document& doc) { return std::get<pdf::Paragraph>(doc.blocks[4]); }

TEST(CashFlowReportTest, ResultLineAndCellsOfANegativeYear) {
    AppLanguage::select("pt");
    Entry sale = test::bookEntry(true, 1000, "売上（収入）金額", 2026, 3, 2);
    sale.contact = "Cliente Aoi";
    const std::vector<Entry> entries{sale, test::bookEntry(false, 2500, "雑費", 2026, 3, 5)};
    const auto doc = cashFlowReportDocument([](const Entry&) { return std::string("Vendas"); }, Business{"Loja"}, entries, "03/2026");
    // 1000 in less 2500 out is -1500; the sign stands before the yen mark and a dot parts the
    // thousands.
    EXPECT_EQ(resultLine(doc).text, "Resultado -¥ 1.500");
    EXPECT_EQ(resultLine(doc).style.face, pdf::Face::figures);
    EXPECT_EQ(resultLine(doc).background, 0xFFFFE5E5u);
    ASSERT_TRUE(doc.header);
    EXPECT_EQ(doc.header->text, "Loja");
    EXPECT_TRUE(doc.header->logo.empty());
    EXPECT_TRUE(doc.pageNumbers);
    EXPECT_EQ(doc.pageNumberAlign, pdf::Align::right);
    EXPECT_EQ(doc.page.margin, 32);
    const auto& table = std::get<pdf::Table>(doc.blocks.back());
    // Grey header, then light blue and white rows from the first.
    EXPECT_EQ(table.shading.header, 0xFFEEEEEEu);
    EXPECT_EQ(table.shading.rows, 0xFFE6F2FCu);
    EXPECT_TRUE(table.shading.fromFirstRow);
    // The serial runs on across tests, so the expected number is taken from the entry itself:
    // substr(6) drops "entry ". The contact follows on a second line of the same cell.
    EXPECT_EQ(table.rows[0][2].text, "entry " + sale.description.substr(6) + "\nCliente Aoi");
    EXPECT_EQ(table.rows[0][0].text, "02/03/2026");
    EXPECT_EQ(table.rows[1][4].text, "¥ 2.500");

    const auto even = cashFlowReportDocument([](const Entry&) { return std::string(); }, Business{"Loja"},
                                             {test::bookEntry(true, 5, std::nullopt, 2026), test::bookEntry(false, 5, std::nullopt, 2026)},
                                             "Ano 2026");
    // 5 in less 5 out is zero, which is not treated as negative: no sign, no background, black
    // text.
    EXPECT_EQ(resultLine(even).text, "Resultado ¥ 0");
    EXPECT_EQ(resultLine(even).background, 0u);
    EXPECT_EQ(resultLine(even).style.color, 0xFF000000u);
}

TEST(CashFlowReportTest, HeaderCarriesTheLogoAndThePageIsTheAskedFormat) {
    AppLanguage::select("pt");
    const Business business{"Loja", core::Bytes{0x89, 'P', 'N', 'G'}};
    // The format asks for a margin of 10, yet 32 is expected below: only its width and height are
    // taken over.
    const pdf::PageFormat letter{612, 792, 10};
    const auto doc = cashFlowReportDocument([](const Entry&) { return std::string(); }, business,
                                            {test::bookEntry(true, 5, std::nullopt, 2026)}, "2026", letter);
    ASSERT_TRUE(doc.header);
    EXPECT_EQ(doc.header->logo, *business.logo);
    EXPECT_EQ(doc.header->logoSide, 30);
    EXPECT_EQ(doc.header->logoGap, 8);
    EXPECT_EQ(doc.header->textSize, 12);
    EXPECT_EQ(doc.header->spaceBelow, 12);
    EXPECT_EQ(doc.page.width, 612);
    EXPECT_EQ(doc.page.height, 792);
    EXPECT_EQ(doc.page.margin, 32) << "the same margins on every format";
}

TEST(CashFlowReportTest, NegativeResultInJapaneseKeepsTheDocumentFont) {
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    AppLanguage::select("ja");
    const auto doc = cashFlowReportDocument([](const Entry&) { return std::string(); }, Business{},
                                            {test::bookEntry(false, 5, std::nullopt, 2026)}, "2026");
    // The label is Japanese: the figures face could not draw it.
    EXPECT_EQ(resultLine(doc).text, "差引 -¥ 5");
    EXPECT_EQ(resultLine(doc).style.face, pdf::Face::bold);
    AppLanguage::select("es");
    // The same negative result goes back to the figures face in Spanish, so the language decides
    // the face here, not the sign.
    EXPECT_EQ(resultLine(cashFlowReportDocument([](const Entry&) { return std::string(); }, Business{},
                                                {test::bookEntry(false, 5, std::nullopt, 2026)}, "2026"))
                  .style.face,
              pdf::Face::figures);
    AppLanguage::select("pt");
    EXPECT_EQ(cashFlowReportFileName(2026, 3), "relatorio-2026-03.pdf");
    EXPECT_EQ(cashFlowReportFileName(2026, 11), "relatorio-2026-11.pdf");
    // Without a month the name holds the year alone; a one-digit month is padded, as in 03.
    EXPECT_EQ(cashFlowReportFileName(2026, std::nullopt), "relatorio-2026.pdf");
}

} // namespace
} // namespace app
